// Progressive JPEG: files made by cjpeg and jpegtran from smooth pictures
// give the bytes of their baseline twins in every output class and preview
// and stay close to djpeg; bad and truncated scans are skipped or cut short
// as documented, absurd frames refused, and nothing is left allocated.
#include "viewer/jpeg/jpeg_progressive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/memory/large_blocks.h"
#include "support/decoder_fixture.h"
#include "support/test_support.h"
#include "tests/viewer/jpeg/jpeg_test_builder.h"
#include "viewer/jpeg/jpeg_chain.h"
#include "viewer/jpeg/jpeg_fast_path.h"
#include "viewer/jpeg/jpeg_mcu_rows.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"

namespace viewer {
namespace {

using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// The scripts of jpegtran -scans: successive approximation of DC and AC,
// bands split, chroma before luminance.
constexpr const char* kColourScript =
    "0,1,2: 0-0, 0, 1;\n0: 1-5, 0, 2;\n2: 1-63, 0, 1;\n1: 1-63, 0, 1;\n0: 6-63, 0, 2;\n0: 1-63, 2, 1;\n"
    "0,1,2: 0-0, 1, 0;\n2: 1-63, 1, 0;\n1: 1-63, 1, 0;\n0: 1-63, 1, 0;\n";
constexpr const char* kGreyScript =
    "0: 0-0, 0, 2;\n0: 1-9, 0, 3;\n0: 10-63, 0, 1;\n0: 1-9, 3, 2;\n0: 0-0, 2, 1;\n0: 1-9, 2, 1;\n"
    "0: 0-0, 1, 0;\n0: 1-63, 1, 0;\n";

constexpr uint16_t kClasses[] = {0, 1, 2, 3, 4, 5, 6};

class JpegProgressive : public testing_support::DecoderFixture {
 protected:
  void SetUp() override { StartJpegDecoder(); }

  bool Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

  // A smooth photo-like picture of the size as PPM; false without the tools.
  bool Picture(const std::string& size, const std::string& name) {
    return Run("convert -size " + size + " -seed 7 plasma:fractal -blur 0x1.2 '" + (dir / name) + "'");
  }

  // The rows of the fast path for a class, concatenated (shown size only).
  // An empty string when the file is not opened, refused or has an error.
  std::string FastRows(const std::string& name, uint16_t jpegClass, bool redFirst = false) {
    const std::string path = "C:\\" + name;
    std::string pixels;
    if (!JpegOpenImage(path)) return "";
    JpegFastDisplay display;
    display.jpegClass = jpegClass;
    display.blueFirst = !redFirst;
    JpegFastRows rows;
    if (!JpegBeginFastPath(path, display, rows)) return "";
    for (uint32_t y = 0; y < rows.height; y += rows.rowsPerCall) {
      mcuRowRoutine();
      for (uint32_t k = 0; k < rows.rowsPerCall && y + k < rows.height; ++k)
        pixels.append(reinterpret_cast<const char*>(jpeg.jpegRows[k]), size_t{rows.width} * rows.pixelBytes);
    }
    const uint16_t error = jpeg.jpegError;
    JpegEndFastPath();
    EXPECT_EQ(platform::memory::LargeBytesInUse(), 0u) << name;
    if (error != kJpegOk) return "";
    return pixels;
  }

