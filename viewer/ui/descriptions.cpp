// DESCRIPT.ION read, rewritten and extended.
//
// The file is read with a reader of its own: every byte is data (a Ctrl-Z,
// a NUL), a line ends at LF (a CR before it, or a CR last in the file,
// belongs to the line end). Each line is split as it streams past
// (description_line.h); a rewrite then writes it back from the file's own
// bytes, seeking back for a line longer than the buffer, so no line is ever
// cut. The new file is written to TEMPDESC.$$$ and replaced safely
// (common/safe_replace.h): every write and the close checked, the old file
// never erased before the new one is in its place.
#include "viewer/ui/descriptions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/file_names.h"
#include "common/memory.h"
#include "common/safe_replace.h"
#include "platform/dos/dos_names.h"
#include "viewer/ui/description_line.h"

namespace viewer {

namespace dos = platform::dos;

DescriptionsWrite descriptionsWrite = dos::Write;

namespace {

constexpr const char* kFileName = "DESCRIPT.ION";
constexpr const char* kTempName = "TEMPDESC.$$$";
constexpr uint32_t kBufferBytes = 4096;
constexpr uint8_t kFileAttributes = dos::kAttrHidden | dos::kAttrArchive;
constexpr uint8_t kCtrlZ = 0x1A;

struct DescriptionsState {
  std::string folder;  // ends in '\'
  // The rewrite in progress, here so that an end of the program in the
  // middle finds it (the safe write's exit procedure deletes TEMPDESC.$$$).
  common::SafeWrite rewrite;
  // Appending.
  bool appendOpen = false;
  bool appendFailed = false;
  std::string appendLineEnd;  // ends the file's last line before the first line added
  bool appendOverCtrlZ = false;  // the first line goes over the file's closing Ctrl-Z
  bool appendCreated = false, appendWrote = false;
  dos::Handle appendHandle = 0;
};
DescriptionsState state;

std::string FilePath() { return state.folder + kFileName; }

// A block of the DOS arena for the length of one operation.
struct ArenaBlock {
  char* bytes = nullptr;
  explicit ArenaBlock(size_t size) : bytes(common::AllocText(size)) {}
  ~ArenaBlock() { common::FreeText(bytes, 0); }
  ArenaBlock(const ArenaBlock&) = delete;
  ArenaBlock& operator=(const ArenaBlock&) = delete;
};

// A file opened for reading, closed when done with.
struct ReadHandle {
  dos::Handle handle = 0;
  bool open = false;
  ~ReadHandle() {
    if (open) dos::Close(handle);
  }
};

// Reads the file through a window of the buffer; positions are offsets in
// the file. Any read error is kept and ends the reading.
class ByteReader {
 public:
  ByteReader(dos::Handle handle, char* buffer) : handle_(handle), buffer_(buffer) {}
  bool failed() const { return failed_; }
  uint32_t position() const { return windowStart_ + index_; }

  // The byte at the position plus ahead, or -1 at the end (or on an error).
  int Peek(uint32_t ahead = 0) {
    if (index_ + ahead >= filled_ && !Fill(ahead + 1)) return -1;
    return static_cast<uint8_t>(buffer_[index_ + ahead]);
  }
  void Skip(uint32_t count) { index_ += count; }
  // The bytes available at the position, at most `most`.
  uint32_t Available(uint32_t most) {
    if (index_ >= filled_ && !Fill(1)) return 0;
    return std::min(most, filled_ - index_);
  }
  const char* Data() const { return buffer_ + index_; }

  bool SeekTo(uint32_t position) {
    if (position >= windowStart_ && position <= windowStart_ + filled_) {
      index_ = position - windowStart_;
      return true;
    }
    uint32_t at = 0;
    if (dos::Seek(handle_, static_cast<int32_t>(position), dos::SeekOrigin::kStart, at) != dos::kOk) {
      failed_ = true;
      return false;
    }
    windowStart_ = position;
    index_ = filled_ = 0;
    return true;
  }

 private:
  // Keeps the bytes from the position and reads more behind them, until
  // `wanted` are there or the file ends.
  bool Fill(uint32_t wanted) {
    if (failed_) return false;
    if (index_ > 0) {
      std::memmove(buffer_, buffer_ + index_, filled_ - index_);
      windowStart_ += index_;
      filled_ -= index_;
      index_ = 0;
    }
    while (filled_ < wanted) {
      uint32_t done = 0;
      if (dos::Read(handle_, buffer_ + filled_, kBufferBytes - filled_, done) != dos::kOk) {
        failed_ = true;
        return false;
      }
      if (done == 0) return false;
      filled_ += done;
    }
    return true;
  }

