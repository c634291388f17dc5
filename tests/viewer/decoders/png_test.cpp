// The PNG decoder through the format chain: every PngSuite file against
// libpng's samples with the decoder's own rules for 16-bit samples, grey
// levels, transparency, alpha and background; refusals; interlaced files
// against their twins; previews; the temporary file; damaged streams.
#include "viewer/decoders/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#if defined(LYV_HAVE_LIBPNG)
#include <png.h>
#endif

#include "platform/dos/environment.h"
#include "support/chain_decode.h"
#include "support/decoder_test.h"
#include "support/png_builder.h"
#include "support/test_support.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/png_rows.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

namespace fs = std::filesystem;
using testing_support::ChainOptions;
using testing_support::ChainPicture;
using testing_support::DecodeThroughChain;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// An empty result means no corpus is set, and the tests that need it skip on that. The folder
// itself is not checked here.
std::string PngSuite() {
  const std::string corpus = testing_support::CorpusDir();
  return corpus.empty() ? "" : corpus + "/pngsuite";
}

// ---- Building small PNG files by hand ----

using png_builder::Chunk;
using png_builder::Header;
using png_builder::StoredZlib;

// An 8-bit grey image of width x height with filter type 0 rows.
std::string GreyRows(uint32_t width, uint32_t height) {
  // Pixel (x, y) holds x * 16 + y, so a test can name the value it expects: column 3 of row 2 is
  // 50. The cast keeps the low byte, so the values stay distinct only while x and y are below 16.
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) {
    // The filter type byte, which makes a row width + 1 bytes long. It is appended as a character,
    // because the literal "\0" would append nothing.
    raw += '\0';
    for (uint32_t x = 0; x < width; ++x) raw += static_cast<char>(x * 16 + y);
  }
  return raw;
}

class Png : public testing_support::DecoderTest {
 protected:
  Png() : DecoderTest(PngRegister, "T.PNG") {}

  // Reads the host's file whole and passes its bytes to the fixture's Decode, so corpus files go
  // the same way as the hand-made ones.
  ChainPicture DecodeHostFile(const std::string& hostPath, ChainOptions options = {}) {
    return Decode(ReadHostFile(hostPath), options);
  }
  // The directory's format text of a probed file.
  std::string InformationText(const std::string& contents) { return Probe(contents) ? DirectoryText() : "refused"; }
};

// ---- The PngSuite against libpng ----

#if defined(LYV_HAVE_LIBPNG)
// The samples of a file as libpng reads them (depths below 8 one sample per
// byte, unscaled; 16-bit samples big-endian), with the chunks that matter.
struct LibpngImage {
  uint32_t width = 0, height = 0;
  int type = 0, depth = 0;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint8_t> palette;  // red, green, blue
  // Filled for palette images only, one alpha per entry from entry 0. The list may be shorter than
  // the palette, and entries past its end are opaque.
  std::vector<uint8_t> transparency;
  // The level as the file has it, not spread to 0..255: 0..3 for 2-bit grey.
  uint16_t transparentGrey = 0;
  bool hasTransparency = false;
  // The layout depends on the type: the palette index in byte 0, one big-endian 16-bit level in
  // bytes 0 and 1 for grey, or three big-endian pairs for red, green and blue. For samples of 8
  // bits or fewer the value is therefore in the odd byte of a pair.
  uint8_t background[6] = {};
};

bool ReadWithLibpng(const std::string& path, LibpngImage& image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(read);
  bool ok = false;
  // libpng reports an error by jumping back here with a value other than 0. The block is then left
  // out, ok stays false and the clean-up below still runs.
  if (setjmp(png_jmpbuf(read)) == 0) {
    png_init_io(read, file);
    png_read_info(read, info);
    image.width = png_get_image_width(read, info);
    image.height = png_get_image_height(read, info);
    image.type = png_get_color_type(read, info);
    image.depth = png_get_bit_depth(read, info);
    // Gives samples of 1, 2 and 4 bits a byte each without scaling them, so ExpectedPixels can use
    // them directly as table indices.
    if (image.depth < 8) png_set_packing(read);
    png_set_interlace_handling(read);
    // Has to follow the transformations set above and precede png_get_rowbytes, which would
    // otherwise give the packed row length and make the rows too short.
    png_read_update_info(read, info);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(read, info, &entries, &count))
      for (int i = 0; i < count; ++i) image.palette.insert(image.palette.end(), {entries[i].red, entries[i].green, entries[i].blue});
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(read, info, &alpha, &alphaCount, &colour)) {
      image.hasTransparency = true;
      // For palette images the chunk is a list of alphas; for grey it is a single level, taken
      // from colour below.
      if (image.type == 3) image.transparency.assign(alpha, alpha + alphaCount);
      if (colour) image.transparentGrey = colour->gray;
    }
    png_color_16p bkgd = nullptr;
    if (png_get_bKGD(read, info, &bkgd)) {
      const uint16_t values[3] = {bkgd->red, bkgd->green, bkgd->blue};
      if (image.type == 3) {
        image.background[0] = bkgd->index;
      } else if (image.type == 0 || image.type == 4) {
        image.background[0] = static_cast<uint8_t>(bkgd->gray >> 8);
        image.background[1] = static_cast<uint8_t>(bkgd->gray);
      } else {
        for (int c = 0; c < 3; ++c) {
          image.background[2 * c] = static_cast<uint8_t>(values[c] >> 8);
          image.background[2 * c + 1] = static_cast<uint8_t>(values[c]);
        }
      }
    }
    // The rows get their full size before their addresses are collected, since png_read_image
    // writes through these pointers. With interlace handling on, it runs all the passes and leaves
    // finished rows.
    const size_t rowBytes = png_get_rowbytes(read, info);
    image.rows.assign(image.height, std::vector<uint8_t>(rowBytes));
    std::vector<png_bytep> pointers;
    for (auto& row : image.rows) pointers.push_back(row.data());
    png_read_image(read, pointers.data());
    ok = true;
  }
  png_destroy_read_struct(&read, &info, nullptr);
  std::fclose(file);
  return ok;
}

