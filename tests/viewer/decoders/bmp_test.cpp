// The BMP decoder: bitmaps written by netpbm and ImageMagick decode to their
// source pictures; hand-built files check the header variants, the row
// lengths, the run-length codes, bitmap arrays, refusals and broken data.
#include "viewer/decoders/bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/chain_decode.h"
#include "support/decoder_test.h"
#include "support/test_support.h"
#include "support/tool_images.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {
namespace {

using testing_support::ChainOptions;
using testing_support::ChainPicture;
using testing_support::Bytes;
using testing_support::HaveTool;
using testing_support::Le16;
using testing_support::Le32;
using testing_support::ReadHostFile;
using testing_support::RunTool;
using testing_support::WriteHostFile;

// A bitmap with a Windows information header (or any header size).
struct WindowsBmp {
  uint32_t headerSize = 40;
  uint32_t width = 4, height = 2;
  uint16_t planes = 1, bits = 8;
  uint32_t compression = 0, coloursUsed = 0;
  std::string palette;  // 4-byte entries
  std::string data;
};

std::string Build(const WindowsBmp& b) {
  std::string info = Le32(b.headerSize) + Le32(b.width) + Le32(b.height) + Le16(b.planes) + Le16(b.bits) +
                     Le32(b.compression) + Le32(static_cast<uint32_t>(b.data.size())) + Le32(2835) + Le32(2835) +
                     Le32(b.coloursUsed) + Le32(0);
  // An absurd header size gets a few bytes of header only.
  info.resize(std::min<uint32_t>(b.headerSize, 1024), '\0');
  const auto offset = static_cast<uint32_t>(14 + info.size() + b.palette.size());
  return "BM" + Le32(offset + static_cast<uint32_t>(b.data.size())) + Le32(0) + Le32(offset) + info + b.palette + b.data;
}

// A bitmap with the 12-byte OS/2 core header and 3-byte palette entries.
std::string BuildOs2(uint16_t width, uint16_t height, uint16_t bits, const std::string& palette,
                     const std::string& data) {
  const auto offset = static_cast<uint32_t>(14 + 12 + palette.size());
  return "BM" + Le32(offset + static_cast<uint32_t>(data.size())) + Le32(0) + Le32(offset) + Le32(12) + Le16(width) +
         Le16(height) + Le16(1) + Le16(bits) + palette + data;
}

// n distinct colours; entry i is red 7i, green 5i, blue 3i.
std::string Palette(unsigned n, unsigned entryBytes = 4) {
  std::string table;
  for (unsigned i = 0; i < n; ++i) {
    table += static_cast<char>(3 * i);
    table += static_cast<char>(5 * i);
    table += static_cast<char>(7 * i);
    if (entryBytes == 4) table += '\0';
  }
  return table;
}

// Rows of palette images in mode 3 are the indices unchanged.
class BmpDecoder : public testing_support::DecoderTest {
 protected:
  BmpDecoder() : DecoderTest(BmpRegister, "T.BMP") {}
};

// ---- Third-party encoders ----

struct ToolCase {
  const char* source;   // one of the source pictures below
  const char* command;  // writes OUT from SRC
  uint8_t variant;
  uint8_t bits;
  const char* text;     // the directory's format text
};

TEST_F(BmpDecoder, ThirdPartyBitmapsDecodeToTheirSource) {
  if (!HaveTool("ppmtobmp") || !HaveTool("convert")) GTEST_SKIP() << "netpbm and ImageMagick are needed";
  // Odd sizes, so that every row is padded; 2, 12, about 200 colours and
  // truecolor.
  // ImageMagick's run-length coder codes the row padding as pixels, which
  // the row change after a full row would carry into the next row; its files
  // are made 36 pixels wide.
  const std::string sources[][3] = {{"c2", "-colors 2", "37x23"},     {"c12", "-colors 12", "37x23"},
                                    {"c200", "-colors 200", "37x23"}, {"c24", "", "37x23"},
                                    {"r12", "-colors 12", "36x23"},   {"r200", "-colors 200", "36x23"}};
  for (const auto& s : sources)
    ASSERT_TRUE(RunTool("convert -size " + s[2] + " -seed 3 plasma: " + s[1] + " +dither -depth 8 '" + dir / s[0] +
                        ".ppm'"));
  const ToolCase cases[] = {
      {"c24", "ppmtobmp -windows -bpp=24 SRC > OUT", 0, 24, "16Mc wBMP"},
      {"c24", "ppmtobmp -os2 -bpp=24 SRC > OUT", 2, 24, "16Mc oBMP"},
      {"c200", "ppmtobmp -windows -bpp=8 SRC > OUT", 0, 8, nullptr},
      {"c200", "ppmtobmp -os2 -bpp=8 SRC > OUT", 2, 8, "256c oBMP"},
      {"c12", "ppmtobmp -windows -bpp=4 SRC > OUT", 0, 4, nullptr},
      {"c12", "ppmtobmp -os2 -bpp=4 SRC > OUT", 2, 4, " 16c oBMP"},
      {"c12", "ppmtobmp -windows -bpp=8 SRC > OUT", 0, 8, nullptr},
      {"c12", "ppmtobmp SRC > OUT", 0, 4, nullptr},
      {"c2", "ppmtobmp -windows -bpp=1 SRC > OUT", 0, 1, nullptr},
      {"c2", "ppmtobmp -os2 -bpp=1 SRC > OUT", 2, 1, "  2c oBMP"},
      {"c24", "convert SRC BMP2:OUT", 2, 24, "16Mc oBMP"},
      {"c200", "convert SRC -type palette BMP2:OUT", 2, 8, "256c oBMP"},
      {"c12", "convert SRC -type palette BMP2:OUT", 2, 4, " 16c oBMP"},
      {"r200", "convert SRC -type palette -compress RLE BMP3:OUT", 1, 8, "256c cBMP"},
      {"r12", "convert SRC -type palette -compress RLE BMP3:OUT", 1, 8, "256c cBMP"},
      {"c24", "convert SRC BMP3:OUT", 0, 24, "16Mc wBMP"},
      {"c200", "convert SRC -type palette -compress None BMP3:OUT", 0, 8, nullptr},
      {"c12", "convert SRC -type palette -compress None BMP3:OUT", 0, 4, nullptr},
      {"c2", "convert SRC -type palette -compress None BMP3:OUT", 0, 1, nullptr},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.command);
    std::string command = c.command;
    command.replace(command.find("SRC"), 3, "'" + dir / c.source + ".ppm'");
    command.replace(command.find("OUT"), 3, "'" + dir / "T.BMP" + "'");
    ASSERT_TRUE(RunTool(command));
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(testing_support::ReadPnm(dir / c.source + ".ppm", width, height, channels, want));

    const std::string file = ReadHostFile(dir / "T.BMP");
    ASSERT_TRUE(Probe(file));
    EXPECT_EQ(imageInfo.formatVariant, c.variant);
    EXPECT_EQ(imageInfo.bitsPerPixel, c.bits);
    EXPECT_FALSE(imageInfo.rowsInOrder);
    const auto palette = imageInfo.palette;  // the output stage makes it 6-bit
    if (c.text) {
      EXPECT_EQ(DirectoryText(), c.text);
    }

    const ChainPicture picture = Decode(file);
    ASSERT_TRUE(picture.begun);
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    EXPECT_TRUE(picture.Complete());
    EXPECT_EQ(picture.Pixels(), want);
    const char letter = "wcoa"[c.variant];
    EXPECT_EQ(picture.info.formatLabel.substr(picture.info.formatLabel.size() - 4), std::string(1, letter) + "BMP");
    // A palette mode gets the indices unchanged.
    if (c.bits <= 8) {
      const ChainPicture indices = Decode(file, 3);
      ASSERT_TRUE(indices.Complete());
      std::vector<uint8_t> coloured;
      for (const auto& row : indices.rows)
        for (size_t x = 0; x < width; ++x)
          for (int k = 0; k < 3; ++k) coloured.push_back(palette[row[x] * 3u + k]);
      EXPECT_EQ(coloured, want);
    }
  }
}

