// The GIF decoder: the giflib pictures against their references, interlaced
// images against their twins, the placing of interlaced rows at full size,
// in the previews and scaled, what the probe tells and refuses, the
// directory texts, and LZW data that are unusual, malformed or cut short.
#include "viewer/decoders/gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gif_builder.h"
#include "support/chain_decode.h"
#include "support/decoder_test.h"
#include "support/test_support.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"

namespace viewer {
namespace {

using testing_support::ChainOptions;
using testing_support::ChainPicture;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;
namespace gb = gif_builder;

constexpr uint8_t kTruecolor = 5, kIndices = 3, kEighth = 0, kQuarter = 6;

bool HaveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class Gif : public testing_support::DecoderTest {
 protected:
  Gif() : DecoderTest(GifRegister, "T.GIF") {}

  // The pixels of an image file as ImageMagick's PPM (first image only).
  std::vector<uint8_t> MagickPixels(const std::string& hostPath) {
    const std::string ppm = dir / "MAGICK.PPM";
    const std::string command = "convert '" + hostPath + "[0]' -alpha off '" + ppm + "'";
    if (std::system(command.c_str()) != 0) return {};
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
    if (!testing_support::ReadPnm(ppm, width, height, channels, pixels) || channels != 3) return {};
    return pixels;
  }
};

// ---- The giflib pictures ----

class GifCorpus : public Gif, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string corpus = testing_support::CorpusDir();
  std::string Picture(const std::string& name) { return corpus + "/giflib/" + name; }
};

TEST_P(GifCorpus, SingleImageDecodesToItsReference) {
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  const std::string name = GetParam();
  const ChainPicture picture = Decode(ReadHostFile(Picture(name + ".gif")));
  ASSERT_TRUE(picture.begun) << name;
  EXPECT_TRUE(picture.Complete()) << name;
  EXPECT_EQ(picture.Pixels(), Bytes(ReadHostFile(Picture(name + ".rgb")))) << name;
}

INSTANTIATE_TEST_SUITE_P(Giflib, GifCorpus,
                         ::testing::Values("gifgrid", "porsche", "solid2", "treescap", "treescap-interlaced",
                                           "x-trans"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST_F(Gif, AnimationsShowTheirFirstImage) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is missing";
  // Both first images cover the whole screen at offset 0, so ImageMagick's
  // first frame is that image's own pixels.
  for (const char* name : {"fire", "welcome2"}) {
    const std::string path = corpus + "/giflib/" + name + ".gif";
    const ChainPicture picture = Decode(ReadHostFile(path));
    ASSERT_TRUE(picture.Complete()) << name;
    const std::vector<uint8_t> want = MagickPixels(path);
    ASSERT_FALSE(want.empty()) << name;
    EXPECT_EQ(picture.Pixels(), want) << name;
  }
}

TEST_F(Gif, InterlacedTwinsShowTheSamePixels) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is missing";
  for (const char* name : {"porsche", "solid2", "gifgrid", "welcome2"}) {
    const std::string source = corpus + "/giflib/" + name + ".gif";
    const std::string commands[] = {"convert '" + source + "[0]' -interlace GIF '" + dir / "I.GIF" + "'",
                                    "convert '" + source + "[0]' -interlace none '" + dir / "N.GIF" + "'"};
    for (const std::string& command : commands) ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (uint8_t mode : {kTruecolor, kIndices}) {
      const ChainPicture interlaced = DecodeFile("I.GIF", mode), plain = DecodeFile("N.GIF", mode);
      ASSERT_TRUE(interlaced.Complete()) << name;
      ASSERT_TRUE(plain.Complete()) << name;
      EXPECT_FALSE(interlaced.info.rowsInOrder) << name;
      EXPECT_TRUE(plain.info.rowsInOrder) << name;
      EXPECT_EQ(interlaced.Pixels(), plain.Pixels()) << name << " mode " << int{mode};
    }
  }
}

// ---- Where interlaced rows go ----

// An image whose row r is all index r, so that a shown row tells its source.
std::vector<uint8_t> Stripes(uint16_t width, uint16_t height) {
  std::vector<uint8_t> pixels;
  for (uint16_t row = 0; row < height; ++row) pixels.insert(pixels.end(), width, static_cast<uint8_t>(row));
  return pixels;
}

TEST_F(Gif, InterlacedRowsArePlacedInPassOrder) {
  // The rows of the stream in the order they are stored.
  struct OrderCase {
    uint16_t height;
    std::vector<uint16_t> order;
  } cases[] = {{10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}, {3, {0, 2, 1}}, {1, {0}}, {2, {0, 1}}, {5, {0, 4, 2, 1, 3}}};
  for (const OrderCase& c : cases) {
    const uint16_t width = 7;
    std::vector<uint8_t> stream;
    for (uint16_t row : c.order) stream.insert(stream.end(), width, static_cast<uint8_t>(row));
    const std::string file = gb::Screen(width, c.height, 7) + gb::Descriptor(width, c.height, true) +
                             gb::ImageData(gb::RootCodes(stream, 8), 8) + ";";
    const ChainPicture picture = Decode(file, kIndices);
    ASSERT_TRUE(picture.Complete()) << c.height;
    EXPECT_EQ(picture.Pixels(), Stripes(width, c.height)) << c.height;
  }
  // Heights where passes are short or empty, and one over several groups.
  for (uint16_t height : {4, 6, 7, 8, 9, 12, 17, 100}) {
    const ChainPicture picture = Decode(gb::SimpleGif(9, height, Stripes(9, height), true), kIndices);
    ASSERT_TRUE(picture.Complete()) << height;
    EXPECT_EQ(picture.Pixels(), Stripes(9, height)) << height;
  }
}

// Blocks of one colour, black or white, as large as a preview's pixel, so
// that a preview pixel is the same whatever its dither.
std::vector<uint8_t> Blocks(uint16_t width, uint16_t height, int size) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(((x / size) * 7 + (y / size) * 3) % 5 < 2 ? 0 : 255);
  return pixels;
}