// Blends with a shift by 8, a division by 256 and not by 255, so an opaque sample loses a little:
// alpha 255 over black turns 255 into 65025 >> 8 = 254. The expected pixels need this rounding to
// match exactly.
uint8_t Over(uint32_t background, uint32_t alpha, uint32_t value) {
  return static_cast<uint8_t>((background * (255 - alpha) + alpha * value) >> 8);
}

// The picture the decoder shows, red first: high bytes of 16-bit samples,
// grey levels spread over 0..255, the transparent grey or palette entries
// replaced by or blended with the background, alpha blended over it.
std::vector<uint8_t> ExpectedPixels(const LibpngImage& image) {
  const bool wide = image.depth == 16;
  const uint8_t* bg = image.background;
  // Room for 256 entries whatever the file has; entries it does not define stay black.
  std::vector<uint8_t> palette(768, 0);
  if (image.type == 3) {
    std::copy(image.palette.begin(), image.palette.end(), palette.begin());
    for (size_t i = 0; i < image.transparency.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        // The blend works in place and in ascending order. Once the loop has passed the background
        // entry, later entries blend with its already changed colour, so the order of the loop is
        // part of the expected result.
        const uint32_t a = image.transparency[i];
        palette[3 * i + c] = static_cast<uint8_t>((palette[3 * i + c] * a + palette[3 * bg[0] + c] * (255 - a)) >> 8);
      }
  } else {
    // 16-bit grey uses 256 levels, as only the high byte of a sample is looked up. Below 8 bits
    // the step spreads the levels evenly: 2-bit grey has 4 levels and step 255 / 3 = 85, 4-bit
    // grey has step 17.
    const uint32_t count = image.depth <= 8 ? 1u << image.depth : 256;
    const uint32_t step = image.depth < 8 ? 255 / (count - 1) : 1;
    for (uint32_t i = 0; i < count; ++i) std::fill_n(&palette[3 * i], 3, static_cast<uint8_t>(i * step));
    // The transparent level's table entry is overwritten, so its pixels need no case of their own.
    // The background is a level at the file's depth too, hence bg[1] times the step. 16-bit grey
    // is left out and shows its transparent level unchanged.
    if (image.type == 0 && image.depth <= 8 && image.hasTransparency)
      std::fill_n(&palette[3 * (image.transparentGrey & 0xFF)], 3, static_cast<uint8_t>(bg[1] * step));
  }
  std::vector<uint8_t> pixels;
  for (const auto& row : image.rows) {
    for (uint32_t x = 0; x < image.width; ++x) {
      // Sample k of pixel x. For 16-bit samples the doubled offset lands on the high byte, as
      // libpng delivers them big-endian: with 3 channels, green of pixel 1 is at (3 + 1) * 2 = 8.
      auto sample = [&](uint32_t k, uint32_t channels) { return row[(x * channels + k) * (wide ? 2 : 1)]; };
      switch (image.type) {
        case 0:
        case 3: {
          const uint8_t* entry = &palette[3 * sample(0, 1)];
          pixels.insert(pixels.end(), entry, entry + 3);
          break;
        }
        // A transparent colour in a truecolor file has no effect here; the samples pass as they
        // are.
        case 2:
          for (uint32_t c = 0; c < 3; ++c) pixels.push_back(sample(c, 3));
          break;
        case 4: {
          // Sample 1 is the alpha and sample 0 the grey. The background byte is the high one for
          // 16-bit samples and the low one for 8-bit samples.
          const uint8_t grey = Over(wide ? bg[0] : bg[1], sample(1, 2), sample(0, 2));
          pixels.insert(pixels.end(), {grey, grey, grey});
          break;
        }
        case 6:
          for (uint32_t c = 0; c < 3; ++c) pixels.push_back(Over(bg[2 * c + (wide ? 0 : 1)], sample(3, 4), sample(c, 4)));
          break;
      }
    }
  }
  return pixels;
}
#endif