TEST_F(BmpDecoder, Rle4FilesReadAsImageMagickReadsThem) {
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  // ImageMagick writes no RLE4, so the file is coded here: odd and even runs,
  // absolute runs of odd and even lengths, one end of line per row.
  const uint32_t width = 23, height = 5;
  std::string data;
  for (uint32_t y = 0; y < height; ++y) {
    data += Bytes({7, 0x12 + static_cast<int>(y)});            // 7 pixels alternating
    data += Bytes({0, 5, 0x34, 0x56, 0x70, 0});                 // absolute 5: 3 bytes and a pad
    data += Bytes({0, 6, 0x9A, 0xBC, 0xDE});                    // absolute 6: 3 bytes, no pad...
    data += Bytes({0});                                         // ...but 3 is odd: one pad
    data += Bytes({5, 0xF0});                                   // 7 + 5 + 6 + 5 = 23
    data += Bytes({0, 0});
  }
  data += Bytes({0, 1});
  WindowsBmp b;
  b.width = width;
  b.height = height;
  b.bits = 4;
  b.compression = 2;
  b.palette = Palette(16);
  b.data = data;
  const std::string file = Build(b);
  WriteHostFile(dir / "R4.BMP", file);
  ASSERT_TRUE(RunTool("convert '" + dir / "R4.BMP" + "' -depth 8 '" + dir / "R4.PPM" + "'"));
  uint32_t w = 0, h = 0;
  int channels = 0;
  std::vector<uint8_t> want;
  ASSERT_TRUE(testing_support::ReadPnm(dir / "R4.PPM", w, h, channels, want));
  ASSERT_TRUE(Probe(file));
  EXPECT_EQ(DirectoryText(), " 16c cBMP");
  const ChainPicture picture = Decode(file);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.Pixels(), want);
  EXPECT_EQ(Row(Decode(file, 3), height - 1),
            std::vector<uint8_t>({1, 2, 1, 2, 1, 2, 1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 0, 15, 0, 15}));
}

