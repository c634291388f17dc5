// The PhotoCD decoder: the probe in the plain and the preview modes, the
// colours of the luma-chroma tables (computed here from their definition),
// the stored image read for each shown width, the previews, short files.
#include "viewer/decoders/photocd.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "support/chain_decode.h"
#include "support/decoder_test.h"
#include "support/test_support.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/pnm.h"

namespace viewer {
namespace {

using testing_support::ChainOptions;
using testing_support::ChainPicture;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

struct Stored {
  size_t offset;
  int width, height;
};
constexpr Stored kBase16 = {8192, 192, 128}, kBase4 = {47104, 384, 256}, kBase = {196608, 768, 512};

// ---- The reference: the conversion straight from its definition ----

int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }
uint8_t ClampByte(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

std::array<uint8_t, 3> Rgb(int y, int c1, int c2) {
  const int luma = RoundHalfUp(1.3584 * y);
  return {ClampByte(luma + RoundHalfUp(1.8215 * (c2 - 137))),
          ClampByte(luma - RoundHalfUp(0.4303 * (c1 - 156)) - RoundHalfUp(0.9271 * (c2 - 137))),
          ClampByte(luma + RoundHalfUp(2.2179 * (c1 - 156)))};
}
uint8_t Grey(int y) { return ClampByte(RoundHalfUp(1.3584 * y)); }

uint8_t At(const std::string& file, size_t offset) { return static_cast<uint8_t>(file[offset]); }

// The red-first picture of a stored image.
std::vector<uint8_t> StoredPicture(const std::string& file, const Stored& image) {
  const size_t w = static_cast<size_t>(image.width);
  std::vector<uint8_t> rgb;
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    const size_t pair = image.offset + (y / 2) * 3 * w;
    for (size_t x = 0; x < w; ++x) {
      const int luma = At(file, pair + (y % 2) * w + x);
      const int c1 = At(file, pair + 2 * w + x / 2), c2 = At(file, pair + 2 * w + w / 2 + x / 2);
      const auto pixel = Rgb(luma, c1, c2);
      rgb.insert(rgb.end(), pixel.begin(), pixel.end());
    }
  }
  return rgb;
}

// The grey preview: each Base/16 luma sample as 4 x 4 pixels of 768 x 512.
std::vector<uint8_t> PreviewPicture(const std::string& file) {
  std::vector<uint8_t> grey;
  for (size_t y = 0; y < 512; ++y)
    for (size_t x = 0; x < 768; ++x) {
      const size_t row = y / 4;
      grey.push_back(Grey(At(file, kBase16.offset + (row / 2) * 3 * 192 + (row % 2) * 192 + x / 4)));
    }
  return grey;
}

std::string PnmFile(const char* magic, int width, int height, const std::vector<uint8_t>& pixels) {
  return std::string(magic) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(pixels.begin(), pixels.end());
}

void RegisterPnmAndPcd() {
  PnmRegister();
  PcdRegister();
}

// A file of the image pack's layout whose Base image holds one value per part.
std::string UniformPack(uint8_t luma, uint8_t c1, uint8_t c2) {
  std::string file(kBase.offset + 768 * 512 * 3 / 2, '\0');
  file.replace(2048, 8, std::string("PCD_IPI\0", 8));
  for (size_t pair = 0; pair < 256; ++pair) {
    const size_t at = kBase.offset + pair * 3 * 768;
    file.replace(at, 2 * 768, std::string(2 * 768, static_cast<char>(luma)));
    file.replace(at + 2 * 768, 384, std::string(384, static_cast<char>(c1)));
    file.replace(at + 2 * 768 + 384, 384, std::string(384, static_cast<char>(c2)));
  }
  return file;
}

class PhotoCd : public testing_support::DecoderTest {
 protected:
  // The PNM decoder reads the references.
  PhotoCd() : DecoderTest(RegisterPnmAndPcd, "T.PCD") {}

  std::string pack;  // ImageMagick's image pack with its version byte cleared