// The files the decoder refuses and why; every other file decodes.
const std::map<std::string, std::string> kRefused = {
    {"xc1n0g08.png", "colour type 1"},        {"xc9n2c08.png", "colour type 9"},
    {"xcrn0g04.png", "signature with CR LF"}, {"xd0n2c08.png", "depth 0"},
    {"xd3n2c08.png", "depth 3"},              {"xd9n2c08.png", "depth 99"},
    {"xdtn0g01.png", "no IDAT"},              {"xhdn0g08.png", "header CRC"},
    {"xlfn0g04.png", "signature with LF"},    {"xs1n0g01.png", "signature"},
    {"xs2n0g01.png", "signature"},            {"xs4n0g01.png", "signature"},
    {"xs7n0g01.png", "signature"},
};

TEST_F(Png, EveryPngSuiteFileDecodesToItsPixelsOrIsRefused) {
  const std::string suite = PngSuite();
  if (suite.empty()) GTEST_SKIP() << "no reference corpus";
#if !defined(LYV_HAVE_LIBPNG)
  GTEST_SKIP() << "libpng not found";
#else
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(suite))
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Keeps the test from passing on an empty or partly filled folder, where the loop below would
  // check little or nothing.
  ASSERT_GT(names.size(), 150u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const ChainPicture picture = DecodeHostFile(suite + "/" + name);
    // A refusal must come at recognition, before any decoding. The mapped text only explains a
    // failure.
    if (kRefused.count(name)) {
      EXPECT_FALSE(picture.recognised) << kRefused.at(name);
      continue;
    }
    ASSERT_TRUE(picture.recognised);
    ASSERT_TRUE(picture.begun);
    EXPECT_TRUE(picture.Complete());
    if (name[0] == 'x') continue;  // damaged IDAT data: any pixels, no fault
    LibpngImage reference;
    ASSERT_TRUE(ReadWithLibpng(suite + "/" + name, reference));
    EXPECT_EQ(picture.width, reference.width);
    EXPECT_EQ(picture.height, reference.height);
    EXPECT_TRUE(picture.Pixels() == ExpectedPixels(reference));
  }
#endif
}

// The non-interlaced twin of an interlaced PngSuite file.
std::string TwinOf(const std::string& name) {
  // Interlaced names have an 'i' at index 3, which becomes 'n': basi2c08.png gives basn2c08.png,
  // s03i3p01.png gives s03n3p01.png. Other names give an empty string, which the caller skips.
  std::string twin = name;
  if (name.rfind("basi", 0) == 0 || (name.size() > 3 && name[0] == 's' && name[3] == 'i')) {
    twin[3] = 'n';
    return twin;
  }
  return "";
}

TEST_F(Png, InterlacedFilesShowTheSamePixelsAsTheirTwins) {
  const std::string suite = PngSuite();
  if (suite.empty()) GTEST_SKIP() << "no reference corpus";
  int pairs = 0;
  for (const auto& entry : fs::directory_iterator(suite)) {
    const std::string name = entry.path().filename().string();
    const std::string twin = TwinOf(name);
    if (twin.empty()) continue;
    SCOPED_TRACE(name);
    // Palette images also in a palette mode (the 256-colour reduction of
    // truecolor dithers by the place of a row in its group).
    const bool palette = name.find("3p") != std::string::npos || name.find("0g") != std::string::npos;
    // The second set of options selects output mode 3, which is run for palette and grey files
    // only.
    for (const ChainOptions& options : {ChainOptions{}, ChainOptions{3}}) {
      if (options.outputMode == 3 && !palette) continue;
      const ChainPicture interlaced = DecodeHostFile(suite + "/" + name, options);
      const ChainPicture plain = DecodeHostFile(suite + "/" + twin, options);
      ASSERT_TRUE(interlaced.begun);
      EXPECT_TRUE(interlaced.Complete());
      // An interlaced file has to announce that its rows come out of order and that the decoder
      // places them itself.
      EXPECT_FALSE(interlaced.info.rowsInOrder);
      EXPECT_TRUE(interlaced.info.decoderPlacesRows);
      EXPECT_TRUE(interlaced.Pixels() == plain.Pixels());
    }
    ++pairs;
  }
  // Without a lower bound the test would also pass if TwinOf matched no file at all.
  EXPECT_GE(pairs, 30);
}

