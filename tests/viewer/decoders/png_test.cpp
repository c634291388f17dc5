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

#include "platform/checksum.h"
#include "platform/dos/environment.h"
#include "support/chain_decode.h"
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

std::string PngSuite() {
  const std::string corpus = testing_support::CorpusDir();
  return corpus.empty() ? "" : corpus + "/pngsuite";
}

// ---- Building small PNG files by hand ----

void Put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  Put32(chunk, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  chunk += body;
  Put32(chunk, platform::Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  return chunk;
}

std::string Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t type, uint8_t interlace = 0) {
  std::string data;
  Put32(data, width);
  Put32(data, height);
  data += static_cast<char>(depth);
  data += static_cast<char>(type);
  data += std::string(2, '\0');
  data += static_cast<char>(interlace);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", data);
}

// A zlib stream of stored blocks (no compression) with the given header.
std::string StoredZlib(const std::string& raw, uint8_t cmf = 0x78, uint8_t flg = 0x01) {
  std::string out;
  out += static_cast<char>(cmf);
  out += static_cast<char>(flg);
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out += raw.substr(at, n);
    at += n;
  } while (at < raw.size());
  Put32(out, platform::Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
  return out;
}

// An 8-bit grey image of width x height with filter type 0 rows.
std::string GreyRows(uint32_t width, uint32_t height) {
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw += '\0';
    for (uint32_t x = 0; x < width; ++x) raw += static_cast<char>(x * 16 + y);
  }
  return raw;
}

class Png : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  ChainPicture Decode(const std::string& contents, ChainOptions options = {}) {
    WriteHostFile(dir / "T.PNG", contents);
    options.registerDecoders = PngRegister;
    return DecodeThroughChain("C:\\T.PNG", options);
  }
  ChainPicture DecodeFile(const std::string& hostPath, ChainOptions options = {}) {
    return Decode(ReadHostFile(hostPath), options);
  }
  // The directory's format text of a probed file.
  std::string InformationText(const std::string& contents) {
    WriteHostFile(dir / "T.PNG", contents);
    std::vector<uint8_t> buffer(kInputBufferBytes);
    OutputInit(buffer.data());
    InitFormatChain();
    PngRegister();
    std::string text = "refused";
    if (OpenImageFile("C:\\T.PNG") && formatChain()) text = FormatInformationText(FileInformationFromImage());
    CloseImageFile();
    return text;
  }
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
  std::vector<uint8_t> transparency;
  uint16_t transparentGrey = 0;
  bool hasTransparency = false;
  uint8_t background[6] = {};
};

bool ReadWithLibpng(const std::string& path, LibpngImage& image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(read);
  bool ok = false;
  if (setjmp(png_jmpbuf(read)) == 0) {
    png_init_io(read, file);
    png_read_info(read, info);
    image.width = png_get_image_width(read, info);
    image.height = png_get_image_height(read, info);
    image.type = png_get_color_type(read, info);
    image.depth = png_get_bit_depth(read, info);
    if (image.depth < 8) png_set_packing(read);
    png_set_interlace_handling(read);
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

uint8_t Over(uint32_t background, uint32_t alpha, uint32_t value) {
  return static_cast<uint8_t>((background * (255 - alpha) + alpha * value) >> 8);
}

// The picture the decoder shows, red first: high bytes of 16-bit samples,
// grey levels spread over 0..255, the transparent grey or palette entries
// replaced by or blended with the background, alpha blended over it.
std::vector<uint8_t> ExpectedPixels(const LibpngImage& image) {
  const bool wide = image.depth == 16;
  const uint8_t* bg = image.background;
  std::vector<uint8_t> palette(768, 0);
  if (image.type == 3) {
    std::copy(image.palette.begin(), image.palette.end(), palette.begin());
    for (size_t i = 0; i < image.transparency.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        const uint32_t a = image.transparency[i];
        palette[3 * i + c] = static_cast<uint8_t>((palette[3 * i + c] * a + palette[3 * bg[0] + c] * (255 - a)) >> 8);
      }
  } else {
    const uint32_t count = image.depth <= 8 ? 1u << image.depth : 256;
    const uint32_t step = image.depth < 8 ? 255 / (count - 1) : 1;
    for (uint32_t i = 0; i < count; ++i) std::fill_n(&palette[3 * i], 3, static_cast<uint8_t>(i * step));
    if (image.type == 0 && image.depth <= 8 && image.hasTransparency)
      std::fill_n(&palette[3 * (image.transparentGrey & 0xFF)], 3, static_cast<uint8_t>(bg[1] * step));
  }
  std::vector<uint8_t> pixels;
  for (const auto& row : image.rows) {
    for (uint32_t x = 0; x < image.width; ++x) {
      auto sample = [&](uint32_t k, uint32_t channels) { return row[(x * channels + k) * (wide ? 2 : 1)]; };
      switch (image.type) {
        case 0:
        case 3: {
          const uint8_t* entry = &palette[3 * sample(0, 1)];
          pixels.insert(pixels.end(), entry, entry + 3);
          break;
        }
        case 2:
          for (uint32_t c = 0; c < 3; ++c) pixels.push_back(sample(c, 3));
          break;
        case 4: {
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
  ASSERT_GT(names.size(), 150u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const ChainPicture picture = DecodeFile(suite + "/" + name);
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

}  // namespace
}  // namespace viewer