  // ImageMagick writes the three base resolutions of a plasma picture.
  bool MakePack() {
    if (!Shell("convert -size 768x512 -seed 11 plasma:fractal -depth 8 S.PPM && convert S.PPM M.PCD")) return false;
    pack = ReadHostFile(dir / "M.PCD");
    if (pack.size() < kBase.offset + 768 * 512 * 3 / 2 || pack.compare(2048, 7, "PCD_IPI") != 0) return false;
    pack[2055] = '\0';  // the version byte, where the probe wants a zero
    WriteHostFile(dir / "T.PCD", pack);
    return true;
  }
};

TEST_F(PhotoCd, ProbeInThePlainAndThePreviewModes) {
  const std::string file = UniformPack(100, 156, 137);
  for (uint8_t mode : {5, 3, 2, 1, 4, 8, 11}) {
    ASSERT_TRUE(Probe(file, mode)) << int(mode);
    EXPECT_EQ(imageInfo.width, 768);
    EXPECT_EQ(imageInfo.height, 512);
    EXPECT_EQ(imageInfo.colourCode, kColourTruecolor24);
    EXPECT_EQ(imageInfo.bytesPerPixel, 3);
    EXPECT_EQ(imageInfo.bytesPerRow, 768u * 3);
    EXPECT_FALSE(imageInfo.isGrey);
    EXPECT_EQ(imageInfo.formatCode, 136);
    EXPECT_EQ(decodeSteps.beginDecode, &BeginPcd);
  }
  EXPECT_EQ(FileInformationText(FileInformationFromImage()), " PhotoCD   768\x02 512");
  for (uint8_t mode : {0, 6}) {
    ASSERT_TRUE(Probe(file, mode)) << int(mode);
    EXPECT_EQ(imageInfo.colourCode, 256);
    EXPECT_EQ(imageInfo.bitsPerPixel, 8);
    EXPECT_EQ(imageInfo.bytesPerRow, 768u);
    EXPECT_TRUE(imageInfo.isGrey);
    EXPECT_EQ(imageInfo.formatCode, 8);
    EXPECT_EQ(imageInfo.palette[3 * 99 + 2], 99);
    // A grey PhotoCD image has no format text, only its size.
    EXPECT_EQ(FileInformationText(FileInformationFromImage()), "  768\x02 512");
  }
  // The signature with a non-zero byte after it, moved, or cut off.
  std::string versioned = file;
  versioned[2055] = 6;
  EXPECT_FALSE(Probe(versioned, 5));
  EXPECT_FALSE(Probe(std::string(2047, '\0') + std::string("PCD_IPI\0", 8) + std::string(9000, '\0'), 5));
  EXPECT_FALSE(Probe(file.substr(0, 2054), 5));
  EXPECT_TRUE(Probe(file.substr(0, 2056), 5));
}

TEST_F(PhotoCd, TheTablesGiveTheColours) {
  struct ColourCase {
    uint8_t luma, c1, c2;
    std::array<uint8_t, 3> rgb;
  } cases[] = {
      {255, 156, 137, {255, 255, 255}},  // 346 is clamped
      {0, 0, 137, {0, 67, 0}},          // blue -346 is clamped
      {100, 156, 137, {136, 136, 136}},
      {100, 200, 90, {50, 161, 234}},
      {30, 255, 255, {255, 0, 255}},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(Rgb(c.luma, c.c1, c.c2), c.rgb);  // the reference agrees with these by hand
    WriteHostFile(dir / "U.PCD", UniformPack(c.luma, c.c1, c.c2));
    for (bool blueFirst : {false, true}) {
      ChainOptions options;
      options.blueFirst = blueFirst;
      const ChainPicture picture = DecodeFile("U.PCD", options);
      ASSERT_TRUE(picture.begun);
      EXPECT_EQ(picture.info.formatLabel, " PhotoCD ");
      ASSERT_TRUE(picture.Complete());
      const std::vector<uint8_t> first(picture.rows[0].begin(), picture.rows[0].begin() + 3);
      const std::vector<uint8_t> last(picture.rows[511].end() - 3, picture.rows[511].end());
      const std::vector<uint8_t> want =
          blueFirst ? std::vector<uint8_t>{c.rgb[2], c.rgb[1], c.rgb[0]} : std::vector<uint8_t>{c.rgb[0], c.rgb[1], c.rgb[2]};
      EXPECT_EQ(first, want) << int(c.luma) << " " << int(c.c1) << " " << int(c.c2);
      EXPECT_EQ(last, want);
    }
  }
}

TEST_F(PhotoCd, EachShownWidthReadsItsStoredImage) {
  if (!MakePack()) GTEST_SKIP() << "ImageMagick cannot write PhotoCD here";
  struct WidthCase {
    uint16_t fitWidth, fitHeight;
    Stored stored;
  } cases[] = {{0, 0, kBase}, {384, 256, kBase4}, {192, 128, kBase16}, {1024, 768, kBase}, {384, 400, kBase4}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.fitWidth);
    ChainOptions options;
    options.fitWidth = c.fitWidth;
    options.fitHeight = c.fitHeight;
    const ChainPicture picture = DecodeFile("T.PCD", options);
    ASSERT_TRUE(picture.begun);
    EXPECT_EQ(picture.width, c.stored.width);
    EXPECT_EQ(picture.height, c.stored.height);
    ASSERT_TRUE(picture.Complete());
    EXPECT_EQ(picture.Pixels(), StoredPicture(pack, c.stored));
  }
  // Any other width: the Base image, reduced by the output stage like any
  // other picture of its pixels.
  WriteHostFile(dir / "BASE.PNM", PnmFile("P6", 768, 512, StoredPicture(pack, kBase)));
  for (auto [fitWidth, fitHeight] : {std::pair<uint16_t, uint16_t>{640, 480}, {320, 200}, {500, 500}, {100, 60}}) {
    ChainOptions options;
    options.fitWidth = fitWidth;
    options.fitHeight = fitHeight;
    const ChainPicture picture = DecodeFile("T.PCD", options);
    const ChainPicture reference = DecodeFile("BASE.PNM", options);
    ASSERT_TRUE(picture.begun && reference.begun);
    EXPECT_EQ(picture.width, reference.width);
    EXPECT_EQ(picture.height, reference.height);
    EXPECT_TRUE(picture.Complete());
    EXPECT_EQ(picture.Pixels(), reference.Pixels()) << fitWidth;
  }
}