TEST_F(Png, ScaledInterlacedImageKeepsTheRowsOfItsTwin) {
  const std::string suite = PngSuite();
  if (suite.empty()) GTEST_SKIP() << "no reference corpus";
  ChainOptions half;
  // The basic suite images are 32 x 32, so this box halves them in both directions.
  half.fitWidth = half.fitHeight = 16;
  for (const char* name : {"basi2c08.png", "basi3p08.png", "basi6a16.png"}) {
    SCOPED_TRACE(name);
    const ChainPicture interlaced = DecodeHostFile(suite + "/" + name, half);
    const ChainPicture plain = DecodeHostFile(suite + "/" + TwinOf(name), half);
    EXPECT_EQ(interlaced.width, 16);
    EXPECT_EQ(interlaced.height, 16);
    EXPECT_TRUE(interlaced.Complete());
    EXPECT_TRUE(interlaced.Pixels() == plain.Pixels());
  }
}

TEST_F(Png, InterlacedRowsComeEvenRowsFirst) {
  const std::string suite = PngSuite();
  if (suite.empty()) GTEST_SKIP() << "no reference corpus";
  // Static, because the callback below captures nothing and could not otherwise reach it. It is
  // cleared since its contents would outlast a repeated run of the test.
  static std::vector<uint16_t> order;
  order.clear();
  WriteHostFile(dir / "T.PNG", ReadHostFile(suite + "/s03i3p01.png"));
  // Goes through the chain by hand so that showRows can be set after beginDecode and before
  // runDecode. The buffer is handed over as a bare pointer and has to live until EndOutput.
  std::vector<uint8_t> buffer(kInputBufferBytes);
  OutputInit(buffer.data());
  InitFormatChain();
  PngRegister();
  ASSERT_TRUE(OpenImageFile("C:\\T.PNG"));
  imageInfo.outputMode = 5;
  ASSERT_TRUE(formatChain());
  ASSERT_TRUE(decodeSteps.beginDecode());
  // The argument is the index of the last row in the group, not a count, hence the <= in the loop.
  // rowNumbers gives each row's place in the image.
  output.showRows = [](uint16_t last) {
    for (uint16_t i = 0; i <= last; ++i) order.push_back(output.rowNumbers[i]);
    return true;
  };
  decodeSteps.runDecode();
  EndOutput();
  CloseImageFile();
  // Of three rows, 0 and 2 are filled by the first six passes, while the odd row 1 belongs wholly
  // to the seventh.
  EXPECT_EQ(order, (std::vector<uint16_t>{0, 2, 1}));
}

