// The one description of the image in progress, filled by the probe of the
// format that recognised the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace viewer {

// colourCode values above the palette sizes.
inline constexpr uint16_t kColourHicolor15 = 271;
inline constexpr uint16_t kColourTruecolor24 = 280;
inline constexpr uint16_t kColourTruecolor32 = 288;

struct ImageInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t bytesPerPixel = 0;
  uint32_t bytesPerRow = 0;
  uint16_t colourCode = 0;  // 2..256 palette entries, or one of the codes above
  std::array<uint8_t, 768> palette{};  // 256 x red, green, blue
  bool isGrey = false;
  bool rowsInOrder = true;
  bool decoderPlacesRows = false;
  uint8_t formatCode = 0;  // plus 128 for colour
  // The format's own kind, for the directory's detail byte: the Targa image
  // type, the BMP variant (0..3), 1 for an IFF PBM body, the PNM kind.
  uint8_t formatVariant = 0;
  std::string formatLabel;
  uint8_t outputMode = 5;
  uint32_t fileSize = 0;
};

extern ImageInfo imageInfo;

}  // namespace viewer
