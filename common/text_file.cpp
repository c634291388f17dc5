// The line reader of DOS text files.
#include "common/text_file.h"

namespace common {

TextFile::~TextFile() { Close(); }

platform::dos::DosError TextFile::Open(std::string_view path) {
  Close();
  atEnd_ = false;
  error_ = platform::dos::kOk;
  position_ = filled_ = 0;
  error_ = platform::dos::Open(path, platform::dos::OpenMode::kRead, handle_);
  open_ = error_ == platform::dos::kOk;
  return error_;
}

bool TextFile::Fill() {
  if (!open_ || atEnd_ || error_ != platform::dos::kOk) return false;
  uint32_t done = 0;
  error_ = platform::dos::Read(handle_, buffer_, sizeof buffer_, done);
  position_ = 0;
  filled_ = error_ == platform::dos::kOk ? done : 0;
  if (filled_ == 0) atEnd_ = true;
  return filled_ != 0;
}

bool TextFile::ReadLine(std::string& line, size_t maxLength) {
  line.clear();
  bool any = false;
  for (;;) {
    if (position_ == filled_ && !Fill()) break;
    char c = buffer_[position_++];
    if (c == '\x1A') {
      // Ctrl-Z ends the file, whatever follows it.
      atEnd_ = true;
      position_ = filled_ = 0;
      break;
    }
    any = true;
    if (c == '\n') break;
    // One character beyond the limit is kept, so that a CR before the LF of
    // a full line can still be told apart and dropped.
    if (line.size() <= maxLength) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > maxLength) line.resize(maxLength);
  return any && error_ == platform::dos::kOk;
}

void TextFile::Close() {
  if (open_) platform::dos::Close(handle_);
  open_ = false;
  handle_ = 0;
}

}  // namespace common