// ---- Header variants, row lengths and palettes ----

TEST_F(BmpDecoder, RowLengthsAndLowBitDepths) {
  struct Case {
    uint16_t bits;
    uint32_t width;
    uint32_t bytesPerRow;
  } cases[] = {{1, 33, 8}, {24, 3, 12}, {2, 5, 4}, {4, 9, 8}, {8, 5, 8}, {1, 32, 4}};
  for (const Case& c : cases) {
    WindowsBmp b;
    b.bits = c.bits;
    b.width = c.width;
    b.height = 1;
    if (c.bits <= 8) b.palette = Palette(1u << c.bits);
    b.data = std::string(c.bytesPerRow, '\0');
    ASSERT_TRUE(Probe(Build(b))) << c.bits;
    EXPECT_EQ(imageInfo.bytesPerRow, c.bytesPerRow) << c.bits << " bits, width " << c.width;
  }
  // Two bits: four pixels per byte, most significant first.
  WindowsBmp b;
  b.bits = 2;
  b.width = 6;
  b.height = 1;
  b.palette = Palette(4);
  b.data = Bytes({0x1B, 0xE0, 0xFF, 0xFF});
  const ChainPicture picture = Decode(Build(b), 3);
  EXPECT_EQ(Row(picture, 0), std::vector<uint8_t>({0, 1, 2, 3, 3, 2}));
  EXPECT_EQ(picture.info.colourCode, 4);
  EXPECT_EQ(std::string(FormatInformationText(FileInformationFromImage())), "  4c wBMP");
}