TEST_F(Gif, InterlacedPreviewsMatchTheirTwins) {
  struct PreviewCase {
    uint8_t mode;
    uint16_t width, height;
  } cases[] = {{kEighth, 83, 61}, {kEighth, 64, 64}, {kEighth, 20, 5}, {kQuarter, 83, 61},
               {kQuarter, 40, 40}, {kQuarter, 21, 13}, {kQuarter, 9, 3}};
  for (const PreviewCase& c : cases) {
    const int size = c.mode == kEighth ? 8 : 4;
    const std::vector<uint8_t> pixels = Blocks(c.width, c.height, size);
    const ChainPicture interlaced = Decode(gb::SimpleGif(c.width, c.height, pixels, true, 7, 8, true), c.mode);
    const ChainPicture plain = Decode(gb::SimpleGif(c.width, c.height, pixels, false, 7, 8, true), c.mode);
    const std::string what = std::to_string(c.mode) + ": " + std::to_string(c.width) + "x" + std::to_string(c.height);
    ASSERT_TRUE(plain.Complete()) << what;
    ASSERT_TRUE(interlaced.Complete()) << what;
    EXPECT_EQ(interlaced.height, (c.height + size - 1) / size) << what;
    EXPECT_EQ(interlaced.Pixels(), plain.Pixels()) << what;
  }
}

TEST_F(Gif, ScaledInterlacedRowsGoToTheirScaledPlace) {
  struct FitCase {
    uint16_t width, height, fitWidth, fitHeight;
  } cases[] = {{60, 37, 20, 15}, {40, 100, 40, 33}, {30, 10, 30, 3}};
  for (const FitCase& c : cases) {
    ChainOptions options;
    options.outputMode = kIndices;
    options.fitWidth = c.fitWidth;
    options.fitHeight = c.fitHeight;
    const ChainPicture picture = Decode(gb::SimpleGif(c.width, c.height, Stripes(c.width, c.height), true), options);
    ASSERT_TRUE(picture.Complete()) << c.height;
    // Every source row is delivered; a shown row keeps the last one that
    // falls on it.
    std::vector<int> expected(picture.height, -1);
    for (uint16_t row : gb::InterlacedOrder(c.height)) expected[row * picture.height / c.height] = row;
    for (uint16_t y = 0; y < picture.height; ++y)
      EXPECT_EQ(std::vector<uint8_t>(picture.rows[y].begin(), picture.rows[y].begin() + picture.width),
                std::vector<uint8_t>(picture.width, static_cast<uint8_t>(expected[y])))
          << c.height << " row " << y;
  }
}

