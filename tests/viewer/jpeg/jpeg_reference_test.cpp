// The entropy decoder against libjpeg: every block of real files (the
// corpus, and cjpeg's samplings, restart intervals and optimised tables),
// decoded in MCU order, equals libjpeg's coefficients times the scaled
// quantisation table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/test_support.h"
#include "viewer/jpeg/jpeg_huffman.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/startup/run_state.h"

#ifdef LYV_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

namespace viewer {
namespace {

#ifdef LYV_HAVE_LIBJPEG

using Block = std::array<int16_t, 64>;

// Per component, the blocks in raster order of the padded block grid.
struct Reference {
  bool ok = false;
  std::vector<int> widthInBlocks, h, v;
  std::vector<std::vector<Block>> blocks;
};

Reference ReadReference(const std::string& path) {
  Reference ref;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return ref;
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  const double pi = std::acos(-1.0);
  auto a = [&](int u) { return u == 0 ? 1.0 : std::sqrt(2.0) * std::cos(u * pi / 16); };
  for (int c = 0; c < info.num_components; ++c) {
    jpeg_component_info& component = info.comp_info[c];
    const int hMax = info.max_h_samp_factor, vMax = info.max_v_samp_factor;
    const int mcusAcross = (info.image_width + 8 * hMax - 1) / (8 * hMax);
    const int mcusDown = (info.image_height + 8 * vMax - 1) / (8 * vMax);
    const int width = mcusAcross * component.h_samp_factor, height = mcusDown * component.v_samp_factor;
    ref.widthInBlocks.push_back(width);
    ref.h.push_back(component.h_samp_factor);
    ref.v.push_back(component.v_samp_factor);
    std::vector<Block> blocks;
    for (int row = 0; row < height; ++row) {
      JBLOCKARRAY rows = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], row, 1, FALSE);
      for (int column = 0; column < width; ++column) {
        Block b{};
        for (int n = 0; n < 64; ++n) {
          const long scale = std::lround(16384.0 * a(n / 8) * a(n % 8));
          const int multiplier = static_cast<int>((component.quant_table->quantval[n] * scale + 2048) / 4096);
          b[n] = static_cast<int16_t>(static_cast<uint16_t>(rows[0][column][n] * multiplier));
        }
        blocks.push_back(b);
      }
    }
    ref.blocks.push_back(std::move(blocks));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  ref.ok = true;
  return ref;
}

class JpegReference : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::VirtualPc pc{"C=" + dir.path()};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kInputBufferBytes);

  // Decodes every MCU of the file at host path `path` and compares.
  void Compare(const std::string& path, uint32_t bufferSize, const std::string& label) {
    const Reference ref = ReadReference(path);
    ASSERT_TRUE(ref.ok) << label;
    testing_support::WriteHostFile(dir / "T.JPG", testing_support::ReadHostFile(path));
    JpegInit(buffer.data(), bufferSize);
    JpegOpen("C:\\T.JPG");
    JpegReadHeaders();
    ASSERT_EQ(jpeg.jpegError, kJpegOk) << label;
    JpegStartScan();
    ASSERT_EQ(jpeg.jpegError, kJpegOk) << label;
    const int mcuRows = (jpeg.jpegHeight + jpeg.rowsPerMcuRow - 1) / jpeg.rowsPerMcuRow;
    int mismatches = 0;
    std::vector<Block> decoded(4);
    for (int mcuRow = 0; mcuRow < mcuRows; ++mcuRow) {
      for (int mcu = 0; mcu < jpeg.mcusPerRow; ++mcu) {
        for (int slot = 0; slot < jpeg.scanComponentCount; ++slot) {
          const int h = ref.h[slot], v = ref.v[slot];
          DecodeBlocks(decoded[0].data(), static_cast<uint16_t>(h * v), slot);
          for (int i = 0; i < h * v; ++i) {
            const int row = mcuRow * v + i / h, column = mcu * h + i % h;
            const Block& want = ref.blocks[slot][row * ref.widthInBlocks[slot] + column];
            if (decoded[i] != want && ++mismatches <= 3)
              ADD_FAILURE() << label << ": component " << slot << " block (" << row << ", " << column << ")";
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << label;
    JpegClose();
  }
};

TEST_F(JpegReference, CorpusFiles) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  for (const char* name : {"testorig.jpg", "testimgint.jpg"}) {
    Compare(corpus + "/libjpeg-turbo/" + name, kInputBufferBytes, name);
    // Small fills put many fill boundaries inside the data.
    Compare(corpus + "/libjpeg-turbo/" + name, 509, std::string(name) + " in 509-byte fills");
  }
}

TEST_F(JpegReference, CjpegVariants) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string source = corpus + "/libjpeg-turbo/testorig.ppm";
  for (const char* options : {"-sample 1x1", "-sample 2x1", "-sample 2x2 -restart 1", "-grayscale -restart 3B",
                              "-sample 2x1 -restart 5B -optimize", "-quality 100", "-quality 5 -optimize"}) {
    const std::string target = dir / "V.JPG";
    const std::string command = std::string("cjpeg ") + options + " -outfile '" + target + "' '" + source + "'";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cjpeg is missing";
    Compare(target, kInputBufferBytes, options);
    Compare(target, 64, std::string(options) + " in 64-byte fills");
  }
}

#else

TEST(JpegReference, NeedsLibjpeg) { GTEST_SKIP() << "built without libjpeg"; }

#endif

}  // namespace
}  // namespace viewer