TEST_F(BmpDecoder, ColoursUsedAndLongHeaders) {
  WindowsBmp b;
  b.bits = 8;
  b.coloursUsed = 16;
  b.palette = Palette(16);
  b.data = Bytes({15, 3, 1, 0, 0, 1, 2, 3});
  ASSERT_TRUE(Probe(Build(b)));
  EXPECT_EQ(imageInfo.colourCode, 16);
  EXPECT_EQ(DirectoryText(), " 16c wBMP");
  b.coloursUsed = 300;
  EXPECT_FALSE(Probe(Build(b)));
  // The colour table follows the whole header, whatever part of it is read.
  for (uint32_t headerSize : {108u, 124u, 64u, 16u}) {
    b.headerSize = headerSize;
    b.coloursUsed = headerSize >= 36 ? 16 : 0;
    b.palette = Palette(headerSize >= 36 ? 16 : 256);
    const ChainPicture picture = Decode(Build(b), 5);
    ASSERT_TRUE(picture.Complete()) << headerSize;
    // Top row (stored last): 0, 1, 2, 3; red is 7 times the index.
    EXPECT_EQ(picture.rows[0][3 * 3], 21) << headerSize;
    EXPECT_EQ(picture.rows[1][0], 7 * 15) << headerSize;
  }
}

TEST_F(BmpDecoder, GreyPalettesAndVariantLetters) {
  std::string grey;
  for (int i = 0; i < 256; ++i) grey += std::string(3, static_cast<char>(i)) + '\0';
  WindowsBmp b;
  b.palette = grey;
  b.data = std::string(8, '\x40');
  ASSERT_TRUE(Probe(Build(b)));
  EXPECT_TRUE(imageInfo.isGrey);
  EXPECT_EQ(imageInfo.formatCode, 3);
  EXPECT_EQ(FileInformationText(FileInformationFromImage()), "256g wBMP    4\x02   2");
  const ChainPicture picture = Decode(Build(b));
  EXPECT_EQ(picture.info.formatLabel, "256g wBMP");
  ASSERT_TRUE(Probe(BuildOs2(3, 1, 8, Palette(256, 3), std::string(4, '\x01'))));
  EXPECT_FALSE(imageInfo.isGrey);
  EXPECT_EQ(imageInfo.formatCode, 131);
  EXPECT_EQ(DirectoryText(), "256c oBMP");
  EXPECT_EQ(Row(Decode(BuildOs2(3, 1, 8, Palette(256, 3), Bytes({1, 2, 3, 0})), 3), 0),
            std::vector<uint8_t>({1, 2, 3}));
}

// ---- Bitmap arrays ----

// An array element header: "BA", size, offset of the next element.
std::string ArrayHeader(uint32_t next) { return "BA" + Le32(40) + Le32(next) + Le16(0) + Le16(0); }

TEST_F(BmpDecoder, BitmapArraysShowTheirLastBitmap) {
  const std::string palette = Palette(4, 3);
  // The pixel-data offsets of the bitmaps count from the start of the file.
  auto bitmapAt = [&](uint32_t start, int value) {
    std::string bmp = BuildOs2(4, 1, 2, palette, Bytes({value, 0, 0, 0}));
    const uint32_t offset = start + 14 + 12 + static_cast<uint32_t>(palette.size());
    return bmp.replace(10, 4, Le32(offset));
  };
  // One element.
  ASSERT_TRUE(Probe(ArrayHeader(0) + bitmapAt(14, 0x1B)));
  EXPECT_EQ(imageInfo.formatVariant, 3);
  EXPECT_EQ(DirectoryText(), "  4c aBMP");
  EXPECT_EQ(Row(Decode(ArrayHeader(0) + bitmapAt(14, 0x1B), 3), 0), std::vector<uint8_t>({0, 1, 2, 3}));
  // Three elements: every next offset counts from the start of the file.
  const std::string first = ArrayHeader(100) + bitmapAt(14, 0x55);
  std::string three = first + std::string(100 - first.size(), '\0');
  const std::string second = ArrayHeader(200) + bitmapAt(114, 0xAA);
  three += second + std::string(100 - second.size(), '\0');
  three += ArrayHeader(0) + bitmapAt(214, 0xE4);
  EXPECT_EQ(Row(Decode(three, 3), 0), std::vector<uint8_t>({3, 2, 1, 0}));
  EXPECT_EQ(Decode(three).info.formatLabel, "4c aBMP");
  // A next offset that loops back or stays put is refused, not followed.
  std::string loop = three;
  loop.replace(106, 4, Le32(0x40));
  EXPECT_FALSE(Probe(loop));
  loop.replace(106, 4, Le32(100));
  EXPECT_FALSE(Probe(loop));
  loop = first;
  loop.replace(6, 4, Le32(0xFFFFFFF0u));
  EXPECT_FALSE(Probe(loop));
}