// ---- The probe ----

struct ProbeCase {
  const char* what;
  std::string file;
  uint16_t colourCode;
  uint8_t bitsPerPixel;
  uint8_t formatCode;
  bool interlaced;
};

TEST_F(Gif, ProbeDescribesTheFirstImage) {
  const std::string data = gb::ImageData(gb::RootCodes(std::vector<uint8_t>(6, 1), 8), 8);
  const std::string extensions = std::string("!\xF9\x04\x01\x00\x00\x02\x00", 8) + "!\xFE\x05hello\x03" "abc" +
                                 std::string("\x00", 1) + "!\xFF\x0B" "NETSCAPE2.0" + std::string("\x03\x01\x00\x00\x00", 5);
  const ProbeCase cases[] = {
      {"GIF89a", gb::Screen(3, 2, 7) + gb::Descriptor(3, 2, false) + data, 256, 8, 128, false},
      {"GIF87a", gb::Screen(3, 2, 7, false, "GIF87a") + gb::Descriptor(3, 2, false) + data, 256, 8, 128, false},
      {"extensions skipped", gb::Screen(3, 2, 7) + extensions + gb::Descriptor(3, 2, true) + data, 256, 8, 128, true},
      {"grey table", gb::Screen(3, 2, 3, true) + gb::Descriptor(3, 2, false) + gb::ImageData({16, 1, 17}, 4), 16, 4, 0,
       false},
      {"16 colours, code size 2", gb::Screen(3, 2, 3) + gb::Descriptor(3, 2, false) + gb::ImageData({4, 1, 5}, 2), 4, 4,
       128, false},
      {"16 colours, code size 8", gb::Screen(3, 2, 3) + gb::Descriptor(3, 2, false) + data, 16, 4, 128, false},
      {"local table", gb::Screen(3, 2, 7, true) + gb::Descriptor(3, 2, false, 1) + gb::ImageData({4, 1, 5}, 2), 4, 2,
       128, false},
      {"code size 11", gb::Screen(3, 2, 0) + gb::Descriptor(3, 2, false) + gb::ImageData({2048, 1, 2049}, 11), 2, 1,
       128, false},
  };
  for (const ProbeCase& c : cases) {
    ASSERT_TRUE(Probe(c.file)) << c.what;
    EXPECT_EQ(imageInfo.width, 3) << c.what;
    EXPECT_EQ(imageInfo.height, 2) << c.what;
    EXPECT_EQ(imageInfo.bytesPerRow, 3u) << c.what;
    EXPECT_EQ(imageInfo.bytesPerPixel, 1) << c.what;
    EXPECT_EQ(imageInfo.colourCode, c.colourCode) << c.what;
    EXPECT_EQ(imageInfo.bitsPerPixel, c.bitsPerPixel) << c.what;
    EXPECT_EQ(imageInfo.formatCode, c.formatCode) << c.what;
    EXPECT_EQ(imageInfo.rowsInOrder, !c.interlaced) << c.what;
    EXPECT_EQ(imageInfo.decoderPlacesRows, c.interlaced) << c.what;
  }
}

TEST_F(Gif, ProbeRefusesWhatHasNoImage) {
  const std::string screen = gb::Screen(3, 2, 7);
  const std::string image = gb::Descriptor(3, 2, false) + gb::ImageData({256, 1, 257}, 8);
  const std::string whole = screen + image;
  struct RefusalCase {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"other version", gb::Screen(3, 2, 7, false, "GIF88a") + image},
      {"no GIF", "PNG89a" + whole.substr(6)},
      {"short header", whole.substr(0, 12)},
      {"short global table", whole.substr(0, 13 + 700)},
      {"trailer before the image", screen + ";" + image},
      {"unknown block", screen + "x" + image},
      {"no image", screen},
      {"extension cut short", screen + "!\xFE\x10" "abc"},
      {"extension without its end", screen + "!\xFE\x03" "abc"},
      {"short descriptor", screen + gb::Descriptor(3, 2, false).substr(0, 6)},
      {"short local table", screen + gb::Descriptor(3, 2, false, 7).substr(0, 100)},
      {"no code size", screen + gb::Descriptor(3, 2, false)},
      {"code size 0", screen + gb::Descriptor(3, 2, false) + gb::ImageData({1, 0, 2}, 0)},
      {"code size 12", screen + gb::Descriptor(3, 2, false) + std::string("\x0C\x02\x00\x10\x00", 5)},
      {"width 0", screen + gb::Descriptor(0, 2, false) + gb::ImageData({256, 257}, 8)},
      {"height 0", screen + gb::Descriptor(3, 0, false) + gb::ImageData({256, 257}, 8)},
  };
  for (const RefusalCase& c : cases) {
    EXPECT_FALSE(Probe(c.file)) << c.what;
    const ChainPicture picture = Decode(c.file);
    EXPECT_FALSE(picture.recognised) << c.what;
  }
}

