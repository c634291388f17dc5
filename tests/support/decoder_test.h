// The fixture of a decoder's tests: the virtual PC over a private folder
// (drive C:), and a file of that folder probed or decoded with only the
// decoder under test on the chain.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/chain_decode.h"
#include "support/test_support.h"
#include "support/tool_images.h"

namespace testing_support {

class DecoderTest : public ::testing::Test {
 protected:
  // fileName: the 8.3 name the tests write ("T.BMP").
  DecoderTest(void (*registerDecoder)(), std::string fileName)
      : registerDecoder_(registerDecoder), fileName_(std::move(fileName)) {}

  TempDir dir;
  VirtualPc pc{"C=" + dir.path()};

  // Writes the file and probes it in the given output mode; imageInfo then
  // holds what the probe found.
  bool Probe(const std::string& bytes, uint8_t mode = 5);
  // The directory's information text of what the last probe found.
  std::string DirectoryText() const;
  // Writes the file and decodes it.
  ChainPicture Decode(const std::string& bytes, uint8_t mode = 5) { return Decode(bytes, InMode(mode)); }
  ChainPicture Decode(const std::string& bytes, const ChainOptions& options);
  // Decodes a file as it stands in the folder (written by a tool): the
  // test's own file, or another one by its name.
  ChainPicture DecodeFile(ChainOptions options = {}) { return DecodeFile(fileName_, options); }
  ChainPicture DecodeFile(const std::string& name, uint8_t mode = 5) { return DecodeFile(name, InMode(mode)); }
  ChainPicture DecodeFile(const std::string& name, ChainOptions options);
  // A shell command in the folder, its complaints dropped; false when it
  // fails (a tool is missing).
  bool Shell(const std::string& command) { return RunIn(dir.path(), "(" + command + ") 2>/dev/null"); }
  // A row of a picture, empty when it was never delivered.
  static std::vector<uint8_t> Row(const ChainPicture& picture, size_t row) {
    return row < picture.rows.size() ? picture.rows[row] : std::vector<uint8_t>{};
  }

 private:
  static ChainOptions InMode(uint8_t mode) {
    ChainOptions options;
    options.outputMode = mode;
    return options;
  }

  void (*registerDecoder_)();
  std::string fileName_;
};

}  // namespace testing_support
