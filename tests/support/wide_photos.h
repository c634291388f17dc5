// Photo-like JPEG files wider than 4000 pixels for the tests, made with the
// reference tools in the test's folder, and the peak signal-to-noise ratio
// of a decode against djpeg's fast integer transform.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/tool_images.h"

namespace testing_support {

// A smooth picture (a blurred fractal plasma of at most 1500 x 1000, which
// ImageMagick makes quickly, enlarged at least four times) as a PPM.
// ImageMagick holds pictures up to 16000 pixels wide; netpbm enlarges wider ones.
inline bool MakePhoto(const std::string& ppm, int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const int plasmaWidth = std::clamp(width / 4, 2, 1500), plasmaHeight = std::clamp(height / 4, 2, 1000);
  const std::string plasma = "convert -size " + std::to_string(plasmaWidth) + "x" + std::to_string(plasmaHeight) +
                             " -seed 7 plasma:fractal -blur 0x1.2 ";
  if (width <= 16000) return RunTool(plasma + "-resize " + size + "! ppm:'" + ppm + "'");
  return RunTool(plasma + "ppm:- 2>/dev/null | pamscale -width " + std::to_string(width) + " -height " +
                 std::to_string(height) + " -filter=triangle > '" + ppm + "'");
}

// cjpeg's baseline file of a picture; options such as "-sample 2x2" or "-grayscale".
inline bool Cjpeg(const std::string& source, const std::string& options, const std::string& jpeg) {
  return RunTool("cjpeg -quality 90 " + options + " -outfile '" + jpeg + "' '" + source + "'");
}

// djpeg's decode with the fast transform and chroma replicated, as a PNM.
inline bool DjpegFast(const std::string& jpeg, const std::string& pnm) {
  return RunTool("djpeg -dct fast -nosmooth -outfile '" + pnm + "' '" + jpeg + "'");
}

// PSNR in dB of count bytes against as many reference bytes; 99 when equal.
inline double Psnr(const uint8_t* ours, const uint8_t* reference, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const double d = static_cast<double>(ours[i]) - static_cast<double>(reference[i]);
    sum += d * d;
  }
  if (count == 0 || sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / sum);
}

}  // namespace testing_support