TEST_F(PhotoCd, PreviewsComeFromTheSmallestImage) {
  if (!MakePack()) GTEST_SKIP() << "ImageMagick cannot write PhotoCD here";
  // The same picture as a grey map and as a pixmap of equal components: the
  // preview converters must see the same pixels from the image pack.
  const std::vector<uint8_t> grey = PreviewPicture(pack);
  std::vector<uint8_t> tripled;
  for (uint8_t g : grey) tripled.insert(tripled.end(), {g, g, g});
  WriteHostFile(dir / "GREY.PNM", PnmFile("P5", 768, 512, grey));
  WriteHostFile(dir / "TRIPLE.PNM", PnmFile("P6", 768, 512, tripled));
  for (uint8_t mode : {6, 0}) {
    SCOPED_TRACE(int(mode));
    ChainOptions options;
    options.outputMode = mode;
    // As the directory's preview does it: probed in mode 6, decoded as grey.
    options.probeMode = 6;
    const ChainPicture preview = DecodeFile("T.PCD", options);
    ASSERT_TRUE(preview.begun);
    EXPECT_TRUE(preview.info.isGrey);
    EXPECT_EQ(preview.info.formatCode, 8);
    EXPECT_EQ(preview.width, mode == 6 ? 192 : 96);
    EXPECT_EQ(preview.height, mode == 6 ? 128 : 64);
    ASSERT_TRUE(preview.Complete());
    EXPECT_EQ(preview.Pixels(), DecodeFile("GREY.PNM", options).Pixels());
    // Probed as truecolor, the preview still shows the Base/16 luma.
    options.probeMode = 5;
    const ChainPicture colourProbe = DecodeFile("T.PCD", options);
    ASSERT_TRUE(colourProbe.begun);
    EXPECT_TRUE(colourProbe.Complete());
    EXPECT_EQ(colourProbe.Pixels(), DecodeFile("TRIPLE.PNM", options).Pixels());
  }
  // Probed for a preview but shown in 256 greys: the Base image's luma.
  ChainOptions options;
  options.outputMode = 2;
  options.probeMode = 6;
  const ChainPicture lumaOnly = DecodeFile("T.PCD", options);
  ASSERT_TRUE(lumaOnly.begun);
  std::vector<uint8_t> want;
  for (size_t y = 0; y < 512; ++y)
    for (size_t x = 0; x < 768; ++x) want.push_back(Grey(At(pack, kBase.offset + (y / 2) * 3 * 768 + (y % 2) * 768 + x)));
  EXPECT_EQ(lumaOnly.Pixels(), want);
}

TEST_F(PhotoCd, ShortFilesStopAtTheirLastRowPair) {
  const std::string file = UniformPack(100, 156, 137);
  struct CutCase {
    size_t bytes;
    size_t rows;  // rows delivered at full size
  } cases[] = {{kBase.offset + 10 * 2304 + 100, 20}, {kBase.offset, 0}, {5000, 0}, {2056, 0}};
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteHostFile(dir / "C.PCD", file.substr(0, c.bytes));
    const ChainPicture picture = DecodeFile("C.PCD");
    ASSERT_TRUE(picture.begun);
    for (size_t y = 0; y < 512; ++y) EXPECT_EQ(picture.rows[y].empty(), y >= c.rows) << y;
  }
  // The preview of a pack cut inside its Base/16 image.
  WriteHostFile(dir / "C.PCD", file.substr(0, kBase16.offset + 5 * 576 + 3));
  ChainOptions options;
  options.outputMode = 6;
  options.probeMode = 6;
  const ChainPicture preview = DecodeFile("C.PCD", options);
  ASSERT_TRUE(preview.begun);
  EXPECT_FALSE(preview.Complete());
  EXPECT_FALSE(preview.rows[0].empty());
}

}  // namespace
}  // namespace viewer
