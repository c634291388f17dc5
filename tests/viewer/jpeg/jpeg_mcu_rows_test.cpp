// The MCU-row stage end to end: whole decodes in every output class and
// sampling, against libjpeg's fast transform with replicated chroma, and the
// classes against each other (every packer from the truecolor and luminance
// results of the same file); the previews; row geometry; memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/conventional_memory.h"
#include "platform/memory/large_blocks.h"
#include "support/test_support.h"
#include "support/wide_photos.h"
#include "viewer/jpeg/jpeg_colour.h"
#include "viewer/jpeg/jpeg_idct.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/dither_tables.h"
#include "viewer/startup/run_state.h"

#ifdef LYV_HAVE_LIBJPEG
#include "support/libjpeg_fast.h"
#endif

namespace viewer {
namespace {

// The exact products at the ends are 1.402 x -128 = -179.456 and 1.772 x 127 = 225.044. At 253 and
// 3 the product is 221.5 and -221.5, and both ties round towards plus infinity, to 222 and -221.
TEST(JpegColourTables, RoundedProductsOfTheChroma) {
  const JpegColourTables& t = JpegColours();
  EXPECT_EQ(t.crToR[0], -179);
  EXPECT_EQ(t.cbToB[255], 225);
  EXPECT_EQ(t.cbToB[253], 222);  // 221.5 exactly: the tie goes up
  EXPECT_EQ(t.cbToB[3], -221);
  const struct {
    const std::array<int16_t, 256>* table;
    double factor;
  } tables[] = {{&t.crToR, 1.402}, {&t.cbToG, 0.34414}, {&t.crToG, 0.71414}, {&t.cbToB, 1.772}};
  for (const auto& each : tables) {
    EXPECT_EQ((*each.table)[128], 0);
    // The two green factors are positive in the tables, so the sign of the green terms is not part
    // of them. The added 1e-9 allows for floating-point error at the exact ties.
    for (int c = 0; c < 256; ++c) EXPECT_LE(std::abs((*each.table)[c] - each.factor * (c - 128)), 0.5 + 1e-9) << c;
  }
}

// The settings a decode hands to the decoder before it is prepared. The map is read for class 11
// in these tests, and the sentinel is the byte that fills the rows before each call, so that
// unwritten bytes can be told.
struct Options {
  uint16_t outputClass = 5;
  bool blueFirst = true, dither = false, sixteen = false;
  const uint8_t* map = nullptr;
  uint8_t sentinel = 0xA5;
  uint32_t inputBytes = kInputBufferBytes;
};

// Copies of what the decoder held, so that they stay valid after JpegFinish and JpegClose have
// released the rows. Row checks its index and throws past the last delivered row.
struct Decoded {
  uint16_t error = 0;
  uint16_t width = 0, height = 0, blocksPerRow = 0, rowsPerMcuRow = 0;
  uint8_t sampling = 0;
  uint32_t rowBytes = 0;
  std::vector<std::vector<uint8_t>> rows;  // every delivered row, whole buffer
  const uint8_t* Row(uint32_t y) const { return rows.at(y).data(); }
};

// dir has to be declared before pc, because members are built in that order and the drive C of pc
// is given the path of dir.
class JpegMcuRows : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};

  // Decodes the host file through the decoder's own steps, as the viewer's
  // fast path does, keeping every row of every MCU row.
  Decoded Decode(const std::string& hostPath, const Options& o) {
    Decoded d;
    testing_support::WriteHostFile(dir / "T.JPG", testing_support::ReadHostFile(hostPath));
    auto* input = static_cast<uint8_t*>(platform::dos::AllocateBytes(kInputBufferBytes));
    EXPECT_NE(input, nullptr);
    JpegInit(input, o.inputBytes);
    JpegOpen("C:\\T.JPG");
    JpegReadHeaders();
    // The scan is started after good headers, and the first error of the two stages is the one
    // recorded.
    if (jpeg.jpegError == kJpegOk) JpegStartScan();
    d.error = jpeg.jpegError;
    if (d.error == kJpegOk) {
      // The output settings go in between starting the scan and JpegPrepare, which sets up the
      // rows and the row routine for them.
      jpeg.jpegOutput = o.outputClass;
      jpeg.byteOrderBgr = o.blueFirst;
      jpeg.hicolorDither = o.dither;
      jpeg.hicolor16 = o.sixteen;
      jpeg.hqMap = o.map;
      JpegPrepare();
      d.error = jpeg.jpegError;
      d.width = jpeg.jpegWidth, d.height = jpeg.jpegHeight, d.sampling = jpeg.jpegSampling;
      d.blocksPerRow = jpeg.blocksPerRow, d.rowsPerMcuRow = jpeg.rowsPerMcuRow;
      d.rowBytes = JpegRowBytes();
      // A preview yields fewer rows than an MCU row has lines: one per 8 lines in class 0 and one
      // per 4 in class 6. With 16-line MCU rows that is 2 and 4.
      const uint32_t perCall = o.outputClass == 0 ? d.rowsPerMcuRow / 8
                               : o.outputClass == 6 ? d.rowsPerMcuRow / 4
                                                    : d.rowsPerMcuRow;
      // Rounded up, so the last partial MCU row is decoded too: 149 lines in MCU rows of 16 take
      // 10 calls and give 160 rows.
      const uint32_t calls = (d.height + d.rowsPerMcuRow - 1) / d.rowsPerMcuRow;
      for (uint32_t call = 0; d.error == kJpegOk && call < calls; ++call) {
        // The same row buffers serve each call. They are refilled before each one, or bytes left
        // from the previous MCU row would pass for written ones.
        for (uint32_t k = 0; k < d.rowsPerMcuRow; ++k) std::memset(jpeg.jpegRows[k], o.sentinel, d.rowBytes);
        mcuRowRoutine();
        for (uint32_t k = 0; k < perCall; ++k) d.rows.emplace_back(jpeg.jpegRows[k], jpeg.jpegRows[k] + d.rowBytes);
      }
      JpegFinish();
    }
    JpegClose();
    // The input buffer belongs to the test, not to the decoder, and is given back once the stream
    // that reads into it is closed.
    platform::dos::FreeBytes(input);
    return d;
  }