  dos::Handle handle_;
  char* buffer_;
  bool failed_ = false;
  uint32_t windowStart_ = 0, index_ = 0, filled_ = 0;
};

// Collects output in the buffer; a failed or short write is kept.
class ByteWriter {
 public:
  ByteWriter(dos::Handle handle, char* buffer) : handle_(handle), buffer_(buffer) {}
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }
  void Put(const char* bytes, uint32_t count, bool lower = false) {
    while (count > 0 && !failed_) {
      if (filled_ == kBufferBytes) Flush();
      const uint32_t part = std::min(count, kBufferBytes - filled_);
      std::memcpy(buffer_ + filled_, bytes, part);
      if (lower) {
        for (uint32_t i = filled_; i < filled_ + part; ++i) {
          if (buffer_[i] >= 'A' && buffer_[i] <= 'Z') buffer_[i] = static_cast<char>(buffer_[i] - 'A' + 'a');
        }
      }
      filled_ += part;
      bytes += part;
      count -= part;
    }
  }
  void Put(const std::string& text) { Put(text.data(), static_cast<uint32_t>(text.size())); }
  void Flush() {
    if (failed_ || filled_ == 0) return;
    uint32_t done = 0;
    if (descriptionsWrite(handle_, buffer_, filled_, done) != dos::kOk || done != filled_) failed_ = true;
    filled_ = 0;
  }