// ---- Texts ----

TEST_F(Gif, DirectoryTextsAndFormatLabels) {
  struct TextCase {
    std::string file;
    const char* information;  // the directory's text, glyph 02h as 'x'
    const char* label;
  } cases[] = {
      {gb::SimpleGif(300, 200, std::vector<uint8_t>(60000, 1), true), "256c iGIF  300x 200", "256c iGIF"},
      {gb::SimpleGif(300, 200, std::vector<uint8_t>(60000, 1), false), "256c  GIF  300x 200", "256c  GIF"},
      {gb::Screen(40, 7, 3, true) + gb::Descriptor(40, 7, false) + gb::ImageData(gb::RootCodes(std::vector<uint8_t>(280, 1), 4), 4),
       " 16g  GIF   40x   7", "16g  GIF"},
      {gb::Screen(8, 1, 1) + gb::Descriptor(8, 1, true) + gb::ImageData(gb::RootCodes(std::vector<uint8_t>(8, 1), 2), 2),
       "  4c iGIF    8x   1", "4c iGIF"},
  };
  for (const TextCase& c : cases) {
    ASSERT_TRUE(Probe(c.file)) << c.label;
    std::string text = FileInformationText(FileInformationFromImage());
    for (char& ch : text)
      if (ch == '\x02') ch = 'x';
    EXPECT_EQ(text, c.information);
    const ChainPicture picture = Decode(c.file);
    ASSERT_TRUE(picture.begun) << c.label;
    EXPECT_EQ(picture.info.formatLabel, c.label);
  }
}

// ---- The LZW data ----

struct LzwCase {
  const char* what;
  uint16_t width, height;
  std::string data;                   // code size byte and sub-blocks
  std::vector<uint8_t> rows;          // indices of the rows that are delivered
  size_t deliveredRows;
};

TEST_F(Gif, LzwCodesDecodeToTheirStrings) {
  std::vector<uint8_t> many(5000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i % 3);
  std::vector<uint32_t> fullTable{4};
  fullTable.insert(fullTable.end(), many.begin(), many.end());
  fullTable.push_back(5);
  const LzwCase cases[] = {
      // 6 is "12" and 7 "21"; 8 is the code being defined: "12" plus "1".
      {"code being defined", 7, 1, gb::ImageData({4, 1, 2, 6, 8, 5}, 2), {1, 2, 1, 2, 1, 2, 1}, 1},
      {"sub-blocks of one byte", 7, 1, gb::ImageData({4, 1, 2, 6, 8, 5}, 2, 1), {1, 2, 1, 2, 1, 2, 1}, 1},
      {"string across rows", 2, 4, gb::ImageData({4, 1, 6, 7, 5}, 2), {1, 1, 1, 1, 1, 1}, 3},
      {"clear codes in between", 2, 2, gb::ImageData({4, 4, 3, 4, 2, 6, 4, 1, 5}, 2), {3, 2, 2, 2}, 2},
      // No clear when the table is full: the width stays 12 bits.
      {"full table", 100, 50, gb::ImageData(fullTable, 2), many, 50},
      {"code size 1", 4, 1, gb::ImageData({2, 1, 0, 1, 1, 3}, 1), {1, 0, 1, 1}, 1},
      // Without an end code the data end at the zero-length sub-block.
      {"no end code", 2, 3, gb::ImageData({4, 1, 2, 3, 0}, 2), {1, 2, 3, 0}, 2},
      {"first code beyond the end code", 2, 2, gb::ImageData({4, 6, 1, 5}, 2), {}, 0},
      {"first code after a clear beyond the end code", 2, 2, gb::ImageData({4, 1, 2, 4, 7, 5}, 2), {1, 2}, 1},
      {"code not yet defined", 2, 3, gb::ImageData({4, 1, 2, 3, 9, 5}, 2), {1, 2}, 1},
      {"end code before the last row", 2, 3, gb::ImageData({4, 1, 2, 3, 5}, 2), {1, 2}, 1},
  };
  for (const LzwCase& c : cases) {
    const std::string file = gb::Screen(c.width, c.height, 1) + gb::Descriptor(c.width, c.height, false) + c.data + ";";
    const ChainPicture picture = Decode(file, kIndices);
    ASSERT_TRUE(picture.begun) << c.what;
    size_t delivered = 0;
    std::vector<uint8_t> pixels;
    for (const auto& row : picture.rows) {
      if (row.empty()) break;
      ++delivered;
      pixels.insert(pixels.end(), row.begin(), row.begin() + c.width);
    }
    EXPECT_EQ(delivered, c.deliveredRows) << c.what;
    for (size_t y = delivered; y < picture.rows.size(); ++y) EXPECT_TRUE(picture.rows[y].empty()) << c.what;
    EXPECT_EQ(pixels, std::vector<uint8_t>(c.rows.begin(), c.rows.begin() + std::min(c.rows.size(), pixels.size())))
        << c.what;
  }
}

