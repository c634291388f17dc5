// ImageMagick's reader for the formats that have no library of their own
// (BMP, Targa): the whole image read and exported as 8-bit pixels, on one
// thread, as a program would use it.
#include <string>
#include <vector>

#include "bench/bench_case.h"

#ifdef LYV_HAVE_MAGICKWAND
#if __has_include(<MagickWand/MagickWand.h>)
#include <MagickWand/MagickWand.h>
#else
#include <wand/MagickWand.h>
#endif

namespace bench {

bool ReadWithMagickWand(const std::string& spec, const char* channels) {
  static const bool started = [] {
    MagickWandGenesis();
    SetMagickResourceLimit(ThreadResource, 1);
    return true;
  }();
  (void)started;
  MagickWand* wand = NewMagickWand();
  bool ok = MagickReadImage(wand, spec.c_str()) == MagickTrue;
  if (ok) {
    const size_t width = MagickGetImageWidth(wand), height = MagickGetImageHeight(wand);
    std::vector<unsigned char> pixels(width * height * 3);
    ok = MagickExportImagePixels(wand, 0, 0, width, height, channels, CharPixel, pixels.data()) == MagickTrue;
  }
  DestroyMagickWand(wand);
  return ok;
}

}  // namespace bench
#endif