 private:
  dos::Handle handle_;
  char* buffer_;
  bool failed_ = false;
  uint32_t filled_ = 0;
};

// Copies the file's bytes [from, to) to the writer.
void CopyRange(ByteReader& reader, ByteWriter& writer, uint32_t from, uint32_t to, bool lower) {
  if (from >= to) return;
  if (!reader.SeekTo(from)) {
    writer.Fail();
    return;
  }
  uint32_t left = to - from;
  while (left > 0 && !writer.failed()) {
    const uint32_t part = reader.Available(left);
    // The file ended early (it changed under the pass): the line would be cut.
    if (part == 0) {
      writer.Fail();
      return;
    }
    writer.Put(reader.Data(), part, lower);
    reader.Skip(part);
    left -= part;
  }
}

// Splits the line at the reader's position; false at the end of the file.
// lineStart and next (where the next line begins) are file offsets.
bool ReadLine(ByteReader& reader, LineSplit& split, uint32_t& lineStart, uint32_t& next) {
  lineStart = reader.position();
  if (reader.Peek() < 0) return false;
  SplitStart(split);
  for (;;) {
    const int byte = reader.Peek();
    if (byte < 0) break;
    if (byte == '\n') {
      reader.Skip(1);
      break;
    }
    if (byte == '\r') {
      const int after = reader.Peek(1);
      if (after == '\n' || after < 0) {
        reader.Skip(after == '\n' ? 2 : 1);
        break;
      }
    }
    SplitByte(split, static_cast<uint8_t>(byte));
    reader.Skip(1);
  }
  SplitEnd(split);
  next = reader.position();
  return true;
}

// Writes one line after the handler: as read, composed, or not at all.
void WriteLine(ByteReader& reader, ByteWriter& writer, const LineSplit& split, uint32_t lineStart, uint32_t next,
               const std::string& name, const std::string& description, const std::string& ownData) {
  std::vector<LinePiece> pieces;
  switch (ComposeLine(split, name, description, ownData, pieces)) {
    case LineFate::kUnchanged:
      CopyRange(reader, writer, lineStart, next, false);
      break;
    case LineFate::kDropped:
      break;
    case LineFate::kComposed:
      for (const LinePiece& piece : pieces) {
        if (piece.fromLine) {
          CopyRange(reader, writer, lineStart + piece.from, lineStart + piece.to, piece.lower);
        } else {
          writer.Put(piece.text);
        }
      }
      writer.Put("\r\n", 2);
      break;
  }
  reader.SeekTo(next);
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

bool DescriptionsExist(std::string_view dir) {
  state.folder = common::WithBackslash(dir);
  // Found with the hidden bit, as its writers leave it hidden.
  dos::SearchRecord record;
  if (dos::FindFirst(FilePath(), dos::kAttrHidden | dos::kAttrSystem | dos::kAttrReadOnly, record) != dos::kOk)
    return false;
  return (record.attributes & (dos::kAttrDirectory | dos::kAttrVolume)) == 0;
}

bool PassDescriptions(bool rewrite, LineHandler handler) {
  ArenaBlock readBuffer(kBufferBytes);
  ArenaBlock writeBuffer(rewrite ? kBufferBytes : 0);
  if (readBuffer.bytes == nullptr || writeBuffer.bytes == nullptr) return false;
  ReadHandle file;
  if (dos::Open(FilePath(), dos::OpenMode::kRead, file.handle) != dos::kOk) return false;
  file.open = true;
  if (rewrite && common::BeginSafeWrite(FilePath(), state.rewrite, kTempName) != dos::kOk) return false;

  ByteReader reader(file.handle, readBuffer.bytes);
  ByteWriter writer(state.rewrite.handle, writeBuffer.bytes);
  LineSplit split;
  uint32_t lineStart = 0, next = 0;
  std::string name, description, ownData;
  while (!reader.failed() && !writer.failed() && ReadLine(reader, split, lineStart, next)) {
    name = split.name;
    description = split.description;
    ownData = split.ownData;
    // A name past 8.3 length names no listed entry: its line is only copied.
    if (!split.nameCut) handler(name, description, ownData);
    if (rewrite) WriteLine(reader, writer, split, lineStart, next, name, description, ownData);
  }
  if (!rewrite) return !reader.failed();
  writer.Flush();
  dos::Close(file.handle);
  file.open = false;
  if (reader.failed() || writer.failed()) {
    common::AbandonSafeWrite(state.rewrite);
    return false;
  }
  if (common::FinishSafeWrite(state.rewrite) != dos::kOk) return false;
  dos::SetAttributes(FilePath(), kFileAttributes);
  return true;
}

bool OpenForAppend() {
  if (state.appendOpen) return true;
  state.appendFailed = false;
  const std::string path = FilePath();
  dos::Handle handle = 0;
  dos::DosError error = dos::CreateNew(path, 0, handle);
  state.appendCreated = error == dos::kOk;
  if (error == dos::kFileExists) error = dos::Open(path, dos::OpenMode::kReadWrite, handle);
  if (error != dos::kOk) return false;
  state.appendWrote = false;
  // Where the lines go: at the end, over a Ctrl-Z that ends the file; and
  // what ends the last line first, so that no appended line joins it.
  uint32_t size = 0, at = 0, done = 0;
  uint8_t tail[2] = {};
  uint32_t end = 0;
  std::string lineEnd;
  bool ok = dos::FileSize(handle, size) == dos::kOk;
  if (ok && size > 0) {
    const uint32_t count = std::min<uint32_t>(size, 2);
    ok = dos::Seek(handle, static_cast<int32_t>(size - count), dos::SeekOrigin::kStart, at) == dos::kOk &&
         dos::Read(handle, tail, count, done) == dos::kOk && done == count;
    end = size;
    int last = tail[count - 1];
    if (last == kCtrlZ) {
      --end;
      last = count == 2 ? tail[0] : -1;
    }
    if (end > 0 && last == '\r') lineEnd = "\n";
    if (end > 0 && last != '\r' && last != '\n') lineEnd = "\r\n";
  }
  ok = ok && dos::Seek(handle, static_cast<int32_t>(end), dos::SeekOrigin::kStart, at) == dos::kOk;
  if (!ok) {
    dos::Close(handle);
    return false;
  }
  state.appendLineEnd = lineEnd;
  state.appendOverCtrlZ = end < size;
  state.appendHandle = handle;
  state.appendOpen = true;
  return true;
}

uint16_t AppendLine(std::string_view name, std::string_view description, std::string_view ownData) {
  if (!state.appendOpen) return dos::kInvalidHandle;
  if (name.empty()) return dos::kOk;
  std::string line = state.appendLineEnd + LowerCase(name);
  line += ' ';
  line += description;
  if (!ownData.empty()) {
    line += kFieldMark;
    line += kOwnLetter;
    line += ownData;
  }
  line += "\r\n";
  uint32_t start = 0, done = 0;
  dos::DosError error = dos::Seek(state.appendHandle, 0, dos::SeekOrigin::kCurrent, start);
  if (error == dos::kOk) error = descriptionsWrite(state.appendHandle, line.data(), static_cast<uint32_t>(line.size()), done);
  if (error == dos::kOk && done != line.size()) error = dos::kWriteFault;
  if (error != dos::kOk) {
    // A line cut short is taken back (and the Ctrl-Z it went over put
    // back), so that the file is as it was and no later line joins it.
    uint32_t at = 0;
    if (dos::Seek(state.appendHandle, static_cast<int32_t>(start), dos::SeekOrigin::kStart, at) == dos::kOk) {
      const char ctrlZ = static_cast<char>(kCtrlZ);
      if (state.appendOverCtrlZ) dos::Write(state.appendHandle, &ctrlZ, 1, done);
      dos::Write(state.appendHandle, nullptr, 0, done);
      if (state.appendOverCtrlZ) dos::Seek(state.appendHandle, static_cast<int32_t>(start), dos::SeekOrigin::kStart, at);
    }
    state.appendFailed = true;
  } else {
    state.appendLineEnd.clear();
    state.appendOverCtrlZ = false;
    state.appendWrote = true;
  }
  return error;
}

bool CloseAppend() {
  if (!state.appendOpen) return false;
  state.appendOpen = false;
  const bool closed = dos::Close(state.appendHandle) == dos::kOk;
  // A file made here that got no line is not left behind.
  if (state.appendCreated && !state.appendWrote) {
    dos::Delete(FilePath());
    return closed && !state.appendFailed;
  }
  dos::SetAttributes(FilePath(), kFileAttributes);
  return closed && !state.appendFailed;
}

}  // namespace viewer
