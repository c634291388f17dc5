// Reading a DOS text file line by line: a line ends at LF (a CR before it is
// dropped) or at the end of the file; Ctrl-Z ends the file. A line longer than
// the limit is cut and the rest of it skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/files.h"

namespace common {

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  platform::dos::DosError Open(std::string_view path);
  // False at the end of the file or on a read error (then Error() tells it).
  bool ReadLine(std::string& line, size_t maxLength = 255);
  platform::dos::DosError Error() const { return error_; }
  void Close();

 private:
  bool Fill();
  platform::dos::Handle handle_ = 0;
  bool open_ = false;
  bool atEnd_ = false;
  platform::dos::DosError error_ = 0;
  uint32_t position_ = 0, filled_ = 0;
  char buffer_[4096];
};

}  // namespace common