// ---- Run-length codes ----

WindowsBmp Rle8(uint32_t width, uint32_t height, const std::string& data) {
  WindowsBmp b;
  b.width = width;
  b.height = height;
  b.compression = 1;
  b.palette = Palette(256);
  b.data = data;
  return b;
}

TEST_F(BmpDecoder, Rle8RowChangesOnceAfterAFullRow) {
  // A full row followed by end of line, then a full row without one.
  const ChainPicture picture =
      Decode(Build(Rle8(4, 3, Bytes({4, 1, 0, 0, 4, 2, 4, 3, 0, 1}))), 3);
  EXPECT_EQ(Row(picture, 2), std::vector<uint8_t>(4, 1));
  EXPECT_EQ(Row(picture, 1), std::vector<uint8_t>(4, 2));
  EXPECT_EQ(Row(picture, 0), std::vector<uint8_t>(4, 3));
  // Runs and absolute runs past the row are cut; the codes after them still
  // start the next row.
  const ChainPicture cut = Decode(Build(Rle8(4, 3, Bytes({255, 7, 0, 5, 9, 8, 7, 6, 5, 0, 0, 0, 0, 3, 1, 2, 3, 0,
                                                           0, 1}))), 3);
  EXPECT_EQ(Row(cut, 2), std::vector<uint8_t>(4, 7));
  EXPECT_EQ(Row(cut, 1), std::vector<uint8_t>({9, 8, 7, 6}));
  const std::vector<uint8_t> top = Row(cut, 0);
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(top.begin(), top.begin() + 3), std::vector<uint8_t>({1, 2, 3}));
}

TEST_F(BmpDecoder, Rle8DeltaAndEndOfBitmap) {
  // Two pixels, a delta of one column and one row, one pixel.
  const ChainPicture moved = Decode(Build(Rle8(4, 3, Bytes({2, 5, 0, 2, 1, 1, 1, 6, 0, 1}))), 3);
  ASSERT_EQ(Row(moved, 2).size(), 4u);
  EXPECT_EQ(Row(moved, 2)[0], 5);
  EXPECT_EQ(Row(moved, 2)[1], 5);
  ASSERT_EQ(Row(moved, 1).size(), 4u);
  EXPECT_EQ(Row(moved, 1)[3], 6);
  // An end of bitmap ends the image: the rows above it are not delivered.
  const ChainPicture ended = Decode(Build(Rle8(4, 5, Bytes({4, 1, 0, 1, 4, 2, 4, 3}))), 3);
  EXPECT_EQ(Row(ended, 4), std::vector<uint8_t>(4, 1));
  EXPECT_TRUE(Row(ended, 3).empty());
  EXPECT_TRUE(Row(ended, 2).empty());
  EXPECT_TRUE(Row(ended, 0).empty());
  // Ended inside a row, the row keeps the pixels it got.
  const ChainPicture partial = Decode(Build(Rle8(4, 5, Bytes({4, 1, 2, 7, 0, 1}))), 3);
  ASSERT_EQ(Row(partial, 3).size(), 4u);
  EXPECT_EQ(Row(partial, 3)[0], 7);
  EXPECT_EQ(Row(partial, 3)[1], 7);
  EXPECT_TRUE(Row(partial, 2).empty());
}

