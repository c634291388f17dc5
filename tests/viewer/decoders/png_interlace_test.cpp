// The temporary file of interlaced PNG images: where it is made (the common
// library's temporary folder), and that an end of the program in the middle
// of a decode (a signal's Halt) deletes it through the exit procedures.
#include "viewer/decoders/png_interlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/environment.h"
#include "platform/program.h"
#include "support/decoder_fixture.h"
#include "support/png_builder.h"
#include "support/test_support.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/decoders/png.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace viewer {
namespace {

namespace fs = std::filesystem;

// Where the temporary file stands when the first rows reach the display.
std::vector<std::string>* tempFolders = nullptr;
const testing_support::TempDir* folder = nullptr;

bool HaltAtFirstRows(uint16_t) {
  for (const char* place : {"", "SCRATCH/", "WORK/"})
    if (fs::exists(*folder / (std::string(place) + "ILPNGTMP.$$$"))) tempFolders->push_back(place);
  platform::Halt(128 + 15);
}

class PngTempFile : public testing_support::DecoderFixture {
 protected:
  std::vector<std::string> seen;

  void SetUp() override {
    testing_support::MakeHostDirectory(dir / "SCRATCH");
    testing_support::MakeHostDirectory(dir / "WORK");
    testing_support::WriteHostFile(dir / "I.PNG", png_builder::RgbFile(64, 48, true));
    ASSERT_EQ(platform::dos::ChangeDirectory("C:\\WORK"), platform::dos::kOk);
    platform::dos::UnsetEnv("TEMP");
    platform::dos::UnsetEnv("TMP");
    OutputInit(buffer.data());
    InitFormatChain();
    PngRegister();
    tempFolders = &seen;
    folder = &dir;
  }

  // Decodes C:\I.PNG until its first rows are shown, where the program is
  // ended; then the exit procedures run as at every end.
  void DecodeUntilEnded() {
    ASSERT_TRUE(OpenImageFile("C:\\I.PNG"));
    imageInfo.outputMode = 5;
    ASSERT_TRUE(formatChain());
    output.byteOrderBgr = true;
    output.displayColours = 280;
    ASSERT_TRUE(decodeSteps.beginDecode());
    output.showRows = HaltAtFirstRows;
    const auto ended = testing_support::RunUntilHalt([] { decodeSteps.runDecode(); });
    EXPECT_TRUE(ended.halted);
    platform::RunExitProcedures();
    EndOutput();
    CloseImageFile();
  }
};

TEST_F(PngTempFile, AnEndDuringTheDecodeDeletesIt) {
  struct Row {
    const char* temp;  // nullptr: unset
    const char* tmp;
    const char* folder;  // where the file is made
  } rows[] = {
      {"C:\\SCRATCH", nullptr, "SCRATCH/"},
      {"", "C:\\SCRATCH\\", "SCRATCH/"},  // an empty TEMP counts as unset
      {nullptr, nullptr, ""},             // C:\ itself
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    seen.clear();
    if (row.temp) platform::dos::SetEnv("TEMP", row.temp);
    if (row.tmp) platform::dos::SetEnv("TMP", row.tmp);
    DecodeUntilEnded();
    EXPECT_EQ(seen, std::vector<std::string>{row.folder});
    for (const char* place : {"", "SCRATCH/", "WORK/"})
      EXPECT_FALSE(fs::exists(dir / (std::string(place) + "ILPNGTMP.$$$"))) << place;
    platform::dos::UnsetEnv("TEMP");
    platform::dos::UnsetEnv("TMP");
  }
}

}  // namespace
}  // namespace viewer