TEST_F(Png, DirectoryTextsTellInterlacedFromPlain) {
  const std::string suite = PngSuite();
  if (suite.empty()) GTEST_SKIP() << "no reference corpus";
  // The count is followed by g for grey or c for colour, and iPNG marks the interlaced files.
  // 16-bit grey is listed as 256g, as only 8 bits of a sample are shown.
  const std::pair<const char*, const char*> cases[] = {
      {"basi0g01.png", "  2g iPNG"}, {"basn0g02.png", "  4g PiNG"}, {"basn0g04.png", " 16g PiNG"},
      {"basn0g16.png", "256g PiNG"}, {"basi3p02.png", "  4c iPNG"}, {"basn3p08.png", "256c PiNG"},
      {"basn2c16.png", "16Mc PiNG"}, {"basi6a08.png", "16Mc iPNG"}, {"basn4a16.png", "256g PiNG"},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(InformationText(ReadHostFile(suite + "/" + name)), text) << name;
  WriteHostFile(dir / "T.PNG", ReadHostFile(suite + "/basi0g08.png"));
  std::vector<uint8_t> buffer(kInputBufferBytes);
  OutputInit(buffer.data());
  InitFormatChain();
  PngRegister();
  ASSERT_TRUE(OpenImageFile("C:\\T.PNG"));
  // Recognition alone fills in what the text needs; no decode is begun.
  ASSERT_TRUE(formatChain());
  EXPECT_EQ(FileInformationText(FileInformationFromImage()), "256g iPNG   32\x02  32");
  EXPECT_EQ(imageInfo.formatCode, 9);
  CloseImageFile();
}

TEST_F(Png, FormatLabel) {
  const std::string suite = PngSuite();
  if (suite.empty()) GTEST_SKIP() << "no reference corpus";
  EXPECT_EQ(DecodeHostFile(suite + "/basn2c08.png").info.formatLabel, "16Mc PNG");
  // A 4-bit palette file could have 16 colours, so the 15 shows that the label does not follow
  // from the depth alone.
  EXPECT_EQ(DecodeHostFile(suite + "/basn3p04.png").info.formatLabel, "15c PNG");
}

// ---- Hand-made files ----

TEST_F(Png, RefusesWhatHasNoDefinedImage) {
  const std::string grey = StoredZlib(GreyRows(4, 2));
  const std::string good = Header(4, 2, 8, 0) + Chunk("IDAT", grey) + Chunk("IEND", "");
  // The unchanged file has to decode first; otherwise the refusals below could come from something
  // else in it.
  ASSERT_TRUE(Decode(good).Complete());
  std::string badCrc = good;
  // The signature takes 8 bytes, the length and type 4 each and the header data 13, so the CRC
  // starts at byte 29.
  badCrc[29] ^= 1;  // a byte of the header chunk's CRC
  std::string badLength = good;
  // The low byte of the header chunk's length, which must be 13.
  badLength[11] = 14;
  // A filter byte and four indices for a 4 x 1 image. The length is given because the literal
  // contains zero bytes.
  const std::string palette = StoredZlib(std::string("\0\0\1\2\3", 5));
  // Sizes lie just past a limit where there is one: 8192 pixels of 8 bytes make a row of 65536
  // bytes, 771 palette bytes are 257 entries, 257 alphas are one more than a palette can have, and
  // 7 background bytes are one more than three 16-bit samples. A palette of 4 bytes is no multiple
  // of 3. The last case ends after the first byte of the IDAT data.
  const std::string cases[] = {
      badCrc,
      badLength,
      Header(0, 2, 8, 0) + Chunk("IDAT", grey),
      Header(4, 2, 8, 1) + Chunk("IDAT", grey),
      Header(4, 2, 3, 0) + Chunk("IDAT", grey),
      Header(4, 2, 16, 3) + Chunk("IDAT", grey),
      Header(4, 2, 8, 0, 2) + Chunk("IDAT", grey),
      Header(8192, 2, 16, 6) + Chunk("IDAT", grey),  // a row longer than the buffer
      Header(4, 1, 8, 3) + Chunk("IDAT", palette),   // a palette image without a palette
      Header(4, 1, 8, 3) + Chunk("PLTE", std::string(4, 'p')) + Chunk("IDAT", palette),
      Header(4, 1, 8, 3) + Chunk("PLTE", std::string(771, 'p')) + Chunk("IDAT", palette),
      Header(4, 2, 8, 0) + Chunk("tRNS", "") + Chunk("IDAT", grey),
      Header(4, 2, 8, 0) + Chunk("tRNS", std::string(257, 't')) + Chunk("IDAT", grey),
      Header(4, 2, 8, 0) + Chunk("bKGD", std::string(7, 'b')) + Chunk("IDAT", grey),
      Header(4, 2, 8, 0) + Chunk("PRIV", "x") + Chunk("IDAT", grey),  // an unknown critical chunk
      Header(4, 2, 8, 0) + Chunk("IEND", ""),
      Header(4, 2, 8, 0) + Chunk("IDAT", grey).substr(0, 9),
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_FALSE(Decode(cases[i]).recognised) << i;
  std::string ancillaryBadCrc = Header(4, 2, 8, 0) + Chunk("prIv", "data") + Chunk("IDAT", grey);
  // Signature and header chunk end at 33; 8 bytes of length and type and 4 of data follow, so this
  // changes the first CRC byte. A chunk that would be skipped still has its CRC checked.
  ancillaryBadCrc[33 + 8 + 4] ^= 1;
  EXPECT_FALSE(Decode(ancillaryBadCrc).recognised);
  // A private ancillary chunk is skipped.
  EXPECT_TRUE(Decode(Header(4, 2, 8, 0) + Chunk("prIv", "data") + Chunk("IDAT", grey)).Complete());
}

TEST_F(Png, ZlibHeadersWithAnyWindowUpTo32KbAreAccepted) {
  const std::string raw = GreyRows(5, 3);
  for (uint8_t windowBits = 0; windowBits <= 8; ++windowBits) {
    const uint8_t cmf = static_cast<uint8_t>(windowBits << 4 | 8);
    // The two header bytes, read as one big-endian number, must be a multiple of 31. For 0x78,
    // 30720 % 31 is 30, which gives 1, and 0x7801 divides evenly. The outer remainder turns 31
    // into 0 when the first byte already fits.
    const uint8_t flg = static_cast<uint8_t>((31 - (cmf * 256u) % 31) % 31);
    const ChainPicture picture = Decode(Header(5, 3, 8, 0) + Chunk("IDAT", StoredZlib(raw, cmf, flg)));
    // The window is 2 to the power of 8 + windowBits bytes: 7 gives 32 KB, and 8 would give 64 KB,
    // which zlib does not define.
    EXPECT_EQ(picture.recognised, windowBits <= 7) << int(windowBits);
    if (picture.recognised) {
      // Column 4 of row 2 is 66 in GreyRows; the index is times 3 because the delivered rows have
      // three bytes per pixel.
      EXPECT_EQ(picture.rows[2][3 * 4], 4 * 16 + 2);
    }
  }
  // A preset dictionary, a wrong check value and another method are refused.
  uint8_t dictionaryFlg = 0x20;
  while ((0x78 * 256u + dictionaryFlg) % 31 != 0) ++dictionaryFlg;
  // 0x20 is the flag of a preset dictionary, and 0x7820 is 31 * 992, so that header passes the
  // check value and is refused for the flag. 0x7802 leaves a remainder of 1.
  for (const auto& [cmf, flg] : {std::pair<uint8_t, uint8_t>{0x78, dictionaryFlg}, {0x78, 0x02}, {0x77, 0x01}})
    EXPECT_FALSE(Decode(Header(5, 3, 8, 0) + Chunk("IDAT", StoredZlib(raw, cmf, flg))).recognised);
  // The header may run on into the next chunk.
  const std::string stream = StoredZlib(raw);
  // The first chunk holds only the first header byte and the second is empty, so the reader has to
  // go on past a chunk without data to find the other byte.
  const ChainPicture split =
      Decode(Header(5, 3, 8, 0) + Chunk("IDAT", stream.substr(0, 1)) + Chunk("IDAT", "") + Chunk("IDAT", stream.substr(1)));
  ASSERT_TRUE(split.Complete());
  EXPECT_EQ(split.rows[1][3 * 2], 2 * 16 + 1);
}

TEST_F(Png, TruncatedAndOverlongDataEndDecoding) {
  const std::string suite = PngSuite();
  if (suite.empty()) GTEST_SKIP() << "no reference corpus";
  for (const char* name : {"basn2c08.png", "basi2c08.png", "basn0g01.png", "oi9n2c16.png"}) {
    const std::string file = ReadHostFile(suite + "/" + name);
    // The last cut takes off the 12 bytes of IEND and 8 bytes of the chunk before it.
    for (size_t cut : {size_t{60}, file.size() / 2, file.size() - 20}) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
      const ChainPicture picture = Decode(file.substr(0, cut));
      // A file cut too early may be refused. Once it is recognised, every row has to be delivered
      // even though the data ends before them.
      if (!picture.recognised) continue;
      EXPECT_TRUE(picture.Complete());
    }
  }
  // Huge images: refused, or decoded as far as memory and data go.
  const std::string idat = Chunk("IDAT", StoredZlib(GreyRows(4, 2)));
  // The sizes press on different limits: the largest 16-bit sides, rows of 60000 bytes in an
  // interlaced image, and a width of 65536 that no longer fits in 16 bits.
  for (const std::string& huge : {Header(65535, 65535, 1, 0) + idat, Header(20000, 65535, 8, 2, 1) + idat,
                                  Header(65535, 3, 8, 0) + idat, Header(65536, 3, 1, 0) + idat}) {
    const ChainPicture picture = Decode(huge, ChainOptions{0});
    if (picture.begun) {
      EXPECT_TRUE(picture.Complete());
    }
  }
  // An IDAT that claims more bytes than the file has.
  std::string grey = Header(4, 2, 8, 0) + Chunk("IDAT", StoredZlib(GreyRows(4, 2)));
  // Byte 33 is the top byte of the IDAT length, right after the header chunk, so the chunk now
  // claims about 2 GB. The data that is there must still decode.
  grey[33] = '\x7f';
  EXPECT_TRUE(Decode(grey).Complete());
}

TEST_F(Png, PaletteTransparencyBlendsWithTheBackgroundEntry) {
  std::string palette;
  for (int i = 0; i < 8; ++i) palette += std::string{char(40 * i), char(200), char(255 - 30 * i)};
  // Entries 0 to 4 are opaque, entry 5 is fully transparent, and entries 6 and 7 have no alpha.
  // The pixels in raw are entries 5, 2 and 0, after the filter byte.
  const std::string trns("\xff\xff\xff\xff\xff\x00", 6);
  const std::string raw("\0\5\2\0", 4);
  const ChainPicture picture = Decode(Header(3, 1, 8, 3) + Chunk("PLTE", palette) + Chunk("tRNS", trns) +
                                      Chunk("bKGD", std::string(1, '\2')) + Chunk("IDAT", StoredZlib(raw)));
  ASSERT_TRUE(picture.Complete());
  const uint8_t* entry2 = &picture.info.palette[6];
  // Entry 2 itself went through the blend with alpha 255 before entry 5.
  EXPECT_EQ(entry2[0], (80 * 255) >> 8);
  // The loss of the shift counts twice for entry 5: red 80 becomes 79 in entry 2, and 79 * 255 >>
  // 8 gives 78.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(picture.info.palette[15 + c], (entry2[c] * 255) >> 8) << c;
  EXPECT_EQ(picture.info.colourCode, 8);
  EXPECT_EQ(picture.rows[0][0], picture.info.palette[15]);
}

TEST_F(Png, GreyTransparencyTakesTheBackgroundLevel) {
  // 2-bit grey: level 1 (85) is transparent, the background is level 3.
  const std::string raw("\0\x1b", 2);  // pixels 0, 1, 2, 3
  const ChainPicture picture = Decode(Header(4, 1, 2, 0) + Chunk("tRNS", std::string("\0\1", 2)) +
                                      Chunk("bKGD", std::string("\0\3", 2)) + Chunk("IDAT", StoredZlib(raw)));
  ASSERT_TRUE(picture.Complete());
  // Pixel 1 would be 85 but takes the background, 3 * 85 = 255. The others keep their own levels
  // 0, 170 and 255.
  const std::vector<uint8_t> want = {0, 0, 0, 255, 255, 255, 170, 170, 170, 255, 255, 255};
  EXPECT_EQ(picture.rows[0], want);
}

TEST_F(Png, UnknownFilterTypesLeaveTheRowUnchanged) {
  std::string raw = GreyRows(4, 3);
  // Each row takes 5 bytes, so 0, 5 and 10 are the filter bytes. Types 5 and 200 are not defined;
  // type 2 adds the row above.
  raw[0] = 5;
  raw[5] = 2;
  raw[10] = char(200);
  const ChainPicture picture = Decode(Header(4, 3, 8, 0) + Chunk("IDAT", StoredZlib(raw)));
  ASSERT_TRUE(picture.Complete());
  EXPECT_EQ(picture.rows[0][3 * 3], 48);
  // The second row adds the first, so this also shows that a row with an unknown filter serves
  // unchanged as the row above.
  EXPECT_EQ(picture.rows[1][3 * 3], 49 + 48);
  EXPECT_EQ(picture.rows[2][3 * 3], 50);
}

// ---- The temporary file of interlaced images ----

TEST_F(Png, TemporaryFileIsDeletedAndItsAbsenceEndsDecodingCleanly) {
  const std::string suite = PngSuite();
  if (suite.empty()) GTEST_SKIP() << "no reference corpus";
  testing_support::MakeHostDirectory(dir / "SCRATCH");
  const std::string file = suite + "/basi2c16.png";
  // The reference comes from the plain twin, which is decoded without a temporary file.
  const std::vector<uint8_t> want = DecodeHostFile(suite + "/basn2c16.png").Pixels();
  platform::dos::UnsetEnv("TMP");
  platform::dos::SetEnv("TEMP", "C:\\SCRATCH");
  EXPECT_TRUE(DecodeHostFile(file).Pixels() == want);
  EXPECT_FALSE(fs::exists(dir / "SCRATCH/ILPNGTMP.$$$"));
  platform::dos::UnsetEnv("TEMP");
  // With TEMP unset the folder comes from TMP, here with a closing backslash that must not spoil
  // the path.
  platform::dos::SetEnv("TMP", "C:\\SCRATCH\\");
  EXPECT_TRUE(DecodeHostFile(file).Pixels() == want);
  platform::dos::UnsetEnv("TMP");
  EXPECT_TRUE(DecodeHostFile(file).Pixels() == want);  // in C:\ itself
  EXPECT_FALSE(fs::exists(dir / "ILPNGTMP.$$$"));
  // No such directory: nothing is decoded, yet every row is delivered.
  platform::dos::SetEnv("TEMP", "C:\\MISSING");
  const ChainPicture picture = DecodeHostFile(file);
  EXPECT_TRUE(picture.begun);
  EXPECT_TRUE(picture.Complete());
  // Previews at one eighth need no file.
  EXPECT_TRUE(DecodeHostFile(file, ChainOptions{0}).Complete());
}

// ---- Previews ----

// An image of uniform blocks of block x block pixels, plain and interlaced.
bool MakeBlockImages(const testing_support::TempDir& dir, int width, int height, int block) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // A small noise picture is enlarged by repeating pixels and then cropped: for 45 x 37 in blocks
  // of 8, 6 x 5 pixels become 48 x 40. The fixed seed gives both files the same picture.
  const std::string base = "convert -size " + std::to_string(width / block + 1) + "x" + std::to_string(height / block + 1) +
                           " -seed 3 plasma: -sample " + std::to_string(100 * block) + "% -crop " + size +
                           "+0+0 +repage -define png:color-type=2 ";
  return std::system((base + "'" + dir / "P.PNG" + "'").c_str()) == 0 &&
         std::system((base + "-interlace PNG '" + dir / "I.PNG" + "'").c_str()) == 0;
}

