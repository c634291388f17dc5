// The IFF decoder through the format chain and the output stage: ILBM files
// of netpbm's ppmtoilbm with every plane count and both storages decode to
// their source picture, PBM bodies built from a colour-mapped picture, the
// directory texts, ByteRun1 edge cases, refusals and short files.
#include "viewer/decoders/iff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/chain_decode.h"
#include "support/decoder_test.h"
#include "support/tool_images.h"
#include "support/test_support.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/tga.h"

namespace viewer {
namespace {

using testing_support::ChainOptions;
using testing_support::ChainPicture;
using testing_support::InformationText;
using testing_support::DecodeThroughChain;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

bool HaveTools() {
  return std::system("command -v ppmtoilbm >/dev/null 2>&1 && command -v pnmquant >/dev/null 2>&1 && "
                     "command -v pamtotga >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") == 0;
}

std::vector<uint8_t> ReadRgb(const std::string& path) {
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> raw, rgb;
  if (!testing_support::ReadPnm(path, width, height, channels, raw)) return rgb;
  if (channels == 3) return raw;
  for (uint8_t v : raw) rgb.insert(rgb.end(), {v, v, v});
  return rgb;
}

std::string Long(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Word(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

std::string Chunk(const std::string& id, const std::string& data) {
  return id + Long(static_cast<uint32_t>(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
std::string Form(const std::string& type, const std::string& chunks) {
  return "FORM" + Long(static_cast<uint32_t>(4 + chunks.size())) + type + chunks;
}
std::string Bmhd(uint16_t width, uint16_t height, uint8_t planes, uint8_t compression, uint8_t masking = 0) {
  return Chunk("BMHD", Word(width) + Word(height) + Long(0) + static_cast<char>(planes) +
                           static_cast<char>(masking) + static_cast<char>(compression) + std::string(9, '\0'));
}

// ByteRun1 with literal runs only (at most 128 bytes each).
std::string PackLiterals(const std::string& row) {
  std::string packed;
  for (size_t at = 0; at < row.size(); at += 128) {
    const size_t n = std::min<size_t>(128, row.size() - at);
    packed += static_cast<char>(n - 1);
    packed += row.substr(at, n);
  }
  return packed;
}

class Iff : public testing_support::DecoderTest {
 protected:
  Iff() : DecoderTest(IffRegister, "T.IFF") {}
  bool MakeSources() {
    return Shell("convert -size 37x23 -seed 9 plasma:fractal -depth 8 SRC.PPM && ppmtopgm SRC.PPM > GREY.PGM && "
                 "for n in 2 4 16 32 64 200; do pnmquant $n SRC.PPM > Q$n.PPM 2>/dev/null || exit 1; done && "
                 "pnmquant 16 GREY.PGM > G16.PGM 2>/dev/null");
  }
};

struct IlbmCase {
  const char* source;
  const char* options;  // of ppmtoilbm
  uint8_t planes;
  const char* text;  // label and directory text, the count as given by the plane count
};

TEST_F(Iff, IlbmFilesOfPpmtoilbmDecodeToTheirSource) {
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  const IlbmCase cases[] = {
      {"Q2.PPM", "-compress", 1, "  2c ILBM"},       {"Q2.PPM", "-nocompress", 1, "  2c ILBM"},
      {"Q4.PPM", "-compress", 2, "  4c ILBM"},       {"Q4.PPM", "-nocompress", 2, "  4c ILBM"},
      {"Q16.PPM", "-compress", 4, " 16c ILBM"},      {"Q16.PPM", "-nocompress", 4, " 16c ILBM"},
      {"Q32.PPM", "-compress", 5, " 32c ILBM"},      {"Q64.PPM", "-nocompress -maxplanes 6", 6, " 64c ILBM"},
      {"Q16.PPM", "-fixplanes 7", 7, "128c ILBM"},   {"Q200.PPM", "-maxplanes 8", 8, "256c ILBM"},
      {"Q200.PPM", "-maxplanes 8 -nocompress", 8, "256c ILBM"},
      {"SRC.PPM", "-24if", 24, "16Mc ILBM"},         {"SRC.PPM", "-24force -nocompress", 24, "16Mc ILBM"},
      {"Q4.PPM", "-24force", 24, "16Mc ILBM"},       {"G16.PGM", "-compress", 4, " 16g ILBM"},
  };
  for (const IlbmCase& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.options);
    ASSERT_TRUE(Shell(std::string("ppmtoilbm ") + c.options + " " + c.source + " > T.IFF 2>/dev/null"));
    const ChainPicture picture = DecodeFile();
    ASSERT_TRUE(picture.begun);
    EXPECT_EQ(picture.info.bitsPerPixel, c.planes);
    EXPECT_EQ(picture.info.formatVariant, 0);
    std::string label = c.text;
    label.erase(0, label.find_first_not_of(' '));
    EXPECT_EQ(picture.info.formatLabel, label);
    EXPECT_EQ(InformationText(picture), c.text);
    ASSERT_TRUE(picture.Complete());
    EXPECT_EQ(picture.Pixels(), ReadRgb(dir / c.source));
  }
}

// A PBM form from pamtotga's colour-mapped picture: its map, its index rows
// turned top-down, stored raw or packed.
std::string PbmFromTarga(const std::string& tga, bool packed, uint16_t width, uint16_t height) {
  const size_t idLength = static_cast<uint8_t>(tga[0]);
  const size_t entries = static_cast<uint8_t>(tga[5]) | static_cast<uint8_t>(tga[6]) << 8;
  std::string cmap;
  for (size_t i = 0; i < entries; ++i) {
    const std::string bgr = tga.substr(18 + idLength + 3 * i, 3);
    cmap += {bgr[2], bgr[1], bgr[0]};
  }
  const size_t pixelsAt = 18 + idLength + 3 * entries;
  std::string body;
  for (size_t row = height; row-- > 0;) {
    const std::string line = tga.substr(pixelsAt + row * width, width);
    body += packed ? PackLiterals(line) : line;
  }
  return Form("PBM ", Bmhd(width, height, 8, packed ? 1 : 0) + Chunk("CMAP", cmap) + Chunk("BODY", body));
}

TEST_F(Iff, PbmBodiesDecodeToTheirSource) {
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  ASSERT_TRUE(Shell("pamtotga -cmap -norle Q200.PPM > Q.TGA 2>/dev/null"));
  const std::string tga = ReadHostFile(dir / "Q.TGA");
  ASSERT_EQ(tga[2], 1);
  for (bool packed : {false, true}) {
    const ChainPicture picture = Decode(PbmFromTarga(tga, packed, 37, 23));
    ASSERT_TRUE(picture.Complete()) << packed;
    EXPECT_EQ(picture.info.formatVariant, 1);
    EXPECT_EQ(picture.info.formatLabel, "256c DP2e");
    EXPECT_EQ(InformationText(picture), "256c DP2e");
    EXPECT_EQ(picture.Pixels(), ReadRgb(dir / "Q200.PPM"));
  }
}

TEST_F(Iff, ScaledImageReadsRowsOfTheFilesOwnLength) {
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  ChainOptions fit;
  fit.fitWidth = 16;
  fit.fitHeight = 12;
  ASSERT_TRUE(Shell("convert SRC.PPM -orient TopLeft T.TGA"));
  fit.registerDecoders = TgaRegister;
  const ChainPicture want = DecodeThroughChain("C:\\T.TGA", fit);
  ASSERT_TRUE(want.Complete());
  for (const char* options : {"-24force", "-24force -nocompress"}) {
    ASSERT_TRUE(Shell(std::string("ppmtoilbm ") + options + " SRC.PPM > T.IFF 2>/dev/null"));
    const ChainPicture picture = DecodeFile(fit);
    EXPECT_EQ(picture.width, want.width) << options;
    EXPECT_EQ(picture.Pixels(), want.Pixels()) << options;
  }
}

TEST_F(Iff, ByteRun1ControlBytes) {
  // One PBM row of 133 pixels: 129 repeats 128 times, 128 is skipped, 255
  // repeats twice, 0 copies one byte, 1 copies two.
  const std::string cmap(6, '\x33');
  const std::string body = std::string("\x81\x01\x80\xFF\x02\x00\x03\x01\x04\x05", 10);
  const std::string pbm = Form("PBM ", Bmhd(133, 1, 1, 1) + Chunk("CMAP", cmap) + Chunk("BODY", body));
  ChainPicture picture = Decode(pbm);
  // 128 + 2 + 1 + 2 = 133: the row is full before the last run.
  ASSERT_TRUE(picture.Complete());
  ChainOptions indices;
  indices.outputMode = 3;
  picture = Decode(pbm, indices);
  std::vector<uint8_t> want(133, 1);
  const uint8_t tail[] = {2, 2, 3, 4, 5};
  std::copy(std::begin(tail), std::end(tail), want.begin() + 128);
  EXPECT_EQ(picture.rows[0], want);

  // Literal bytes and repeats past the row end are dropped; the next row
  // starts with the next control byte. 3 pixels per row, two rows.
  const std::string cut = std::string("\x04\x01\x02\x03\x08\x09\xFC\x07", 8);
  picture = Decode(Form("PBM ", Bmhd(3, 2, 4, 1) + Chunk("CMAP", cmap) + Chunk("BODY", cut)), indices);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.rows[0], std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(picture.rows[1], std::vector<uint8_t>({7, 7, 7}));
}

TEST_F(Iff, PlaneRowsAreWordAligned) {
  // 20 pixels, 2 planes: plane rows of 4 bytes, the last 12 bits unused.
  const std::string cmap(12, '\x10');
  const std::string plane1 = std::string("\xF0\x0F\xA0\xFF", 4), plane2 = std::string("\xFF\x00\x50\xFF", 4);
  ChainOptions indices;
  indices.outputMode = 3;
  const ChainPicture picture =
      Decode(Form("ILBM", Bmhd(20, 1, 2, 0) + Chunk("CMAP", cmap) + Chunk("BODY", plane1 + plane2)), indices);
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.rows[0], std::vector<uint8_t>({3, 3, 3, 3, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 1, 2}));
}

TEST_F(Iff, OtherChunksAreSkippedWithTheirPadding) {
  const std::string cmap = std::string("\x00\x00\x00\xFF\x00\x00", 6);
  const std::string body = std::string("\x80\x00", 2);  // one plane row of 2 bytes: bit 7 set
  const ChainPicture picture = Decode(Form("ILBM", Chunk("ANNO", "odd") + Bmhd(3, 1, 1, 0) + Chunk("CAMG", Long(0)) +
                                                       Chunk("CMAP", cmap) + Chunk("ABCD", "a") + Chunk("BODY", body)));
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.Pixels(), std::vector<uint8_t>({255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Iff, TruePlanesNeedNoColourMap) {
  // 1 x 1, 24 planes: red 1 (plane 1), green 128 (plane 16), blue 3 (planes 17, 18).
  std::string body;
  for (int plane = 0; plane < 24; ++plane) {
    const bool set = plane == 0 || plane == 15 || plane == 16 || plane == 17;
    body += std::string(set ? "\x80\x00" : "\x00\x00", 2);
  }
  ChainPicture picture = Decode(Form("ILBM", Bmhd(1, 1, 24, 0) + Chunk("BODY", body)));
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.Pixels(), std::vector<uint8_t>({1, 128, 3}));
  EXPECT_FALSE(Decode(Form("ILBM", Bmhd(1, 1, 4, 0) + Chunk("BODY", std::string(8, '\0')))).recognised);
}

TEST_F(Iff, FormsWithoutADefinedImageAreRefused) {
  const std::string cmap = Chunk("CMAP", std::string(48, '\x20'));
  const std::string body = Chunk("BODY", std::string(64, '\0'));
  const std::vector<std::string> files = {
      "FORX" + Form("ILBM", Bmhd(4, 4, 4, 0) + cmap + body).substr(4),
      Form("8SVX", Bmhd(4, 4, 4, 0) + cmap + body),
      Form("ILBM", Chunk("BMHD", std::string(19, '\0')) + cmap + body),
      Form("ILBM", Bmhd(4, 4, 0, 0) + cmap + body),
      Form("ILBM", Bmhd(4, 4, 9, 0) + cmap + body),
      Form("ILBM", Bmhd(4, 4, 23, 0) + cmap + body),
      Form("ILBM", Bmhd(4, 4, 25, 0) + cmap + body),
      Form("ILBM", Bmhd(4, 4, 4, 2) + cmap + body),
      Form("ILBM", Bmhd(4, 4, 4, 0, 1) + cmap + body),  // a mask plane in every row
      Form("ILBM", Bmhd(0, 4, 4, 0) + cmap + body),
      Form("ILBM", Bmhd(4, 0, 4, 0) + cmap + body),
      Form("ILBM", Bmhd(4, 4, 4, 0) + Chunk("CMAP", std::string(771, '\x20')) + body),
      Form("ILBM", cmap + body + Bmhd(4, 4, 4, 0)),
      Form("ILBM", Bmhd(4, 4, 4, 0) + cmap),
      Form("ILBM", Bmhd(4, 4, 4, 0) + cmap + "BODY"),
      Form("ILBM", Bmhd(4, 4, 4, 0) + "CMAP" + Long(48) + std::string(10, '\x20')),
      Form("ILBM", Bmhd(4, 4, 4, 0) + "JUNK" + Long(0xFFFFFFF0u) + cmap + body),
  };
  for (size_t i = 0; i < files.size(); ++i) EXPECT_FALSE(Decode(files[i]).recognised) << "file " << i;
  // Masking 2 (a transparent colour) has no plane of its own.
  EXPECT_TRUE(Decode(Form("ILBM", Bmhd(4, 4, 4, 0, 2) + cmap + body)).Complete());
}

TEST_F(Iff, ShortFilesStopAtTheEndOfTheirData) {
  if (!HaveTools()) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ASSERT_TRUE(MakeSources());
  const std::vector<uint8_t> want = ReadRgb(dir / "Q32.PPM");
  const size_t rowBytes = 37 * 3;
  for (const char* options : {"-compress", "-nocompress", "-24force"}) {
    SCOPED_TRACE(options);
    ASSERT_TRUE(Shell(std::string("ppmtoilbm ") + options + " Q32.PPM > FULL.IFF 2>/dev/null"));
    const std::string full = ReadHostFile(dir / "FULL.IFF");
    const size_t body = full.find("BODY") + 8;
    for (size_t keep : {body, body + 7, (body + full.size()) / 2, full.size() - 3}) {
      const ChainPicture picture = Decode(full.substr(0, keep));
      ASSERT_TRUE(picture.begun) << keep;
      EXPECT_FALSE(picture.Complete()) << keep;
      for (size_t row = 0; row < picture.rows.size(); ++row) {
        if (picture.rows[row].empty()) continue;
        EXPECT_EQ(picture.rows[row], std::vector<uint8_t>(want.begin() + row * rowBytes, want.begin() + (row + 1) * rowBytes))
            << keep << " row " << row;
      }
    }
  }
  // A huge picture with a few bytes of data ends with them.
  const ChainPicture picture =
      Decode(Form("ILBM", Bmhd(20000, 65535, 24, 1) + Chunk("BODY", std::string("\x81\xFF\x81\x00", 4))));
  ASSERT_TRUE(picture.begun);
  EXPECT_FALSE(picture.Complete());
}

}  // namespace
}  // namespace viewer
