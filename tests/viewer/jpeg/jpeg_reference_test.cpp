// The entropy decoder against libjpeg: every block of real files (the
// corpus, and cjpeg's samplings, restart intervals and optimised tables),
// decoded in MCU order, equals libjpeg's coefficients times the scaled
// quantisation table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/decoder_fixture.h"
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
  // Turns true as the last step of ReadReference, so a file that can't be opened leaves it false
  // and the vectors empty.
  bool ok = false;
  // Indexed by component in frame order, like `blocks`.
  std::vector<int> widthInBlocks, h, v;
  // Block (row, column) of component c is blocks[c][row * widthInBlocks[c] + column].
  std::vector<std::vector<Block>> blocks;
};

// Takes the quantised coefficients straight from libjpeg's entropy decoder, with no inverse
// transform, and multiplies them by the scaled table computed here independently of the viewer's
// own tables.
Reference ReadReference(const std::string& path) {
  Reference ref;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return ref;
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  // The error manager must be in place before jpeg_create_decompress, which already reports its
  // errors through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // The arrays belong to libjpeg's memory manager and die with `info`, so their contents are
  // copied into `ref` before the cleanup. Coefficients inside a block are in natural order, not
  // zigzag.
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  const double pi = std::acos(-1.0);
  // The factors of the AAN transform for one dimension: a(0) = 1 and a(1) is about 1.387. A
  // coefficient's scale is the product of its row and column factors.
  auto a = [&](int u) { return u == 0 ? 1.0 : std::sqrt(2.0) * std::cos(u * pi / 16); };
  for (int c = 0; c < info.num_components; ++c) {
    jpeg_component_info& component = info.comp_info[c];
    const int hMax = info.max_h_samp_factor, vMax = info.max_v_samp_factor;
    // Rounds up to whole MCUs, since an encoder also codes the padding blocks. A width of 227 with
    // hMax 2 gives (227 + 15) / 16 = 15 MCUs, so 30 luminance blocks across, although 29 would
    // cover the picture.
    const int mcusAcross = (info.image_width + 8 * hMax - 1) / (8 * hMax);
    const int mcusDown = (info.image_height + 8 * vMax - 1) / (8 * vMax);
    const int width = mcusAcross * component.h_samp_factor, height = mcusDown * component.v_samp_factor;
    ref.widthInBlocks.push_back(width);
    ref.h.push_back(component.h_samp_factor);
    ref.v.push_back(component.v_samp_factor);
    std::vector<Block> blocks;
    for (int row = 0; row < height; ++row) {
      // Maps one block row, read-only. The pointer holds only until the next access, so each row
      // is asked for anew.
      JBLOCKARRAY rows = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], row, 1, FALSE);
      for (int column = 0; column < width; ++column) {
        Block b{};
        for (int n = 0; n < 64; ++n) {
          // The factor with 14 fractional bits: 16384 for n = 0 and 22725 for n = 1.
          const long scale = std::lround(16384.0 * a(n / 8) * a(n % 8));
          // Rounds 14 fractional bits down to 2. A table value of 16 at n = 1 gives (16 * 22725 +
          // 2048) / 4096 = 89.
          const int multiplier = static_cast<int>((component.quant_table->quantval[n] * scale + 2048) / 4096);
          // Keeps the low 16 bits and doesn't saturate: 1000 * 89 = 89000 becomes 23464. The
          // decoder must wrap the same way to compare equal.
          b[n] = static_cast<int16_t>(static_cast<uint16_t>(rows[0][column][n] * multiplier));
        }
        blocks.push_back(b);
      }
    }
    ref.blocks.push_back(std::move(blocks));
  }
  // May still read up to the end-of-image marker, so the file is closed only after libjpeg is done
  // with it.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  ref.ok = true;
  return ref;
}

// The ways the MCU-row routines call the entropy decoder.
enum class Way { kBlocks, kDcOnly, kMcusAll, kMcusLuma, kMcusLumaDc };

// Runs one file through both decoders. The tests choose the file, the size of the input buffer and
// the entry points under test.
class JpegReference : public testing_support::DecoderFixture {
 protected:

  // Decodes every MCU of the file at host path `path` the given way and
  // compares what that way stores; the places it leaves alone must keep
  // their old contents.
  void Compare(const std::string& path, uint32_t bufferSize, const std::string& label, Way way = Way::kBlocks) {
    const Reference ref = ReadReference(path);
    ASSERT_TRUE(ref.ok) << label;
    testing_support::WriteHostFile(dir / "T.JPG", testing_support::ReadHostFile(path));
    // The buffer size sets how often the decoder refills: with 64 bytes, refills fall inside
    // codes, blocks and restart markers.
    JpegInit(buffer.data(), bufferSize);
    JpegOpen("C:\\T.JPG");
    JpegReadHeaders();
    ASSERT_EQ(jpeg.jpegError, kJpegOk) << label;
    JpegStartScan();
    ASSERT_EQ(jpeg.jpegError, kJpegOk) << label;
    // Rounds up, as the last MCU row may reach below the picture: 149 rows in MCUs of 16 give 10.
    const int mcuRows = (jpeg.jpegHeight + jpeg.rowsPerMcuRow - 1) / jpeg.rowsPerMcuRow;
    const bool chroma = jpeg.scanComponentCount == 3;
    // A 2x2 colour MCU holds 4 luminance blocks and 2 chroma blocks, 6 in all. A grey scan has one
    // block in each MCU.
    const int luma = chroma ? ref.h[0] * ref.v[0] : 1;
    const int perMcu = chroma ? luma + 2 : 1;
    // Not a divisor of the MCU counts, so that calls end inside rows.
    constexpr int kChunk = 7;
    Block stale;
    // Marks places nobody wrote. A fully decoded block must replace all 64 entries, zeros
    // included, or the pattern shows up as a mismatch.
    stale.fill(0x5555);
    int mismatches = 0;
    // Turns a place in the scan into a place in the component's block grid; `i` counts the
    // component's blocks inside the MCU, row by row. With 2x2 luminance, MCU row 1, MCU 3 and i =
    // 2 give row 1 * 2 + 1 = 3 and column 3 * 2 + 0 = 6.
    auto check = [&](const Block& got, int slot, int mcuRow, int mcu, int i, bool dcOnly) {
      const int h = slot == 0 ? ref.h[0] : 1, v = slot == 0 ? ref.v[0] : 1;
      const int row = mcuRow * (chroma ? v : 1) + (chroma ? i / h : 0);
      const int column = mcu * (chroma ? h : 1) + (chroma ? i % h : 0);
      Block want = ref.blocks[slot][row * ref.widthInBlocks[slot] + column];
      // Only entry 0 may change here; the other 63 must still hold the pattern.
      if (dcOnly) {
        const int16_t dc = want[0];
        want = stale;
        want[0] = dc;
      }
      // Reports the first three blocks only, since one slip in the bit stream spoils the blocks
      // after it. The full count is tested at the end.
      if (got != want && ++mismatches <= 3)
        ADD_FAILURE() << label << ": component " << slot << " block (" << row << ", " << column << ")";
    };
    for (int mcuRow = 0; mcuRow < mcuRows; ++mcuRow) {
      for (int first = 0; first < jpeg.mcusPerRow; first += kChunk) {
        // A row of 15 MCUs is decoded in calls of 7, 7 and 1.
        const int n = std::min<int>(kChunk, jpeg.mcusPerRow - first);
        std::vector<Block> decoded(static_cast<size_t>(n * perMcu), stale);
        if (way == Way::kBlocks || way == Way::kDcOnly) {
          for (int m = 0; m < n; ++m) {
            Block* mcu = &decoded[static_cast<size_t>(m * perMcu)];
            if (way == Way::kBlocks) {
              // The calls must follow the order of the blocks in the stream: an MCU's luminance
              // first, then one block for each chroma component.
              DecodeBlocks(mcu[0].data(), static_cast<uint16_t>(luma), 0);
              for (int slot = 1; slot < jpeg.scanComponentCount; ++slot)
                DecodeBlocks(mcu[luma + slot - 1].data(), 1, slot);
            } else {
              DecodeDcOnly(mcu[0].data(), static_cast<uint16_t>(luma), 0);
              // The chroma blocks lie between the luminance of two MCUs, so they have to be
              // consumed even though nothing is stored.
              for (int slot = 1; slot < jpeg.scanComponentCount; ++slot) SkipBlocks(1, slot);
            }
            for (int i = 0; i < luma; ++i) check(mcu[i], 0, mcuRow, first + m, i, way == Way::kDcOnly);
            for (int slot = 1; slot < jpeg.scanComponentCount && way == Way::kBlocks; ++slot)
              check(mcu[luma + slot - 1], slot, mcuRow, first + m, 0, false);
            for (int slot = 1; slot < jpeg.scanComponentCount && way == Way::kDcOnly; ++slot)
              EXPECT_EQ(mcu[luma + slot - 1], stale) << label;
          }
        } else if (way == Way::kMcusLumaDc) {
          // One value for each luminance block, packed, plus a guard entry at the end that must
          // survive the call.
          std::vector<int16_t> dc(static_cast<size_t>(n * luma) + 1, 0x5555);
          DecodeMcus(dc.data(), static_cast<uint16_t>(n), static_cast<uint32_t>(luma), chroma, McuStore::kLumaDc);
          for (int m = 0; m < n; ++m) {
            for (int i = 0; i < luma; ++i) {
              // Puts the single value into a stale block so that the DC-only comparison serves
              // here too.
              Block got = stale;
              got[0] = dc[static_cast<size_t>(m * luma + i)];
              check(got, 0, mcuRow, first + m, i, true);
            }
          }
          EXPECT_EQ(dc.back(), 0x5555) << label;
        } else {
          const bool all = way == Way::kMcusAll;
          DecodeMcus(decoded[0].data(), static_cast<uint16_t>(n), static_cast<uint32_t>(luma), chroma,
                     all ? McuStore::kAll : McuStore::kLuma);
          // Blocks are packed by what is stored: with 2x2 sampling MCUs are 6 blocks apart for
          // kAll but 4 apart for kLuma.
          const int stored = all ? perMcu : luma;
          for (int m = 0; m < n; ++m) {
            const Block* mcu = &decoded[static_cast<size_t>(m * stored)];
            for (int i = 0; i < luma; ++i) check(mcu[i], 0, mcuRow, first + m, i, false);
            for (int slot = 1; slot < jpeg.scanComponentCount && all; ++slot)
              check(mcu[luma + slot - 1], slot, mcuRow, first + m, 0, false);
          }
          // For luminance only, the unused tail must be untouched; 7 MCUs of 2x2 leave 14 such
          // blocks. When everything is stored the loop has nothing to do.
          for (size_t b = static_cast<size_t>(n * stored); b < decoded.size(); ++b)
            EXPECT_EQ(decoded[b], stale) << label;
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
  // A plain -restart number counts MCU rows and a B suffix counts MCUs, so 3B and 5B put restarts
  // inside the 7-MCU calls. Quality 100 gives large coefficients, and -optimize replaces the
  // standard Huffman tables by ones fitted to the picture.
  for (const char* options : {"-sample 1x1", "-sample 2x1", "-sample 2x2 -restart 1", "-grayscale -restart 3B",
                              "-sample 2x1 -restart 5B -optimize", "-quality 100", "-quality 5 -optimize"}) {
    const std::string target = dir / "V.JPG";
    const std::string command = std::string("cjpeg ") + options + " -outfile '" + target + "' '" + source + "'";
    // Any failing exit status skips the rest of the test, not only a missing program.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cjpeg is missing";
    Compare(target, kInputBufferBytes, options);
    Compare(target, 64, std::string(options) + " in 64-byte fills");
  }
}

// The DC-only, skipping and whole-MCU entries decode the same blocks as
// DecodeBlocks and store only what they promise.
TEST_F(JpegReference, OtherEntries) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no reference corpus";
  const std::string source = corpus + "/libjpeg-turbo/testorig.ppm";
  struct Row {
    Way way;
    const char* name;
  };
  const Row ways[] = {{Way::kDcOnly, "DC only"},
                      {Way::kMcusAll, "MCUs"},
                      {Way::kMcusLuma, "luminance MCUs"},
                      {Way::kMcusLumaDc, "luminance DC MCUs"}};
  for (const char* options : {"-sample 1x1", "-sample 2x1 -restart 5B", "-sample 2x2 -restart 1", "-grayscale -restart 3B",
                              "-quality 100 -sample 2x2"}) {
    const std::string target = dir / "V.JPG";
    const std::string command = std::string("cjpeg ") + options + " -outfile '" + target + "' '" + source + "'";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cjpeg is missing";
    // Each file is encoded once and decoded in all four ways, with large and with tiny fills.
    for (const Row& row : ways) {
      Compare(target, kInputBufferBytes, std::string(options) + ", " + row.name, row.way);
      Compare(target, 64, std::string(options) + " in 64-byte fills, " + row.name, row.way);
    }
  }
}

#else

// Keeps the suite visible as skipped in builds without the library.
TEST(JpegReference, NeedsLibjpeg) { GTEST_SKIP() << "built without libjpeg"; }

#endif

}  // namespace
}  // namespace viewer
