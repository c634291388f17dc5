// The Targa decoder through the format chain and the output stage: files
// written by netpbm's pamtotga and ImageMagick decode to their source picture
// (alpha dropped), the directory texts, hand-made packets that cross rows,
// refusals of headers without a defined image, and short or absurd files.
#include "viewer/decoders/tga.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/chain_decode.h"
#include "support/decoder_test.h"
#include "support/tool_images.h"
#include "support/test_support.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"

namespace viewer {
namespace {

using testing_support::ChainOptions;
using testing_support::ChainPicture;
using testing_support::InformationText;
using testing_support::DecodeThroughChain;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

bool HaveTools() {
  return std::system("command -v pamtotga >/dev/null 2>&1 && command -v pnmquant >/dev/null 2>&1 && "
                     "command -v convert >/dev/null 2>&1") == 0;
}

struct Picture {
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;
};

// An RGB picture from a PPM, or a PGM's greys as RGB triples.
Picture ReadRgb(const std::string& path) {
  Picture p;
  std::vector<uint8_t> raw;
  if (!testing_support::ReadPnm(path, p.width, p.height, p.channels, raw)) return p;
  if (p.channels == 3) {
    p.pixels = raw;
  } else {
    for (uint8_t v : raw) p.pixels.insert(p.pixels.end(), {v, v, v});
  }
  return p;
}

size_t ColourCount(const Picture& p) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < p.pixels.size(); i += 3)
    colours.insert(uint32_t{p.pixels[i]} << 16 | uint32_t{p.pixels[i + 1]} << 8 | p.pixels[i + 2]);
  return colours.size();
}

// The 18-byte header and what follows it.
std::string TgaFile(uint8_t mapType, uint8_t imageType, uint16_t mapLength, uint8_t entrySize, uint16_t width,
                    uint16_t height, uint8_t depth, uint8_t descriptor, const std::string& rest) {
  std::string h(18, '\0');
  h[1] = static_cast<char>(mapType);
  h[2] = static_cast<char>(imageType);
  h[5] = static_cast<char>(mapLength & 0xFF);
  h[6] = static_cast<char>(mapLength >> 8);
  h[7] = static_cast<char>(entrySize);
  h[12] = static_cast<char>(width & 0xFF);
  h[13] = static_cast<char>(width >> 8);
  h[14] = static_cast<char>(height & 0xFF);
  h[15] = static_cast<char>(height >> 8);
  h[16] = static_cast<char>(depth);
  h[17] = static_cast<char>(descriptor);
  return h + rest;
}

class Targa : public testing_support::DecoderTest {
 protected:
  Targa() : DecoderTest(TgaRegister, "T.TGA") {}
  // The source pictures: a 37x23 colour plasma, its 200-colour and grey forms.
  bool MakeSources() {
    return Shell("convert -size 37x23 -seed 5 plasma:fractal -depth 8 SRC.PPM && "
                 "pnmquant 200 SRC.PPM > Q200.PPM 2>/dev/null && ppmtopgm SRC.PPM > GREY.PGM");
  }
};

struct ToolCase {
  const char* command;    // writes T.TGA
  const char* reference;  // the picture it must decode to
  uint8_t imageType;
  bool topDown;
  const char* label;
  const char* information;
};