TEST_F(Gif, OnlyTheFirstImageIsShown) {
  const std::string file = gb::Screen(4, 2, 7) + gb::Descriptor(4, 1, false) +
                           gb::ImageData(gb::RootCodes({1, 2, 3, 4}, 8), 8) + gb::Descriptor(4, 2, false, 2) +
                           gb::ImageData(gb::RootCodes({5, 5, 5, 5, 6, 6, 6, 6}, 8), 8) + ";";
  const ChainPicture picture = Decode(file, kIndices);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.height, 1);
  EXPECT_EQ(picture.Pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(Gif, TruncatedFilesKeepTheRowsTheyHold) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  const std::string whole = ReadHostFile(corpus + "/giflib/porsche.gif");
  const std::vector<uint8_t> reference = Bytes(ReadHostFile(corpus + "/giflib/porsche.rgb"));
  for (size_t length : {whole.size() - 2, whole.size() / 2, size_t{1000}, size_t{800}}) {
    const ChainPicture picture = Decode(whole.substr(0, length));
    ASSERT_TRUE(picture.begun) << length;
    size_t delivered = 0;
    while (delivered < picture.rows.size() && !picture.rows[delivered].empty()) ++delivered;
    for (size_t y = delivered; y < picture.rows.size(); ++y) EXPECT_TRUE(picture.rows[y].empty()) << length;
    if (length < whole.size() / 2) {
      EXPECT_LT(delivered, picture.rows.size()) << length;
    }
    const size_t rowBytes = size_t{picture.width} * 3;
    for (size_t y = 0; y < delivered; ++y)
      EXPECT_TRUE(std::equal(picture.rows[y].begin(), picture.rows[y].end(), reference.begin() + y * rowBytes))
          << length << " row " << y;
  }
}

TEST_F(Gif, DataCutShortStopTheDecoding) {
  // Image data that stop in the middle of the first row, without the
  // zero-length block. The input buffer still holds the bytes of a file read
  // before, which would read as an endless valid stream (length 2, data 2
  // and 0: roots and clear codes): they must not be taken for more data, so
  // no row is delivered.
  const uint16_t width = 3000, height = 2000;
  std::vector<uint8_t> pixels(4000);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  const std::string data = gb::PackCodes(gb::RootCodes(pixels, 8), 8);
  std::string stale = gb::Screen(4, 1, 7) + gb::Descriptor(4, 1, false) + "\x08";
  for (int i = 0; i < 35000; ++i) stale += std::string("\x02\x00", 2);
  for (size_t cut : {size_t{256}, size_t{512}, size_t{1000}}) {
    ASSERT_TRUE(Decode(stale, kIndices).begun);
    const std::string file = gb::Screen(width, height, 7) + gb::Descriptor(width, height, cut == 512) + "\x08" +
                             gb::SubBlocks(data, 255, false).substr(0, cut);
    const ChainPicture picture = Decode(file, kIndices);
    ASSERT_TRUE(picture.begun) << cut;
    for (const auto& row : picture.rows) ASSERT_TRUE(row.empty()) << cut;
  }
}

}  // namespace
}  // namespace viewer
