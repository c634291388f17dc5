// The line that names a file not shown: the reason found for each kind of
// file (missing, no image, each JPEG variant the decoder refuses) and the
// line on the host's standard error.
#include "viewer/startup/error_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "support/decoder_fixture.h"
#include "support/test_support.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// Offsets in samples/photo.jpg: its frame header's marker, precision, width
// and the first component's sampling byte.
constexpr size_t kFrameMarker = 0x9F, kPrecision = 0xA2, kWidth = 0xA5, kComponents = 0xA7,
                 kFirstSampling = 0xA9;

// Makes unsupported or damaged variants of one sample photo by overwriting or cutting bytes at
// known offsets, and checks the reason WhyNotShown finds for them. Photo reads the sample afresh
// on each call, so a patch made by PhotoWith does not carry over to the next variant. The second
// test follows the same reasons into the text that ReportFileNotShown sends to the host, which is
// captured in a string.
std::string Photo() { return ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/photo.jpg"); }

// Overwrites bytes from offset on and keeps the length; the offsets must lie inside the photo, as
// the index is not checked. With kWidth and {0x55, 0x53}, bytes 0xA5 and 0xA6 change and the
// big-endian width becomes 0x5553, or 21843.
std::string PhotoWith(size_t offset, std::initializer_list<uint8_t> bytes) {
  std::string photo = Photo();
  for (uint8_t byte : bytes) photo[offset++] = static_cast<char>(byte);
  return photo;
}

class NotShown : public testing_support::DecoderFixture {
 protected:
  void SetUp() override { StartAllDecoders(); }
};

TEST_F(NotShown, EachKindOfFileHasItsReason) {
  // Guards the fixed offsets: if the sample is replaced by one laid out differently, the test
  // stops here instead of patching unrelated bytes. The cast is needed because a signed char would
  // hold 0xC0 as a negative number.
  ASSERT_EQ(static_cast<uint8_t>(Photo()[kFrameMarker]), 0xC0);
  testing_support::MakeHostDirectory(dir / "FOLDER");
  // EOI.JPG is cut at 0x9E, before the 0xFF that introduces the frame marker, so an end marker
  // follows without a frame header. CUT.JPG is cut at 0xA5, inside the frame header and just
  // before the width. PHOTO.JPG is intact, so the decoder's refusal is the reason left.
  const struct {
    const char* name;
    std::string contents;  // "" for no file
    NotShownReason reason;
  } cases[] = {
      {"MISSING.JPG", "", NotShownReason::kNoSuchFile},
      {"NODIR\\X.JPG", "", NotShownReason::kNoSuchFile},
      {"FOLDER", "", NotShownReason::kUnreadable},
      {"NOTE.TXT", "This is a text file.\r\n", NotShownReason::kNotAnImage},
      {"EMPTY.GIF", std::string(1, '\0').substr(1), NotShownReason::kNotAnImage},
      // SOF2 is shown; SOF6 (differential progressive) is not.
      {"PROG.JPG", PhotoWith(kFrameMarker, {0xC6}), NotShownReason::kProgressiveJpeg},
      {"LOSSLESS.JPG", PhotoWith(kFrameMarker, {0xC3}), NotShownReason::kLosslessJpeg},
      {"HIER.JPG", PhotoWith(kFrameMarker, {0xC5}), NotShownReason::kHierarchicalJpeg},
      {"ARITH.JPG", PhotoWith(kFrameMarker, {0xC9}), NotShownReason::kArithmeticJpeg},
      {"TWELVE.JPG", PhotoWith(kPrecision, {12}), NotShownReason::kJpegPrecision},
      {"WIDE.JPG", PhotoWith(kWidth, {0x55, 0x53}), NotShownReason::kJpegTooWide},
      {"TWO.JPG", PhotoWith(kComponents, {2}), NotShownReason::kJpegComponents},
      {"SAMPLE.JPG", PhotoWith(kFirstSampling, {0x12}), NotShownReason::kJpegSampling},
      {"EOI.JPG", Photo().substr(0, kFrameMarker - 1) + "\xFF\xD9", NotShownReason::kDamagedJpeg},
      {"CUT.JPG", Photo().substr(0, kFrameMarker + 6), NotShownReason::kJpegEndsEarly},
      {"PHOTO.JPG", Photo(), NotShownReason::kRefusedByDecoder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EMPTY.GIF has empty contents like the missing files, so its name has to tell that it is to
    // be written.
    const bool isFile = !c.contents.empty() || std::string(c.name) == "EMPTY.GIF";
    if (isFile) WriteHostFile(dir / c.name, c.contents);
    EXPECT_EQ(WhyNotShown(std::string("C:\\") + c.name), c.reason) << NotShownText(c.reason);
  }
}

TEST_F(NotShown, OneLineForTheHostNamesTheFileAndWhy) {
  WriteHostFile(dir / "PROG.JPG", PhotoWith(kFrameMarker, {0xC6}));
  std::string reports;
  platform::CaptureHostReports(&reports);
  ReportFileNotShown("lyv", "C:\\PICS\\X.JPG", "C:\\PICS\\X.JPG");
  ReportFileNotShown("lyv", "C:\\PROG.JPG", "C:\\PROG.JPG");
  ReportFileNotShown("lyvdump", "/nowhere/x.jpg", "");
  // Ends the capture while the string still exists, since it was given the address of a local
  // variable.
  platform::CaptureHostReports(nullptr);
  EXPECT_EQ(reports,
            "lyv: C:\\PICS\\X.JPG: no such file\n"
            "lyv: C:\\PROG.JPG: progressive JPEG is not supported\n"
            "lyvdump: /nowhere/x.jpg: no such file\n");
  EXPECT_EQ(pc.console, "");  // the screen is not touched
}

}  // namespace
}  // namespace viewer