TEST_F(Targa, FilesOfOtherEncodersDecodeToTheirSource) {
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  ASSERT_TRUE(Shell("convert SRC.PPM -alpha set -channel A -evaluate set 50% +channel ALPHA.PAM"));
  const ToolCase cases[] = {
      {"pamtotga -rgb SRC.PPM", "SRC.PPM", 10, false, "16Mc cTGA", "16Mc cTGA"},
      {"pamtotga -rgb -norle SRC.PPM", "SRC.PPM", 2, false, "16Mc  TGA", "16Mc  TGA"},
      {"pamtotga -rgb GREY.PGM", "GREY.PGM", 10, false, "16Mc cTGA", "16Mc cTGA"},
      {"pamtotga -cmap Q200.PPM", "Q200.PPM", 9, false, "NNNc cTGA", "NNNc cTGA"},
      {"pamtotga -cmap -norle Q200.PPM", "Q200.PPM", 1, false, "NNNc  TGA", "NNNc  TGA"},
      {"pamtotga -mono GREY.PGM", "GREY.PGM", 11, false, "grey cTGA", "grey cTGA"},
      {"pamtotga -mono -norle GREY.PGM", "GREY.PGM", 3, false, "grey  TGA", "grey  TGA"},
      {"pamtotga GREY.PGM", "GREY.PGM", 11, false, "grey cTGA", "grey cTGA"},
      {"pamtotga ALPHA.PAM", "SRC.PPM", 10, false, "16Mc cTGA", "16Mc cTGA"},
      {"pamtotga -norle ALPHA.PAM", "SRC.PPM", 2, false, "16Mc  TGA", "16Mc  TGA"},
      {"convert SRC.PPM -orient TopLeft TGA:-", "SRC.PPM", 2, true, "16Mc  TGA", "16Mc  TGA"},
      {"convert SRC.PPM -orient TopLeft -compress RLE TGA:-", "SRC.PPM", 10, true, "16Mc cTGA", "16Mc cTGA"},
      {"convert ALPHA.PAM -orient TopLeft -compress RLE TGA:-", "SRC.PPM", 10, true, "16Mc cTGA", "16Mc cTGA"},
      {"convert Q200.PPM -orient TopLeft -type Palette -compress RLE TGA:-", "Q200.PPM", 9, true, "NNNc cTGA",
       "NNNc cTGA"},
      {"convert GREY.PGM -orient TopLeft -type Grayscale TGA:-", "GREY.PGM", 3, true, "grey  TGA", "grey  TGA"},
  };
  // pnmquant may find fewer colours than asked for.
  const std::string count = std::to_string(ColourCount(ReadRgb(dir / "Q200.PPM")));
  const auto withCount = [&](std::string text) {
    if (text.rfind("NNN", 0) == 0) text.replace(0, 3, count);
    return text;
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(Shell(std::string(c.command) + " > T.TGA 2>/dev/null"));
    const ChainPicture picture = DecodeFile();
    ASSERT_TRUE(picture.begun);
    EXPECT_EQ(picture.info.formatVariant, c.imageType);
    EXPECT_EQ(picture.info.rowsInOrder, c.topDown);
    EXPECT_EQ(picture.info.formatLabel, withCount(c.label));
    EXPECT_EQ(InformationText(picture), withCount(c.information));
    const Picture want = ReadRgb(dir / c.reference);
    ASSERT_TRUE(picture.Complete());
    EXPECT_EQ(picture.Pixels(), want.pixels);
  }
}

TEST_F(Targa, SixteenBitColourMapIsWidenedByAShiftOfThree) {
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  ASSERT_TRUE(Shell("pamtotga -cmap16 Q200.PPM > T.TGA 2>/dev/null"));
  const std::string mapped = ReadHostFile(dir / "T.TGA");
  const ChainPicture picture = DecodeFile();
  ASSERT_TRUE(picture.Complete());
  // pamtotga rounds each component to 5 bits.
  std::vector<uint8_t> want = ReadRgb(dir / "Q200.PPM").pixels;
  for (uint8_t& v : want) v = static_cast<uint8_t>(((v * 31 + 127) / 255) << 3);
  EXPECT_EQ(picture.Pixels(), want);

  // The same words as 15- and 16-bit true-colour pixels give the same picture.
  const size_t idLength = static_cast<uint8_t>(mapped[0]);
  const uint16_t mapLength = static_cast<uint16_t>(static_cast<uint8_t>(mapped[5]) | static_cast<uint8_t>(mapped[6]) << 8);
  const size_t mapAt = 18 + idLength;
  ASSERT_EQ(mapped[2], 1 + 8);
  // Unpack the index packets of the run-length coded file.
  std::vector<uint8_t> indices;
  for (size_t at = mapAt + 2u * mapLength; indices.size() < 37u * 23u && at < mapped.size();) {
    const uint8_t h = static_cast<uint8_t>(mapped[at++]);
    if (h >= 128) {
      indices.insert(indices.end(), h - 127u, static_cast<uint8_t>(mapped[at++]));
    } else {
      for (unsigned i = 0; i <= h; ++i) indices.push_back(static_cast<uint8_t>(mapped[at++]));
    }
  }
  ASSERT_EQ(indices.size(), 37u * 23u);
  std::string words;
  for (uint8_t index : indices) words += mapped.substr(mapAt + 2u * index, 2);
  for (uint8_t depth : {15, 16}) {
    const ChainPicture direct = Decode(TgaFile(0, 2, 0, 0, 37, 23, depth, 0, words));
    ASSERT_TRUE(direct.Complete()) << int(depth);
    EXPECT_EQ(direct.info.colourCode, kColourHicolor15);
    EXPECT_EQ(direct.Pixels(), want) << int(depth);
    EXPECT_EQ(InformationText(direct), "32Kc  TGA");
  }
}