TEST_F(Png, InterlacedPreviewsMatchTheirTwins) {
  struct Size {
    int width, height;
  };
  // Small sides leave some passes empty: the second pass starts at column 4 and the third at row
  // 4, so they have pixels only from a width or height of 5 on.
  const Size sizes[] = {{1, 1}, {3, 3}, {4, 9}, {5, 5}, {2, 17}, {9, 4}, {45, 37}, {64, 8}};
  // The block is as large as the preview's reduction, 8 for mode 0 and 4 for mode 6. All pixels of
  // a block are equal, so it does not matter which of them each decoder path takes.
  for (const auto& [mode, block] : {std::pair<uint8_t, int>{0, 8}, {6, 4}}) {
    for (const Size& s : sizes) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " size " + std::to_string(s.width) + "x" + std::to_string(s.height));
      if (!MakeBlockImages(dir, s.width, s.height, block)) GTEST_SKIP() << "ImageMagick is missing";
      const ChainPicture plain = DecodeFile("P.PNG", mode);
      const ChainPicture interlaced = DecodeFile("I.PNG", mode);
      ASSERT_TRUE(interlaced.begun);
      ASSERT_FALSE(interlaced.info.rowsInOrder);
      EXPECT_TRUE(interlaced.Complete());
      EXPECT_EQ(interlaced.width, plain.width);
      EXPECT_EQ(interlaced.height, plain.height);
      // The group's second preview row is dithered as an odd row, which at
      // one quarter an interlaced image's row of the group need not be.
      const std::vector<uint8_t> a = interlaced.Pixels(), b = plain.Pixels();
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i) EXPECT_LE(std::abs(a[i] - b[i]), mode == 0 ? 0 : 1) << i;
    }
  }
}