TEST_F(BmpDecoder, DeltaRowSkipsStopWithTheImage) {
  // A delta of 200 rows in a 3-row image: the skips end with the last row.
  for (bool fourBits : {false, true}) {
    WindowsBmp b = Rle8(4, 3, Bytes({0, 2, 0, 200, 0, 1}));
    if (fourBits) {
      b.bits = 4;
      b.compression = 2;
      b.palette = Palette(16);
    }
    const ChainPicture picture = Decode(Build(b), 3);
    EXPECT_TRUE(picture.Complete());
    EXPECT_EQ(output.rowCount, 3) << fourBits;
  }
}

TEST_F(BmpDecoder, Rle4AbsoluteRunOfFiveReadsOnePadByte) {
  WindowsBmp b;
  b.width = 5;
  b.height = 2;
  b.bits = 4;
  b.compression = 2;
  b.palette = Palette(16);
  b.data = Bytes({0, 5, 0x12, 0x34, 0x5F, 0x00, 0, 0, 5, 0x67, 0, 1});
  const ChainPicture picture = Decode(Build(b), 3);
  EXPECT_EQ(Row(picture, 1), std::vector<uint8_t>({1, 2, 3, 4, 5}));
  EXPECT_EQ(Row(picture, 0), std::vector<uint8_t>({6, 7, 6, 7, 6}));
}

// ---- Refusals and broken data ----