TEST_F(Targa, RunLengthAndRawStoreGiveTheSameScaledPicture) {
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  ChainOptions fit;
  fit.fitWidth = 20;
  fit.fitHeight = 9;
  ASSERT_TRUE(Shell("pamtotga -rgb -norle SRC.PPM > T.TGA"));
  const ChainPicture raw = DecodeFile(fit);
  ASSERT_TRUE(Shell("pamtotga -rgb SRC.PPM > T.TGA"));
  const ChainPicture rle = DecodeFile(fit);
  ASSERT_TRUE(raw.Complete());
  EXPECT_EQ(raw.width, 37 * 9 / 23);
  EXPECT_EQ(rle.Pixels(), raw.Pixels());
}

TEST_F(Targa, PacketsCrossRowEndsAndEndWithTheLastRow) {
  // 100 x 2 greys, bottom row first: 128 of 7, then 72 of 9.
  const std::string packets = std::string("\xFF\x07", 2) + std::string("\xC7\x09", 2);
  ChainPicture picture = Decode(TgaFile(0, 11, 0, 0, 100, 2, 8, 0, packets));
  ASSERT_TRUE(picture.Complete());
  std::vector<uint8_t> top(300, 7), bottom(300, 7);
  std::fill(top.begin() + 28 * 3, top.end(), 9);
  EXPECT_EQ(picture.rows[0], top);
  EXPECT_EQ(picture.rows[1], bottom);

  // A run and a raw packet longer than the whole image stop with its last row.
  for (const std::string& data : {std::string("\xFF\x05", 2), std::string("\x7F") + std::string(128, '\x05')}) {
    picture = Decode(TgaFile(0, 11, 0, 0, 3, 2, 8, 0x20, data));
    ASSERT_TRUE(picture.Complete());
    EXPECT_EQ(picture.Pixels(), std::vector<uint8_t>(18, 5));
  }
  // Width 1: a long run must not deliver rows past the last one.
  picture = Decode(TgaFile(0, 10, 0, 0, 1, 3, 24, 0, std::string("\xFF\x01\x02\x03", 4)));
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.Pixels(), std::vector<uint8_t>({3, 2, 1, 3, 2, 1, 3, 2, 1}));
}

TEST_F(Targa, TrueColourImageReadsAndIgnoresItsColourMap) {
  // Four 32-bit map entries, then two blue-green-red pixels behind an ID field.
  std::string file = TgaFile(1, 2, 4, 32, 2, 1, 24, 0, std::string(16, '\x55') + "\x01\x02\x03\x04\x05\x06");
  file[0] = 3;
  file.insert(18, "abc");
  const ChainPicture picture = Decode(file);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.Pixels(), std::vector<uint8_t>({3, 2, 1, 6, 5, 4}));
}

TEST_F(Targa, ColourMapEntriesAndGreyMaps) {
  // Index 0..3 through a 24-bit map of four greys and a 15-bit one of colours.
  const std::string greyMap = std::string("\x10\x10\x10\x20\x20\x20\x30\x30\x30\x40\x40\x40", 12);
  ChainPicture picture = Decode(TgaFile(1, 1, 4, 24, 4, 1, 8, 0, greyMap + std::string("\x00\x01\x02\x03", 4)));
  ASSERT_TRUE(picture.Complete());
  EXPECT_TRUE(picture.info.isGrey);
  EXPECT_EQ(InformationText(picture), "  4g  TGA");
  EXPECT_EQ(picture.info.formatLabel, "4g  TGA");
  // 7C00h red, 03E0h green, 001Fh blue, 7FFFh white.
  const std::string wordMap = std::string("\x00\x7C\xE0\x03\x1F\x00\xFF\x7F", 8);
  picture = Decode(TgaFile(1, 9, 4, 15, 4, 1, 8, 0, wordMap + std::string("\x83\x00", 2)));
  ASSERT_TRUE(picture.Complete());
  EXPECT_FALSE(picture.info.isGrey);
  EXPECT_EQ(InformationText(picture), "  4c cTGA");
  EXPECT_EQ(picture.Pixels(), std::vector<uint8_t>({248, 0, 0, 248, 0, 0, 248, 0, 0, 248, 0, 0}));
}