TEST_F(Png, EveryPassLayoutDecodesInEveryMode) {
  // Widths and heights of 5 and 9 bring in a new pass or a second step of the first one, and
  // height 2 is the first with a row for the seventh pass. Blocks of one pixel let a misplaced
  // pixel show.
  for (int width = 1; width <= 10; ++width) {
    for (int height : {1, 2, 5, 9}) {
      if (!MakeBlockImages(dir, width, height, 1)) GTEST_SKIP() << "ImageMagick is missing";
      const ChainPicture plain = DecodeFile("P.PNG");
      EXPECT_TRUE(DecodeFile("I.PNG").Pixels() == plain.Pixels()) << width << "x" << height;
      // Only the delivery is checked here: previews of one-pixel blocks may rest on different
      // pixels, and mode 3 dithers by the row's place in its group.
      for (uint8_t mode : {0, 6, 3})
        EXPECT_TRUE(DecodeFile("I.PNG", mode).Complete()) << width << "x" << height;
    }
  }
}

// ---- Filters ----

TEST(PngFilters, VectorPathsGiveTheScalarBytes) {
  std::srand(11);
  // The distance is the number of bytes per pixel, up to 8 for four 16-bit channels. Type 5 covers
  // the undefined filters as well.
  for (uint32_t distance = 1; distance <= 8; ++distance) {
    for (uint8_t type = 0; type <= 5; ++type) {
      for (uint32_t pixels : {1u, 2u, 5u, 17u, 333u}) {
        const uint32_t count = pixels * distance;
        // Eight zero bytes stand before each output row, enough for the largest distance: the
        // filters read the left neighbours of the first pixel there, and PNG counts them as 0.
        std::vector<uint8_t> source(count), previous(count + 8, 0), fast(count + 8, 0), slow(count + 8, 0);
        for (auto& b : source) b = static_cast<uint8_t>(std::rand());
        for (uint32_t i = 8; i < count + 8; ++i) previous[i] = static_cast<uint8_t>(std::rand());
        UnfilterRowScalar(type, source.data(), slow.data() + 8, previous.data() + 8, count, distance);
        UnfilterRow(type, source.data(), fast.data() + 8, previous.data() + 8, count, distance);
        EXPECT_EQ(fast, slow) << int(type) << " " << distance << " " << pixels;
        // Cleared so that bytes left by the call above cannot hide something the next one fails to
        // write.
        std::fill(fast.begin(), fast.end(), 0);
        UnfilterRowSse2(type, source.data(), fast.data() + 8, previous.data() + 8, count, distance);
        EXPECT_EQ(fast, slow) << int(type) << " " << distance << " " << pixels;
        // In place, as for rows gathered across the inflater's pieces.
        std::vector<uint8_t> inPlace(8, 0);
        // Source and target are the same bytes here, so a filter must read each source byte before
        // it overwrites it.
        inPlace.insert(inPlace.end(), source.begin(), source.end());
        UnfilterRow(type, inPlace.data() + 8, inPlace.data() + 8, previous.data() + 8, count, distance);
        EXPECT_EQ(inPlace, slow) << int(type) << " " << distance << " " << pixels;
      }
    }
  }
}

TEST(PngRows, RgbRowsBecomeBlueFirstAtEveryWidth) {
  std::srand(5);
  for (uint32_t pixels = 1; pixels <= 40; ++pixels) {
    // The 16 extra bytes hold a marker, so a vector store that runs over the end of the row shows
    // up and stays inside the buffer.
    std::vector<uint8_t> row(3 * pixels), want(3 * pixels), got(3 * pixels + 16, 0xEE);
    for (auto& b : row) b = static_cast<uint8_t>(std::rand());
    for (uint32_t i = 0; i < pixels; ++i)
      for (int c = 0; c < 3; ++c) want[3 * i + c] = row[3 * i + 2 - c];
    const uint8_t background[6] = {};
    ConvertPngRow(PngPixelFormat{2, 8, background}, row.data(), got.data(), pixels);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << pixels;
    EXPECT_EQ(got[3 * pixels], 0xEE) << pixels;  // nothing written past the row
  }
}

}  // namespace
}  // namespace viewer