  void ExpectTwins(const std::string& baseline, const std::string& progressive, const std::string& label) {
    for (uint16_t jpegClass : kClasses) {
      const std::string want = FastRows(baseline, jpegClass);
      ASSERT_FALSE(want.empty()) << label;
      EXPECT_TRUE(FastRows(progressive, jpegClass) == want) << label << ", class " << jpegClass;
    }
  }
};

struct TwinCase {
  const char* cjpeg;  // options of the baseline file
  const char* size;
};

class ProgressiveTwins : public JpegProgressive, public ::testing::WithParamInterface<TwinCase> {};

// jpegtran -progressive (its default script), a script with successive
// approximation of DC and AC, the same with restarts, and cjpeg's own
// progressive file: each the same bytes as the baseline in every class.
TEST_P(ProgressiveTwins, GiveTheBaselineBytesInEveryClass) {
  const TwinCase& c = GetParam();
  if (!Picture(c.size, "S.PPM")) GTEST_SKIP() << "convert is missing";
  const std::string source = dir / "S.PPM";
  const bool grey = std::string(c.cjpeg).find("gray") != std::string::npos;
  WriteHostFile(dir / "SCANS.TXT", grey ? kGreyScript : kColourScript);
  const std::string base = dir / "BASE.JPG";
  if (!Run(std::string("cjpeg ") + c.cjpeg + " -outfile '" + base + "' '" + source + "'")) GTEST_SKIP() << "no cjpeg";
  const struct {
    const char* name;
    std::string command;
  } variants[] = {
      {"P1.JPG", "jpegtran -progressive -outfile '" + (dir / "P1.JPG") + "' '" + base + "'"},
      {"P2.JPG", "jpegtran -scans '" + (dir / "SCANS.TXT") + "' -outfile '" + (dir / "P2.JPG") + "' '" + base + "'"},
      {"P3.JPG", "jpegtran -scans '" + (dir / "SCANS.TXT") + "' -restart 2 -outfile '" + (dir / "P3.JPG") + "' '" +
                     base + "'"},
      {"P4.JPG", std::string("cjpeg -progressive ") + c.cjpeg + " -outfile '" + (dir / "P4.JPG") + "' '" + source + "'"},
  };
  for (const auto& v : variants) {
    ASSERT_TRUE(Run(v.command)) << v.command;
    ExpectTwins("BASE.JPG", v.name, std::string(c.cjpeg) + " " + c.size + " " + v.name);
  }
}

INSTANTIATE_TEST_SUITE_P(Samplings, ProgressiveTwins,
                         ::testing::Values(TwinCase{"-sample 2x2", "1001x777"}, TwinCase{"-sample 2x1", "333x251"},
                                           TwinCase{"-sample 1x1", "250x97"}, TwinCase{"-grayscale", "1001x777"},
                                           TwinCase{"-sample 2x2 -restart 1", "97x61"},
                                           TwinCase{"-grayscale -restart 3B", "17x9"},
                                           TwinCase{"-sample 2x1 -quality 98", "16x16"}));

// PSNR of the truecolor (or grey) rows against djpeg's fast transform.
TEST_F(JpegProgressive, CloseToDjpeg) {
  for (const char* options : {"-sample 2x2", "-grayscale", "-sample 1x1"}) {
    if (!Picture("1001x777", "S.PPM")) GTEST_SKIP() << "convert is missing";
    const std::string target = dir / "P.JPG", reference = dir / "REF.PNM";
    if (!Run(std::string("cjpeg -progressive ") + options + " -outfile '" + target + "' '" + (dir / "S.PPM") + "'") ||
        !Run("djpeg -dct fast -nosmooth -outfile '" + reference + "' '" + target + "'"))
      GTEST_SKIP() << "cjpeg or djpeg is missing";
    const std::string ours = FastRows("P.JPG", 5, true);
    const std::string pnm = ReadHostFile(reference);
    ASSERT_GE(pnm.size(), ours.size()) << options;
    const std::string want = pnm.substr(pnm.size() - ours.size());
    double squares = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      const double d = static_cast<uint8_t>(ours[i]) - static_cast<uint8_t>(want[i]);
      squares += d * d;
    }
    const double mse = squares / static_cast<double>(ours.size());
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GE(psnr, 45.0) << options;
  }
}

// ---- Bad input ----

// A JPEG cut into what comes before the first scan, its scans (the SOS
// segment and the entropy data up to the next marker other than RST), the
// tables between them and what follows the last.
struct Split {
  std::string head;
  std::vector<std::string> between, scans;  // between[i]: the segments before scan i
  std::string tail;
  size_t ScanStart(size_t i) const {  // offset of between[i]
    size_t offset = head.size();
    for (size_t j = 0; j < i; ++j) offset += between[j].size() + scans[j].size();
    return offset;
  }
};

// The next marker at or after pos other than RST (stuffed FF 00 passed over).
size_t NextMarker(const std::string& file, size_t pos) {
  for (;; ++pos) {
    pos = file.find('\xFF', pos);
    if (pos == std::string::npos || pos + 1 >= file.size()) return file.size();
    const uint8_t next = static_cast<uint8_t>(file[pos + 1]);
    if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return pos;
  }
}

Split SplitScans(const std::string& file) {
  Split split;
  size_t pos = file.find("\xFF\xDA");
  split.head = file.substr(0, pos);
  std::string pending;
  while (pos + 4 <= file.size()) {
    const uint8_t code = static_cast<uint8_t>(file[pos + 1]);
    if (code == 0xDA) {
      const size_t length = static_cast<uint8_t>(file[pos + 2]) << 8 | static_cast<uint8_t>(file[pos + 3]);
      const size_t end = NextMarker(file, pos + 2 + length);
      split.between.push_back(pending);
      pending.clear();
      split.scans.push_back(file.substr(pos, end - pos));
      pos = end;
    } else if (code == 0xD9) {
      break;
    } else {
      const size_t length = static_cast<uint8_t>(file[pos + 2]) << 8 | static_cast<uint8_t>(file[pos + 3]);
      pending += file.substr(pos, 2 + length);
      pos += 2 + length;
    }
  }
  split.tail = pending + file.substr(std::min(pos, file.size()));
  return split;
}

// The file again, without the scans named (their tables kept).
std::string Join(const Split& split, const std::vector<size_t>& without = {}) {
  std::string out = split.head;
  for (size_t i = 0; i < split.scans.size(); ++i) {
    out += split.between[i];
    if (std::find(without.begin(), without.end(), i) == without.end()) out += split.scans[i];
  }
  return out + split.tail;
}

// Offset in a scan of its Ss byte (FF DA, length, Ns, 2 Ns bytes).
size_t SpectralOffset(const std::string& scan) { return 5 + 2 * static_cast<size_t>(static_cast<uint8_t>(scan[4])); }

struct BadScanCase {
  const char* name;
  size_t scan;  // index into the colour script's scans
  int ss, se, ahal;  // -1: unchanged
  std::vector<size_t> sameAsWithout;  // the scans whose removal gives the same bytes
};

// A bad scan is skipped whole, and so are the refinements that then find
// their coefficients at another stage: the picture is that of the file
// without them.
TEST_F(JpegProgressive, BadScansAreSkipped) {
  if (!Picture("120x88", "S.PPM")) GTEST_SKIP() << "convert is missing";
  WriteHostFile(dir / "SCANS.TXT", kColourScript);
  if (!Run("cjpeg -sample 2x2 -outfile '" + (dir / "B.JPG") + "' '" + (dir / "S.PPM") + "'") ||
      !Run("jpegtran -scans '" + (dir / "SCANS.TXT") + "' -outfile '" + (dir / "P.JPG") + "' '" + (dir / "B.JPG") + "'"))
    GTEST_SKIP() << "cjpeg or jpegtran is missing";
  const Split split = SplitScans(ReadHostFile(dir / "P.JPG"));
  ASSERT_EQ(split.scans.size(), 10u);
  const BadScanCase cases[] = {
      // Scan 0 is the first DC scan (Al 1), 6 its refinement.
      {"Ss 0 with Se 5", 0, -1, 5, -1, {0, 6}},
      {"DC refinement before the first DC scan", 0, -1, -1, 0x21, {0, 6}},
      {"Al 14", 0, -1, -1, 0x0E, {0, 6}},
      // Scan 1: luminance 1-5 at Al 2; 5 its refinement (with 4's band).
      {"Se 64", 1, -1, 64, -1, {1, 5, 9}},
      {"Ss above Se", 1, 6, 5, -1, {1, 5, 9}},
      {"AC refinement with Ah unlike the last Al", 5, -1, -1, 0x32, {5, 9}},
      {"a first scan over coefficients already scanned", 4, 1, -1, -1, {4, 5, 9}},
      {"AC refinement with Al not Ah - 1", 9, -1, -1, 0x10 + 0x02, {9}},
  };
  for (const BadScanCase& c : cases) {
    Split bad = split;
    std::string& scan = bad.scans[c.scan];
    const size_t at = SpectralOffset(scan);
    if (c.ss >= 0) scan[at] = static_cast<char>(c.ss);
    if (c.se >= 0) scan[at + 1] = static_cast<char>(c.se);
    if (c.ahal >= 0) scan[at + 2] = static_cast<char>(c.ahal);
    WriteHostFile(dir / "BAD.JPG", Join(bad));
    WriteHostFile(dir / "CUT.JPG", Join(split, c.sameAsWithout));
    for (uint16_t jpegClass : {uint16_t{5}, uint16_t{0}}) {
      const std::string want = FastRows("CUT.JPG", jpegClass);
      ASSERT_FALSE(want.empty()) << c.name;
      EXPECT_TRUE(FastRows("BAD.JPG", jpegClass) == want) << c.name << ", class " << jpegClass;
    }
  }
  // An AC scan naming two components: its header two bytes longer.
  Split bad = split;
  std::string& scan = bad.scans[2];  // chroma 1-63
  scan = scan.substr(0, 2) + jpeg_test::Word(10) + jpeg_test::Bytes({2}) + scan.substr(5, 2) +
         jpeg_test::Bytes({1, 0}) + scan.substr(7);
  WriteHostFile(dir / "BAD.JPG", Join(bad));
  WriteHostFile(dir / "CUT.JPG", Join(split, {2, 7}));
  EXPECT_TRUE(FastRows("BAD.JPG", 5) == FastRows("CUT.JPG", 5));
}

// Cut anywhere, a progressive file shows what its scans gave up to there:
// cut at a scan's start, the bytes of the file without the scans after it.
TEST_F(JpegProgressive, TruncatedFilesShowWhatWasDecoded) {
  if (!Picture("200x150", "S.PPM")) GTEST_SKIP() << "convert is missing";
  WriteHostFile(dir / "SCANS.TXT", kColourScript);
  if (!Run("cjpeg -sample 2x1 -restart 1 -outfile '" + (dir / "B.JPG") + "' '" + (dir / "S.PPM") + "'") ||
      !Run("jpegtran -scans '" + (dir / "SCANS.TXT") + "' -restart 1 -outfile '" + (dir / "P.JPG") + "' '" +
           (dir / "B.JPG") + "'"))
    GTEST_SKIP() << "cjpeg or jpegtran is missing";
  const std::string file = ReadHostFile(dir / "P.JPG");
  const Split split = SplitScans(file);
  for (size_t i = 1; i < split.scans.size(); ++i) {
    const size_t offset = split.ScanStart(i);
    std::vector<size_t> later;
    for (size_t j = i; j < split.scans.size(); ++j) later.push_back(j);
    WriteHostFile(dir / "T.JPG", file.substr(0, offset));
    WriteHostFile(dir / "CUT.JPG", Join(split, later));
    EXPECT_TRUE(FastRows("T.JPG", 5) == FastRows("CUT.JPG", 5)) << "cut before scan " << i;
  }
  // Anywhere behind the first scan header: rows for every class, never an error.
  const size_t firstData = split.head.size() + 2 + static_cast<uint8_t>(split.scans[0][3]);
  for (size_t length = firstData; length < file.size(); length += file.size() / 37) {
    WriteHostFile(dir / "T.JPG", file.substr(0, length));
    for (uint16_t jpegClass : kClasses) {
      const std::string rows = FastRows("T.JPG", jpegClass);
      EXPECT_FALSE(rows.empty()) << length << " bytes, class " << jpegClass;
    }
  }
}

// End-of-band runs far past the image, and data that are nothing but them,
// change nothing after the DC: the picture stays flat.
TEST_F(JpegProgressive, AbsurdEndOfBandRuns) {
  using namespace jpeg_test;
  HuffmanDef dc{{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}};  // "0": no difference
  HuffmanDef ac{{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0xE0}};  // "0": a run of 2^14 + 14 bits
  BitWriter dcBits;
  for (int i = 0; i < 16 * 16; ++i) dcBits.Put(0, 1);
  BitWriter acBits;
  for (int i = 0; i < 500; ++i) acBits.Put(0x3FFF, 15);
  auto scan = [](int ss, int se, int ahal) {
    std::string payload = Bytes({1, 1, 0x00, ss, se, ahal});
    return Segment(0xDA, payload);
  };
  const std::string head = Soi() + Dqt(0, Flat(1)) + Sof(0xC2, 128, 128, Grey()) + Dht(0, 0, dc) + Dht(1, 0, ac);
  WriteHostFile(dir / "FLAT.JPG", head + scan(0, 0, 0) + dcBits.data() + Eoi());
  WriteHostFile(dir / "RUNS.JPG", head + scan(0, 0, 0) + dcBits.data() + scan(1, 63, 0x01) + acBits.data() +
                                      scan(1, 63, 0x10) + acBits.data() + Eoi());
  for (uint16_t jpegClass : kClasses) {
    const std::string want = FastRows("FLAT.JPG", jpegClass);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(FastRows("RUNS.JPG", jpegClass) == want) << jpegClass;
  }
}

// A frame whose coefficient image would pass the large-block limit is
// refused when the scan starts, before anything is taken.
TEST_F(JpegProgressive, HugeFramesAreRefusedUnallocated) {
  using namespace jpeg_test;
  for (const auto& [width, height] : {std::pair{65500, 65500}, std::pair{4000, 65500}}) {
    const std::string file = Soi() + Dqt(0, Flat(1)) + Dht(0, 0, DcDef()) +
                             Sof(0xC2, width, height, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}) +
                             Segment(0xDA, Bytes({1, 1, 0x00, 0, 0, 0})) + std::string(100, '\0') + Eoi();
    WriteHostFile(dir / "HUGE.JPG", file);
    EXPECT_TRUE(FastRows("HUGE.JPG", 5).empty()) << width << " x " << height;
    EXPECT_EQ(platform::memory::LargeBytesInUse(), 0u);
  }
  EXPECT_GT(ProgressiveImageBytes(), platform::memory::kLargeBlockLimit);
}

// The coefficient image goes with JpegFinish; a second preparation over
// the same scan header decodes the scans again from the tables they began with.
TEST_F(JpegProgressive, APreparedImageDecodesAgainAfterItsRelease) {
  if (!Picture("64x40", "S.PPM")) GTEST_SKIP() << "convert is missing";
  if (!Run("cjpeg -progressive -outfile '" + (dir / "P.JPG") + "' '" + (dir / "S.PPM") + "'"))
    GTEST_SKIP() << "cjpeg is missing";
  JpegOpen("C:\\P.JPG");
  JpegReadHeaders();
  JpegStartScan();
  ASSERT_EQ(jpeg.jpegError, kJpegOk);
  jpeg.jpegOutput = 5;
  std::string first, second;
  for (std::string* rows : {&first, &second}) {
    JpegPrepare();
    for (int call = 0; call < 3; ++call) {
      mcuRowRoutine();
      rows->append(reinterpret_cast<const char*>(jpeg.jpegRows[0]), 64 * 3);
    }
    EXPECT_GT(platform::memory::LargeBytesInUse(), 0u);
    JpegFinish();
    EXPECT_EQ(platform::memory::LargeBytesInUse(), 0u);
  }
  JpegClose();
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace viewer