TEST_F(Targa, HeadersWithoutADefinedImageAreRefused) {
  const std::string map24(3 * 4, '\x40');
  const std::string pixels(64, '\x01');
  const std::vector<std::string> files = {
      TgaFile(2, 2, 0, 0, 4, 4, 24, 0, pixels),             // map type 2
      TgaFile(0, 4, 0, 0, 4, 4, 24, 0, pixels),             // image type 4
      TgaFile(0, 1, 0, 0, 4, 4, 8, 0, pixels),              // colour-mapped without a map
      TgaFile(1, 1, 1, 24, 4, 4, 8, 0, map24 + pixels),     // a map of one entry
      TgaFile(1, 1, 257, 24, 4, 4, 8, 0, pixels + pixels),  // more than 256 entries
      TgaFile(1, 1, 4, 8, 4, 4, 8, 0, map24 + pixels),      // 8-bit map entries
      TgaFile(1, 1, 4, 0, 4, 4, 8, 0, map24 + pixels),      // no entry size
      TgaFile(1, 1, 4, 24, 4, 4, 16, 0, map24 + pixels),    // 16-bit indices
      TgaFile(0, 2, 0, 0, 4, 4, 8, 0, pixels),              // 8-bit true colour
      TgaFile(0, 10, 0, 0, 4, 4, 20, 0, pixels),            // 20-bit true colour
      TgaFile(0, 3, 0, 0, 4, 4, 16, 0, pixels),             // 16-bit greys
      TgaFile(0, 3, 0, 0, 4, 4, 7, 0, pixels),              // depth below 8
      TgaFile(0, 2, 0, 0, 4, 4, 33, 0, pixels),             // depth above 32
      TgaFile(0, 3, 0, 0, 0, 4, 8, 0, pixels),              // width 0
      TgaFile(0, 3, 0, 0, 4, 0, 8, 0, pixels),              // height 0
      TgaFile(1, 1, 200, 24, 4, 4, 8, 0, map24),            // the map runs past the file
      TgaFile(0, 3, 0, 0, 4, 4, 8, 0, "").substr(0, 17),    // a short header
  };
  for (size_t i = 0; i < files.size(); ++i) EXPECT_FALSE(Decode(files[i]).recognised) << "file " << i;
}

TEST_F(Targa, GreyColourMapOfPamtotgaIsRefused) {
  // pamtotga -cmap writes 8-bit map entries for a grey picture; the format
  // reads only 15, 16, 24 and 32-bit entries.
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  ASSERT_TRUE(Shell("pamtotga -cmap GREY.PGM > T.TGA 2>/dev/null"));
  EXPECT_FALSE(DecodeFile().recognised);
}

TEST_F(Targa, ShortFilesStopAtTheEndOfTheirData) {
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  const Picture want = ReadRgb(dir / "SRC.PPM");
  const size_t rowBytes = 37 * 3;
  for (const char* options : {"-rgb", "-rgb -norle"}) {
    SCOPED_TRACE(options);
    ASSERT_TRUE(Shell(std::string("pamtotga ") + options + " SRC.PPM > FULL.TGA"));
    const std::string full = ReadHostFile(dir / "FULL.TGA");
    for (size_t keep : {size_t{18}, size_t{40}, full.size() / 2, full.size() - 1}) {
      const ChainPicture picture = Decode(full.substr(0, keep));
      ASSERT_TRUE(picture.begun) << keep;
      EXPECT_FALSE(picture.Complete()) << keep;
      // The rows delivered (from the bottom) are the picture's own.
      for (size_t row = 0; row < picture.rows.size(); ++row) {
        if (picture.rows[row].empty()) continue;
        const std::vector<uint8_t> line(want.pixels.begin() + row * rowBytes, want.pixels.begin() + (row + 1) * rowBytes);
        EXPECT_EQ(picture.rows[row], line) << keep << " row " << row;
      }
    }
  }
}

TEST_F(Targa, AbsurdSizesAreRefusedOrStopEarly) {
  // Rows longer than the input buffer are refused by the output stage.
  ChainPicture picture = Decode(TgaFile(0, 11, 0, 0, 65535, 65535, 8, 0, std::string("\xFF\x01", 2)));
  EXPECT_TRUE(picture.recognised);
  EXPECT_FALSE(picture.begun);
  // A huge image with a few bytes of data ends with them.
  picture = Decode(TgaFile(0, 10, 0, 0, 20000, 65535, 24, 0, std::string("\xFF\x01\x02\x03", 4)));
  ASSERT_TRUE(picture.begun);
  EXPECT_FALSE(picture.Complete());
  picture = Decode(TgaFile(0, 2, 0, 0, 20000, 65535, 24, 0x20, std::string(70000, '\x11')));
  ASSERT_TRUE(picture.begun);
  EXPECT_EQ(picture.rows[0], std::vector<uint8_t>(60000, 0x11));
  EXPECT_TRUE(picture.rows[2].empty());
}

}  // namespace
}  // namespace viewer