  std::string Cjpeg(const std::string& source, const std::string& options, const std::string& name) {
    const std::string target = dir / name;
    const std::string command = "cjpeg " + options + " -outfile '" + target + "' '" + source + "' 2>/dev/null";
    // An empty name means that cjpeg is missing or failed. Callers skip the test then instead of
    // failing it.
    return std::system(command.c_str()) == 0 ? target : "";
  }
};

// Pixels the class writes: bytes per pixel and pixels per row.
uint32_t BytesPerPixel(uint16_t outputClass) { return outputClass == 4 ? 2 : outputClass == 5 ? 3 : 1; }

#ifdef LYV_HAVE_LIBJPEG

// libjpeg's fast integer transform with replicated chroma, as RGB or grey.
struct Reference {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;
};
Reference LibjpegDecode(const std::string& path, bool grey, int scaleDenominator = 1) {
  Reference ref;
  FILE* file = std::fopen(path.c_str(), "rb");
  // An empty reference has width 0, so a file that cannot be opened fails the caller's comparison
  // of the widths.
  if (!file) return ref;
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  testing_support::StartFastLibjpegDecode(info, error, file, grey ? JCS_GRAYSCALE : JCS_RGB, scaleDenominator);
  ref.width = static_cast<int>(info.output_width), ref.height = static_cast<int>(info.output_height);
  ref.components = info.output_components;
  // The output size is known once decompression has started, as it depends on the scale and the
  // colour space, so the pixels are allocated after that.
  ref.pixels.resize(static_cast<size_t>(ref.width) * ref.height * ref.components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &ref.pixels[static_cast<size_t>(info.output_scanline) * ref.width * ref.components];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return ref;
}

// Writes a JPEG from planar-free interleaved samples (YCbCr or grey) with the
// luminance sampling h x v.
void Encode(const std::string& path, int width, int height, int components, int h, int v, int quality,
            const std::vector<uint8_t>& samples) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width), info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  // Input and stored colour space are the same, so the samples reach the transform as given,
  // without an RGB conversion that would disturb exact values.
  info.in_color_space = components == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, components == 3 ? JCS_YCbCr : JCS_GRAYSCALE);
  jpeg_set_quality(&info, quality, TRUE);
  // The sampling factors are set after jpeg_set_defaults and jpeg_set_colorspace, since both put
  // their own values there. The chroma components stay at 1 x 1, so h x v is the subsampling.
  info.comp_info[0].h_samp_factor = h, info.comp_info[0].v_samp_factor = v;
  for (int c = 1; c < components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The library takes rows through a non-const pointer although it reads them, hence the cast.
    auto* row = const_cast<JSAMPROW>(&samples[static_cast<size_t>(info.next_scanline) * width * components]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

double Psnr(const Decoded& ours, const Reference& ref, bool blueFirst) {
  double sum = 0;
  size_t count = 0;
  // The loops run over the reference size. Our rows are padded to whole MCUs, and the padding has
  // no counterpart to compare with.
  for (int y = 0; y < ref.height; ++y) {
    for (int x = 0; x < ref.width; ++x) {
      for (int c = 0; c < ref.components; ++c) {
        // For blue-first rows the component order is turned round: red, c = 0, lies at byte 2 of
        // the pixel.
        const int mine = ref.components == 1 ? ours.Row(y)[x] : ours.Row(y)[3 * x + (blueFirst ? 2 - c : c)];
        const int theirs = ref.pixels[(static_cast<size_t>(y) * ref.width + x) * ref.components + c];
        sum += (mine - theirs) * (mine - theirs);
        ++count;
      }
    }
  }
  const double mse = sum / static_cast<double>(count);
  // Equal images have no error to divide by, so 99 stands for a perfect match. The 40 dB asked for
  // by the test correspond to a mean squared error of about 6.5.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(JpegMcuRows, TruecolorAndGreyAgreeWithLibjpeg) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string ppm = corpus + "/libjpeg-turbo/testorig.ppm";
  // Odd sizes (ImageMagick crops of the corpus image) in every sampling,
  // restart intervals, and the corpus files themselves.
  const std::string odd = dir / "odd.ppm", narrow = dir / "narrow.ppm";
  if (std::system(("convert '" + ppm + "' -crop 101x77+13+9 +repage '" + odd + "' 2>/dev/null").c_str()) != 0 ||
      std::system(("convert '" + ppm + "' -crop 17x33+40+40 +repage '" + narrow + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "ImageMagick is missing";
  struct Case {
    std::string path;
    std::string label;
  };
  std::vector<Case> cases = {{corpus + "/libjpeg-turbo/testorig.jpg", "testorig.jpg"},
                             {corpus + "/libjpeg-turbo/testimgint.jpg", "testimgint.jpg"}};
  int made = 0;
  // Each of the three sources is encoded in six ways. Widths of 101 and 17 and heights of 77 and
  // 33 are multiples of neither 8 nor 16, so partial MCUs occur in each sampling. A restart of 1
  // means one MCU row, 3B means three MCUs.
  for (const std::string& source : {ppm, odd, narrow}) {
    for (const char* options : {"-quality 90 -sample 2x2", "-quality 90 -sample 2x1", "-quality 90 -sample 1x1",
                                "-quality 90 -grayscale", "-quality 90 -sample 2x2 -restart 1",
                                "-quality 90 -sample 2x1 -restart 3B"}) {
      const std::string path = Cjpeg(source, options, "v" + std::to_string(made++) + ".jpg");
      if (path.empty()) GTEST_SKIP() << "cjpeg is missing";
      cases.push_back({path, source.substr(source.rfind('/') + 1) + " " + options});
    }
  }
  for (const Case& c : cases) {
    for (bool blueFirst : {true, false}) {
      const Decoded ours = Decode(c.path, Options{.outputClass = 5, .blueFirst = blueFirst});
      ASSERT_EQ(ours.error, kJpegOk) << c.label;
      // A sampling value of 0 marks a grey image. Class 5 writes nothing for it, so the comparison
      // with libjpeg uses a second decode in class 2.
      const bool grey = ours.sampling == 0;
      if (grey) {
        // Colour classes have no routine for a grey image: rows untouched.
        for (const auto& row : ours.rows) ASSERT_EQ(row, std::vector<uint8_t>(row.size(), 0xA5)) << c.label;
      }
      const Decoded used = grey ? Decode(c.path, Options{.outputClass = 2}) : ours;
      const Reference ref = LibjpegDecode(c.path, grey);
      ASSERT_EQ(ref.width, used.width) << c.label;
      // At least as many, because whole MCU rows are delivered: 77 lines give 80 rows.
      ASSERT_GE(used.rows.size(), static_cast<size_t>(ref.height)) << c.label;
      EXPECT_GE(Psnr(used, ref, blueFirst), 40.0) << c.label << (blueFirst ? " BGR" : " RGB");
    }
  }
}

// Every packer from the truecolor (and luminance) decode of the same file,
// for every colour sampling: the formulas of each class, and that every pixel
// of a row is written.
TEST_F(JpegMcuRows, EveryClassFromTheSameSamples) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const DitherTables& d = Dither();
  std::vector<uint8_t> map(32768);
  // An arbitrary but repeatable scattering of the 32768 five-bit colour indices over byte values.
  // Neighbouring indices get unlike entries, so an index that is slightly off is likely to show.
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  for (const char* sampling : {"2x1", "2x2", "1x1"}) {
    const std::string path =
        Cjpeg(corpus + "/libjpeg-turbo/testorig.ppm", std::string("-quality 75 -sample ") + sampling, "s.jpg");
    if (path.empty()) GTEST_SKIP() << "cjpeg is missing";
    // The truecolor and luminance decodes serve as the source for the rest. They need no exact
    // outside reference here, as each class must agree with them through its formula.
    const Decoded rgb = Decode(path, Options{.outputClass = 5, .blueFirst = false});
    const Decoded luma = Decode(path, Options{.outputClass = 2});
    ASSERT_EQ(rgb.error, kJpegOk);
    // The comparison covers the whole padded row up to the MCU boundary, not just the image width.
    const uint32_t pixels = rgb.blocksPerRow * 8u;
    struct ClassCase {
      Options options;
      const char* label;
    };
    const ClassCase classes[] = {
        {{.outputClass = 1}, "1"},
        {{.outputClass = 2, .sentinel = 0x5A}, "2"},
        {{.outputClass = 3}, "3"},
        {{.outputClass = 4}, "4 15-bit"},
        {{.outputClass = 4, .sixteen = true}, "4 16-bit"},
        {{.outputClass = 4, .dither = true}, "4 15-bit dithered"},
        {{.outputClass = 4, .dither = true, .sixteen = true}, "4 16-bit dithered"},
        {{.outputClass = 5, .blueFirst = true}, "5 BGR"},
        {{.outputClass = 11, .map = map.data()}, "11"},
    };
    for (const ClassCase& k : classes) {
      const Decoded got = Decode(path, k.options);
      ASSERT_EQ(got.rows.size(), rgb.rows.size()) << k.label;
      // Each row has one spare byte after its last pixel.
      EXPECT_EQ(got.rowBytes, BytesPerPixel(k.options.outputClass) * pixels + 1) << k.label;
      for (uint32_t y = 0; y < got.rows.size(); ++y) {
        for (uint32_t x = 0; x < pixels; ++x) {
          const uint32_t r = rgb.Row(y)[3 * x], g = rgb.Row(y)[3 * x + 1], b = rgb.Row(y)[3 * x + 2];
          // The place in the 2 x 2 dither cell: 0 and 1 on even rows, 2 and 3 on odd ones, with
          // the odd column adding 1.
          const uint32_t Y = luma.Row(y)[x], t = 2 * (y & 1) + (x & 1);
          const uint8_t* p = got.Row(y);
          uint32_t want = 0, have = 0;
          switch (k.options.outputClass) {
            case 1: want = d.grey4[t][Y], have = p[x]; break;
            case 2: want = Y, have = p[x]; break;
            // Three bits of red, three of green and two of blue in one byte: red from bit 5, green
            // from bit 2, blue from bit 0.
            case 3: want = d.red3[t][r] * 32u + d.green3[t][g] * 4u + d.blue2[t][b], have = p[x]; break;
            case 4:
              have = p[2 * x] | p[2 * x + 1] << 8;
              // Dithered green has five bits in both formats. In the 16-bit one it is multiplied
              // by 64 and so fills the upper five of green's six bits, with the lowest left zero.
              // Without dithering the 16-bit format takes six bits of green, g / 4.
              if (k.options.dither)
                want = k.options.sixteen ? d.red5[t][r] * 2048u + d.green5[t][g] * 64u + d.blue5[t][b]
                                         : d.red5[t][r] * 1024u + d.green5[t][g] * 32u + d.blue5[t][b];
              else
                want = k.options.sixteen ? (r / 8) * 2048 + (g / 4) * 32 + b / 8 : (r / 8) * 1024 + (g / 8) * 32 + b / 8;
              break;
            // Written blue first, the pixel read as a little-endian number has blue in its lowest
            // byte.
            case 5: want = b | g << 8 | r << 16, have = p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16; break;
            case 11: want = map[(r / 8) * 1024 + (g / 8) * 32 + b / 8], have = p[x]; break;
          }
          ASSERT_EQ(have, want) << sampling << " class " << k.label << " at " << x << "," << y;
        }
      }
    }
  }
}

// Flat grey and flat colour-free images (Cb = Cr = 128): R = G = B = Y in
// every colour class, the dither examples of class 1.
TEST_F(JpegMcuRows, NeutralChromaAndFlatGrey) {
  const int width = 40, height = 24;
  std::vector<uint8_t> ramp(width * height * 3);
  for (int i = 0; i < width * height; ++i) {
    ramp[3 * i] = static_cast<uint8_t>((i % width) * 6 + (i / width));
    // Chroma of 128 is the neutral value: all four chroma tables are 0 there, so each colour
    // component must come out as the luminance itself.
    ramp[3 * i + 1] = ramp[3 * i + 2] = 128;
  }
  for (int h : {1, 2}) {
    for (int v : {1, 2}) {
      if (h == 1 && v == 2) continue;
      const std::string path = dir / "neutral.jpg";
      Encode(path, width, height, 3, h, v, 95, ramp);
      const Decoded luma = Decode(path, Options{.outputClass = 2});
      const Decoded bgr = Decode(path, Options{.outputClass = 5});
      const Decoded hi = Decode(path, Options{.outputClass = 4, .sixteen = true});
      ASSERT_EQ(luma.rows.size(), bgr.rows.size());
      for (uint32_t y = 0; y < luma.rows.size(); ++y) {
        for (uint32_t x = 0; x < luma.blocksPerRow * 8u; ++x) {
          const uint8_t Y = luma.Row(y)[x];
          ASSERT_EQ(bgr.Row(y)[3 * x], Y);
          ASSERT_EQ(bgr.Row(y)[3 * x + 1], Y);
          ASSERT_EQ(bgr.Row(y)[3 * x + 2], Y);
          // The luminance repeated in 5-6-5 form; 127 gives 15 for red, 31 for green and 15 for
          // blue.
          ASSERT_EQ(hi.Row(y)[2 * x] | hi.Row(y)[2 * x + 1] << 8, (Y >> 3) << 11 | (Y >> 2) << 5 | Y >> 3);
        }
      }
    }
  }
  // A flat 127 (116) at quality 100 decodes to exactly that value.
  struct Flat {
    uint8_t value;
    uint8_t evenEven, evenOdd, oddEven, oddOdd;
  };
  // The four expected values belong to the four places of the 2 x 2 dither cell. 116 lies lower
  // between levels 7 and 8 than 127, so it is raised to 8 in one place of four where 127 is raised
  // in three.
  for (const Flat& f : {Flat{127, 8, 7, 8, 8}, Flat{116, 8, 7, 7, 7}}) {
    const std::string path = dir / "flat.jpg";
    Encode(path, 16, 16, 1, 1, 1, 100, std::vector<uint8_t>(256, f.value));
    const Decoded grey256 = Decode(path, Options{.outputClass = 2});
    const Decoded grey16 = Decode(path, Options{.outputClass = 1});
    ASSERT_EQ(grey16.rows.size(), 16u);
    for (uint32_t y = 0; y < 16; ++y) {
      for (uint32_t x = 0; x < 16; ++x) {
        ASSERT_EQ(grey256.Row(y)[x], f.value);
        const uint8_t want = y % 2 ? (x % 2 ? f.oddOdd : f.oddEven) : (x % 2 ? f.evenOdd : f.evenEven);
        ASSERT_EQ(grey16.Row(y)[x], want) << int{f.value} << " at " << x << "," << y;
      }
    }
    // The eighth-size preview: one pixel per block, the row parity
    // alternating from one MCU row to the next, starting even.
    const Decoded eighth = Decode(path, Options{.outputClass = 0});
    // Sixteen lines of a grey image are two MCU rows, and each gives one preview row. The second
    // row has to use the odd half of the dither cell although it is the first row of its own call.
    ASSERT_EQ(eighth.rows.size(), 2u);
    EXPECT_EQ(eighth.Row(0)[0], f.evenEven);
    EXPECT_EQ(eighth.Row(0)[1], f.evenOdd);
    EXPECT_EQ(eighth.Row(1)[0], f.oddEven);
    EXPECT_EQ(eighth.Row(1)[1], f.oddOdd);
  }
}

// Previews: class 6 shows samples (0,0), (0,3), (3,0), (3,3) of each block
// of the full decode; class 0 the DC value of blocks that are flat.
TEST_F(JpegMcuRows, PreviewsFromTheFullDecode) {
  const int width = 64, height = 48;
  std::vector<uint8_t> blocky(width * height * 3), detailed(width * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &blocky[3 * (y * width + x)];
      // Luminance is constant over 8 x 8 pixels and chroma over 16 x 16, so blocks stay flat after
      // chroma subsampling too. The values lie between 20 and 219, clear of the clamping at both
      // ends.
      p[0] = static_cast<uint8_t>(((x / 8) * 37 + (y / 8) * 91) % 200 + 20);
      p[1] = static_cast<uint8_t>(100 + (x / 16) * 10), p[2] = static_cast<uint8_t>(150 - (y / 16) * 10);
      uint8_t* q = &detailed[3 * (y * width + x)];
      // The second picture changes from pixel to pixel, so taking the wrong sample of a block for
      // the quarter preview would show.
      q[0] = static_cast<uint8_t>((x * x + 3 * y * y + x * y) % 256);
      q[1] = static_cast<uint8_t>(x * 4), q[2] = static_cast<uint8_t>(y * 5);
    }
  }
  const DitherGroup& grey = Dither().grey4;
  for (int components : {1, 3}) {
    for (int h : {1, 2}) {
      for (int v : {1, 2}) {
        // The sampling 1 x 2 is left out, and a grey image is encoded with 1 x 1 alone.
        if ((h == 1 && v == 2) || (components == 1 && (h != 1 || v != 1))) continue;
        std::vector<uint8_t> greyBlocky, greyDetailed;
        for (size_t i = 0; i < blocky.size(); i += 3) greyBlocky.push_back(blocky[i]), greyDetailed.push_back(detailed[i]);
        const std::string label = std::to_string(components) + " components " + std::to_string(h) + "x" + std::to_string(v);
        const std::string flat = dir / "blocky.jpg", busy = dir / "busy.jpg";
        Encode(flat, width, height, components, h, v, 100, components == 3 ? blocky : greyBlocky);
        Encode(busy, width, height, components, h, v, 85, components == 3 ? detailed : greyDetailed);

        const Decoded full = Decode(busy, Options{.outputClass = 2});
        const Decoded quarter = Decode(busy, Options{.outputClass = 6});
        ASSERT_EQ(quarter.rows.size(), full.rows.size() / 4) << label;
        for (uint32_t y = 0; y < quarter.rows.size(); ++y)
          for (uint32_t x = 0; x < full.blocksPerRow * 2u; ++x) {
            const uint8_t sample = full.Row((y / 2) * 8 + (y % 2) * 3)[(x / 2) * 8 + (x % 2) * 3];
            ASSERT_EQ(quarter.Row(y)[x], grey[2 * (y % 2) + x % 2][sample]) << label << " at " << x << "," << y;
          }

        const Decoded flatFull = Decode(flat, Options{.outputClass = 2});
        // In a flat block each pixel equals what the DC alone gives, so the pixel at (4,4) of the
        // full decode can stand for it.
        const Decoded eighth = Decode(flat, Options{.outputClass = 0});
        ASSERT_EQ(eighth.rows.size(), flatFull.rows.size() / 8) << label;
        for (uint32_t y = 0; y < eighth.rows.size(); ++y)
          for (uint32_t x = 0; x < flatFull.blocksPerRow; ++x)
            ASSERT_EQ(eighth.Row(y)[x], grey[2 * (y % 2) + x % 2][flatFull.Row(8 * y + 4)[8 * x + 4]])
                << label << " at " << x << "," << y;
      }
    }
  }
}

// Every class of a frame wider than 4000 pixels gives on its left 4000
// columns the bytes of the same class on the frame cropped there (jpegtran
// keeps the coefficients, the crop ends on an MCU boundary), and writes
// every pixel of its whole rows: the chunks, the packers' tails and the
// previews know nothing of the width.
TEST_F(JpegMcuRows, EveryClassOfAWideFrameMatchesItsLeftPart) {
  std::vector<uint8_t> map(32768);
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  // The flag marks the classes that need a colour image; those are skipped for the greyscale
  // files.
  const struct {
    Options options;
    bool colour;
  } classes[] = {
      {{.outputClass = 0}, false},
      {{.outputClass = 1}, false},
      {{.outputClass = 2}, false},
      {{.outputClass = 3}, true},
      {{.outputClass = 4}, true},
      {{.outputClass = 4, .dither = true, .sixteen = true}, true},
      {{.outputClass = 5}, true},
      {{.outputClass = 5, .blueFirst = false}, true},
      {{.outputClass = 6}, false},
      {{.outputClass = 11, .map = map.data()}, true},
  };
  // The larger width takes class 5 rows past what 16 bits can count: with 8-pixel MCUs the row has
  // 21848 pixels, and 3 x 21848 + 1 = 65545 bytes.
  for (const int width : {6000, 21842}) {
    const std::string photo = dir / "photo.ppm";
    if (!testing_support::MakePhoto(photo, width, 40)) GTEST_SKIP() << "needs ImageMagick and netpbm";
    for (const char* sampling : {"-sample 2x2", "-sample 2x1", "-sample 1x1", "-grayscale"}) {
      const std::string wide = dir / "wide.jpg", left = dir / "left.jpg";
      // The cropped width of 4000 is 250 MCUs of 16 pixels or 500 of 8, so the crop cuts through
      // no MCU in either sampling and no chroma sample is shared across the edge.
      if (!testing_support::Cjpeg(photo, sampling, wide) ||
          !testing_support::RunTool("jpegtran -crop 4000x40+0+0 -outfile '" + left + "' '" + wide + "'"))
        GTEST_SKIP() << "needs cjpeg and jpegtran";
      for (const auto& k : classes) {
        if (k.colour && std::string(sampling) == "-grayscale") continue;
        const std::string label = std::to_string(width) + " " + sampling + " class " +
                                  std::to_string(k.options.outputClass);
        // The wide file is decoded twice over opposite fillers, 0x00 and 0xFF. A byte that the
        // packer leaves out differs between the two.
        Options zeros = k.options, ones = k.options;
        zeros.sentinel = 0x00, ones.sentinel = 0xFF;
        const Decoded got = Decode(wide, zeros), other = Decode(wide, ones), want = Decode(left, k.options);
        ASSERT_EQ(got.error, kJpegOk) << label;
        ASSERT_EQ(want.error, kJpegOk) << label;
        ASSERT_EQ(got.width, width) << label;
        ASSERT_EQ(want.width, 4000) << label;
        ASSERT_EQ(got.rows.size(), want.rows.size()) << label;
        const uint16_t c = k.options.outputClass;
        // The left 4000 columns are 500 pixels in class 0 and 1000 in class 6; the other classes
        // have 4000 pixels of one to three bytes.
        const uint32_t bytes = c == 0 ? 4000 / 8 : c == 6 ? 4000 / 4 : BytesPerPixel(c) * 4000;
        // Over different sentinels: every byte of the whole row is written.
        const uint32_t used = c == 0 ? got.blocksPerRow : c == 6 ? 2u * got.blocksPerRow : got.rowBytes - 1;
        for (size_t y = 0; y < got.rows.size(); ++y) {
          ASSERT_EQ(0, std::memcmp(got.Row(y), want.Row(y), bytes)) << label << " row " << y;
          ASSERT_EQ(0, std::memcmp(got.Row(y), other.Row(y), used)) << label << " row " << y;
        }
      }
    }
  }
}

// Frames up to 4000 pixels wide take their rows from conventional memory as
// before (a shortage there refuses them); wider frames take them from large
// blocks, whose shortage refuses them the same way, everything given back.
TEST_F(JpegMcuRows, RowsOfWideFramesComeFromLargeBlocks) {
  // Both widths are whole blocks, 500 and 501, so the two files lie on either side of the
  // 4000-pixel limit with nothing else different.
  const std::string narrow = dir / "narrow.jpg", wide = dir / "wide.jpg";
  Encode(narrow, 4000, 16, 1, 1, 1, 75, std::vector<uint8_t>(4000 * 16, 90));
  Encode(wide, 4008, 16, 1, 1, 1, 75, std::vector<uint8_t>(4008 * 16, 90));
  namespace memory = platform::memory;
  struct Case {
    const std::string* path;
    bool largeHeld;  // large blocks all but used up
    uint16_t error;
  };
  // All three cases leave the same amount of conventional memory. It is too small for the eight
  // narrow rows, yet enough for the wide frame, whose rows do not come from there.
  const Case cases[] = {{&narrow, false, kJpegNoMemory}, {&wide, false, kJpegOk}, {&wide, true, kJpegNoMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.path + (c.largeHeld ? " large blocks used up" : ""));
    testing_support::WriteHostFile(dir / "T.JPG", testing_support::ReadHostFile(*c.path));
    platform::dos::InitConventionalMemory(200);
    auto* input = static_cast<uint8_t*>(platform::dos::AllocateBytes(kInputBufferBytes));
    ASSERT_NE(input, nullptr);
    // Room for the work buffer and two 4000-pixel rows of the eight.
    void* filler = platform::dos::AllocateBytes(platform::dos::LargestFreeBytes() - (65408 + 16 + 2 * 4001));
    ASSERT_NE(filler, nullptr);
    // Just 4096 bytes of large blocks stay available, while the eight rows of 4009 bytes need
    // 32072. At most one row can be had, so a failed set-up may have something to give back.
    void* held = c.largeHeld ? memory::AllocateLarge(memory::kLargeBlockLimit - memory::LargeBytesInUse() - 4096)
                             : nullptr;
    JpegInit(input, kInputBufferBytes);
    JpegOpen("C:\\T.JPG");
    JpegReadHeaders();
    JpegStartScan();
    ASSERT_EQ(jpeg.jpegError, kJpegOk);
    jpeg.jpegOutput = 2;
    // Both levels are taken after the scan was started and just before JpegPrepare, so that what
    // is compared later is the memory of the set-up and nothing earlier.
    const uint32_t conventionalBefore = platform::dos::LargestFreeBytes();
    const uint64_t largeBefore = memory::LargeBytesInUse();
    JpegPrepare();
    EXPECT_EQ(jpeg.jpegError, c.error);
    if (c.error == kJpegOk) {
      EXPECT_EQ(memory::LargeBytesInUse() - largeBefore, 8u * JpegRowBytes());
      mcuRowRoutine();
      // The image is flat, so the last pixel of the last of the eight rows must equal the very
      // first one. This reads to the end of a large-block row.
      EXPECT_EQ(jpeg.jpegRows[7][4007], jpeg.jpegRows[0][0]);
    } else {
      EXPECT_EQ(jpeg.workBuffer, nullptr);
      for (uint8_t* row : jpeg.jpegRows) EXPECT_EQ(row, nullptr);
    }
    // JpegFinish is called after a refused set-up as well, and must leave both kinds of memory at
    // their earlier level either way.
    JpegFinish();
    EXPECT_EQ(platform::dos::LargestFreeBytes(), conventionalBefore);
    EXPECT_EQ(memory::LargeBytesInUse(), largeBefore);
    JpegClose();
    // What the test itself holds is released last, after the levels have been compared; held is
    // null in the cases that leave the large blocks free.
    memory::FreeLarge(held);
    platform::dos::FreeBytes(filler);
    platform::dos::FreeBytes(input);
  }
}

#endif  // LYV_HAVE_LIBJPEG

TEST_F(JpegMcuRows, RowGeometryAndEveryPixelWritten) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string ppm = corpus + "/libjpeg-turbo/testorig.ppm";
  struct Case {
    const char* crop;
    const char* options;
    uint16_t outputClass;
    uint32_t rowBytes, rowsPerMcuRow;
  };
  // Row sizes count whole MCUs and one spare byte. 17 pixels in 16-pixel MCUs make 32, so class 5
  // has 3 x 32 + 1 = 97 bytes. The grey width of 9 makes two blocks and 17 bytes. For class 6 the
  // row keeps its full-size length, 48 + 1, though the preview fills less of it.
  const Case cases[] = {
      {"17x20+0+0", "-sample 2x2", 5, 3 * 32 + 1, 16},   // 2 MCUs, 32-pixel rows
      {"16x16+0+0", "-sample 1x1", 5, 48 + 1, 8},        // the fourth byte of the last pixel
      {"17x20+0+0", "-sample 2x1", 4, 2 * 32 + 1, 8},
      {"9x9+0+0", "-grayscale", 1, 16 + 1, 8},
      {"33x17+0+0", "-sample 2x2", 6, 48 + 1, 16},
  };
  for (const Case& c : cases) {
    const std::string cropped = dir / "c.ppm";
    if (std::system(("convert '" + ppm + "' -crop " + c.crop + " +repage '" + cropped + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "ImageMagick is missing";
    const std::string path = Cjpeg(cropped, c.options, "c.jpg");
    if (path.empty()) GTEST_SKIP() << "cjpeg is missing";
    // Two decodes over different sentinels: a byte that differs was never written.
    const Decoded a = Decode(path, Options{.outputClass = c.outputClass, .sentinel = 0x00});
    const Decoded b = Decode(path, Options{.outputClass = c.outputClass, .sentinel = 0xFF});
    EXPECT_EQ(a.rowBytes, c.rowBytes) << c.crop;
    EXPECT_EQ(a.rowsPerMcuRow, c.rowsPerMcuRow) << c.crop;
    ASSERT_EQ(a.rows.size(), b.rows.size());
    // Class 6 writes a quarter of the full row: 48 / 4 = 12 pixels for six blocks. The other
    // classes fill all but the spare byte.
    const uint32_t used = c.outputClass == 6 ? (c.rowBytes - 1) / 4 : c.rowBytes - 1;
    for (size_t y = 0; y < a.rows.size(); ++y)
      for (uint32_t i = 0; i < used; ++i) ASSERT_EQ(a.rows[y][i], b.rows[y][i]) << c.crop << " row " << y << " byte " << i;
    // Equal bytes over both sentinels mean that the spare byte was written as well. A row without
    // it would be overrun by the last pixel.
    if (c.outputClass == 5) {
      // The last pixel is written as a 4-byte unit: its fourth byte is the extra one.
      for (size_t y = 0; y < a.rows.size(); ++y) EXPECT_EQ(a.rows[y][c.rowBytes - 1], b.rows[y][c.rowBytes - 1]);
    }
  }
}

TEST_F(JpegMcuRows, TruncatedFilesStillDeliverEveryRow) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string whole = testing_support::ReadHostFile(corpus + "/libjpeg-turbo/testorig.jpg");
  const std::string cut = dir / "cut.jpg";
  // The first third holds the headers and the beginning of the scan, so the file opens normally
  // and runs out of data while its rows are being decoded.
  testing_support::WriteHostFile(cut, whole.substr(0, whole.size() / 3));
  // Decoding past the end has to go on without an error and deliver as many rows as the whole
  // file. The two sentinels show that those rows are written and not just counted, the previews
  // included.
  for (uint16_t outputClass : {0, 1, 2, 3, 5, 6}) {
    const Decoded full = Decode(corpus + "/libjpeg-turbo/testorig.jpg", Options{.outputClass = outputClass});
    const Decoded a = Decode(cut, Options{.outputClass = outputClass, .sentinel = 0x00});
    const Decoded b = Decode(cut, Options{.outputClass = outputClass, .sentinel = 0xFF});
    ASSERT_EQ(a.error, kJpegOk);
    ASSERT_EQ(a.rows.size(), full.rows.size());
    ASSERT_EQ(b.rows.size(), full.rows.size());
    // Pixels per row differ by class: one per block in class 0, two per block in class 6,
    // otherwise the whole row less its spare byte.
    const uint32_t used = outputClass == 0 ? a.blocksPerRow : outputClass == 6 ? 2u * a.blocksPerRow : a.rowBytes - 1;
    for (size_t y = 0; y < a.rows.size(); ++y)
      ASSERT_EQ(0, std::memcmp(a.rows[y].data(), b.rows[y].data(), used)) << outputClass << " row " << y;
    // The rows before the cut are those of the whole file.
    EXPECT_EQ(0, std::memcmp(a.rows[0].data(), full.rows[0].data(), used)) << outputClass;
  }
}

TEST_F(JpegMcuRows, MemoryShortageFreesEverything) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string path = corpus + "/libjpeg-turbo/testorig.jpg";  // 227 x 149, 2x2
  testing_support::WriteHostFile(dir / "T.JPG", testing_support::ReadHostFile(path));
  struct Case {
    uint32_t spareBytes;  // free beside the input buffer
    uint16_t error;
  };
  // The work buffer alone, the work buffer and half the rows, everything.
  const Case cases[] = {{30000, kJpegNoMemory}, {65408 + 16, kJpegNoMemory}, {65408 + 16 * 720, kJpegNoMemory},
                        {65408 + 16 * 760 + 4096, kJpegOk}};
  for (const Case& c : cases) {
    platform::dos::InitConventionalMemory(200);
    auto* input = static_cast<uint8_t*>(platform::dos::AllocateBytes(kInputBufferBytes));
    ASSERT_NE(input, nullptr);
    // The filler takes all but the spare bytes, so that the shortage arises inside JpegPrepare and
    // not while the file is opened.
    const uint32_t hold = platform::dos::LargestFreeBytes() - c.spareBytes;
    void* filler = platform::dos::AllocateBytes(hold);
    ASSERT_NE(filler, nullptr);
    JpegInit(input, kInputBufferBytes);
    JpegOpen("C:\\T.JPG");
    JpegReadHeaders();
    JpegStartScan();
    ASSERT_EQ(jpeg.jpegError, kJpegOk);
    jpeg.jpegOutput = 5;
    const uint32_t freeBefore = platform::dos::LargestFreeBytes();
    JpegPrepare();
    EXPECT_EQ(jpeg.jpegError, c.error) << c.spareBytes;
    if (c.error != kJpegOk) {
      // Checked before JpegFinish, so the refused set-up itself has to have returned the work
      // buffer and whatever rows it had obtained.
      EXPECT_EQ(platform::dos::LargestFreeBytes(), freeBefore) << c.spareBytes;
      EXPECT_EQ(jpeg.workBuffer, nullptr);
      for (uint8_t* row : jpeg.jpegRows) EXPECT_EQ(row, nullptr);
      // The routine must remain callable after a refusal, when there is neither a work buffer nor
      // a row to write to.
      mcuRowRoutine();  // does nothing
    } else {
      // Rows exist for the lines of one MCU row and for no more; with 2 x 2 sampling that is all
      // 16 entries.
      for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(jpeg.jpegRows[k] != nullptr, k < jpeg.rowsPerMcuRow);
    }
    JpegFinish();
    EXPECT_EQ(platform::dos::LargestFreeBytes(), freeBefore) << c.spareBytes;
    JpegClose();
    platform::dos::FreeBytes(filler);
    platform::dos::FreeBytes(input);
  }
}

}  // namespace
}  // namespace viewer