TEST_F(BmpDecoder, ProbeRefusesWhatHasNoImage) {
  const WindowsBmp good;
  auto with = [&](auto change) {
    WindowsBmp b = good;
    b.palette = Palette(256);
    b.data = std::string(8, '\0');
    change(b);
    return Build(b);
  };
  ASSERT_TRUE(Probe(with([](WindowsBmp&) {})));
  const std::string refused[] = {
      with([](WindowsBmp& b) { b.planes = 2; }),
      with([](WindowsBmp& b) { b.bits = 16; }),
      with([](WindowsBmp& b) { b.bits = 32; }),
      with([](WindowsBmp& b) { b.bits = 3; }),
      with([](WindowsBmp& b) { b.compression = 3; }),
      with([](WindowsBmp& b) { b.compression = 2; }),              // RLE4 with 8 bits
      with([](WindowsBmp& b) { b.bits = 4; b.compression = 1; }),  // RLE8 with 4 bits
      with([](WindowsBmp& b) { b.bits = 24; b.compression = 1; }),
      with([](WindowsBmp& b) { b.width = 0; }),
      with([](WindowsBmp& b) { b.height = 0; }),
      with([](WindowsBmp& b) { b.width = 0x10000; }),  // the low 16 bits are 0
      with([](WindowsBmp& b) { b.headerSize = 8; }),
      with([](WindowsBmp& b) { b.headerSize = 14; }),  // no planes field
      with([](WindowsBmp& b) { b.coloursUsed = 257; }),
      with([](WindowsBmp& b) { b.headerSize = 0xFFFFFF00u; }),
      with([](WindowsBmp& b) { b.palette = Palette(100); }).substr(0, 14 + 40 + 400),
      "BX" + with([](WindowsBmp&) {}).substr(2),
      with([](WindowsBmp&) {}).substr(0, 20),
      BuildOs2(4, 2, 8, Palette(256, 3), "").substr(0, 26 + 700),
      BuildOs2(4, 2, 16, "", std::string(16, '\0')),
      BuildOs2(4, 2, 8, Palette(256, 3), std::string(8, '\0')).replace(22, 2, Le16(0)),
      BuildOs2(0, 2, 24, "", std::string(16, '\0')),
      std::string(),
      "BM",
  };
  for (size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(Probe(refused[i])) << "case " << i;
}

TEST_F(BmpDecoder, BrokenDataStopEarlyWithoutFault) {
  // Every cut of files of each row loop, and run-length data that end in
  // codes without pixels, decode without a fault and end.
  std::vector<std::string> files;
  WindowsBmp b;
  b.width = 13;
  b.height = 9;
  b.palette = Palette(256);
  for (int i = 0; i < 9 * 16; ++i) b.data += static_cast<char>(i * 7);
  files.push_back(Build(b));
  b.bits = 1;
  b.palette = Palette(2);
  files.push_back(Build(b));
  b.bits = 24;
  b.palette.clear();
  files.push_back(Build(b));
  WindowsBmp rle = Rle8(13, 9, "");
  for (int y = 0; y < 9; ++y) rle.data += Bytes({3, y, 0, 4, 1, 2, 3, 4, 0, 2, 2, 0, 0, 0});
  files.push_back(Build(rle));
  rle.data = std::string(2000, '\0');  // end of line, again and again
  files.push_back(Build(rle));
  rle.data = Bytes({0, 2, 255, 0});  // a delta far past the row, then nothing
  files.push_back(Build(rle));
  rle.bits = 4;
  rle.compression = 2;
  rle.palette = Palette(16);
  rle.data.clear();
  for (int y = 0; y < 9; ++y) rle.data += Bytes({0, 7, 0x12, 0x34, 0x56, 0x78, 9, 0xAB, 0, 0});
  files.push_back(Build(rle));
  for (const std::string& file : files)
    for (size_t cut = 50; cut <= file.size(); cut += 3) {
      const ChainPicture picture = Decode(file.substr(0, cut), cut % 2 ? 5 : 3);
      // Cut in the headers, the probe refuses; cut in the data, the image is begun.
      const size_t pixels = static_cast<uint8_t>(file[10]) | static_cast<uint8_t>(file[11]) << 8;
      if (cut >= pixels) {
        EXPECT_TRUE(picture.begun) << cut;
      }
    }
  // A run-length image whose codes end before the last row stops there.
  const ChainPicture stopped = Decode(Build(Rle8(4, 6, Bytes({4, 1, 2, 2}))), 3);
  EXPECT_EQ(Row(stopped, 5), std::vector<uint8_t>(4, 1));
  EXPECT_FALSE(Row(stopped, 4).empty());
  EXPECT_TRUE(Row(stopped, 3).empty());
}

TEST_F(BmpDecoder, ScaledAndPreviewOutput) {
  if (!HaveTool("ppmtobmp") || !HaveTool("convert")) GTEST_SKIP() << "netpbm and ImageMagick are needed";
  ASSERT_TRUE(RunTool("convert -size 97x61 -seed 5 plasma: -colors 40 +dither -depth 8 '" + dir / "S.PPM" + "'"));
  for (const char* bpp : {"8", "24"}) {
    ASSERT_TRUE(RunTool(std::string("ppmtobmp -bpp=") + bpp + " '" + dir / "S.PPM" + "' > '" + dir / "T.BMP" + "'"));
    const std::string file = ReadHostFile(dir / "T.BMP");
    for (uint8_t mode : {0, 6, 1, 2, 11}) {
      const ChainPicture picture = Decode(file, mode);
      EXPECT_TRUE(picture.Complete()) << bpp << " mode " << int(mode);
    }
    WriteHostFile(dir / "T.BMP", file);
    ChainOptions fit;
    fit.registerDecoders = BmpRegister;
    fit.fitWidth = 40;
    fit.fitHeight = 30;
    const ChainPicture scaled = testing_support::DecodeThroughChain("C:\\T.BMP", fit);
    EXPECT_EQ(scaled.width, 40);
    EXPECT_TRUE(scaled.Complete()) << bpp;
  }
}

}  // namespace
}  // namespace viewer
