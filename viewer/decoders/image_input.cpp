// The decoders' shared input. Probes read their headers with direct block
// reads (SeekImageFile, ReadImageFile); row loops read the image data through
// the one input buffer with ReadBytes, which refills it from the file when a
// request would run past its end. Failures never stop a reader: they leave a
// pending result that the next TakeIoResult returns and clears.
#include "viewer/decoders/image_input.h"

#include <algorithm>
#include <cstring>

#include "viewer/decoders/image_info.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

ImageInput imageInput;

namespace {

namespace dos = platform::dos;

// The runtime's code for an operation on a file that is not open.
constexpr uint16_t kIoFileNotOpen = 103;

void SetIoResult(uint16_t code) {
  if (code != 0) imageInput.ioResult = code;
  if (code == kIoPastEnd) imageInput.readPastEnd = true;
}

}  // namespace

void SetInputBuffer(uint8_t* buffer) {
  imageInput.inputBuffer = buffer;
  ResetInput();
}

bool OpenImageFile(const std::string& name) {
  // Opening again closes the file before, as the runtime's reset does.
  if (imageInput.fileOpen) CloseImageFile();
  imageInput.ioResult = 0;
  imageInput.readPastEnd = false;
  ClearPerFileOutputFlags();
  // Never cut: the file services refuse a name past DOS's limits, where a
  // cut one could name another file.
  const std::string& path = name;
  // The high-quality palette of mode 11 is read from this image's companion.
  output.hqImageName = path;
  dos::Handle handle = 0;
  dos::DosError error = dos::Open(path, dos::OpenMode::kRead, handle);
  if (error != dos::kOk) {
    SetIoResult(error);
    return false;
  }
  imageInput.imageFile = handle;
  imageInput.fileOpen = true;
  uint32_t size = 0;
  error = dos::FileSize(handle, size);
  if (error != dos::kOk) {
    SetIoResult(error);
    return false;
  }
  imageInfo.fileSize = size;
  return true;
}

void CloseImageFile() {
  imageInput.ioResult = 0;
  if (!imageInput.fileOpen) return;
  dos::Close(imageInput.imageFile);
  imageInput.fileOpen = false;
  imageInput.imageFile = 0;
}

uint16_t TakeIoResult() {
  const uint16_t result = imageInput.ioResult;
  imageInput.ioResult = 0;
  return result;
}

void ReadBytes(void* destination, uint16_t count) {
  ImageInput& in = imageInput;
  if (in.inputPos + count > 65535 || in.inputPos + count > kInputBufferBytes) RefillInput();
  // The copy never leaves the buffer; a request larger than the buffer gets
  // zeros for the part that cannot be there.
  auto* out = static_cast<uint8_t*>(destination);
  uint32_t available = in.inputPos < kInputBufferBytes ? kInputBufferBytes - in.inputPos : 0;
  uint32_t copied = in.inputBuffer ? std::min<uint32_t>(count, available) : 0;
  if (copied > 0) std::memcpy(out, in.inputBuffer + in.inputPos, copied);
  if (copied < count) std::memset(out + copied, 0, count - copied);
  // Past the valid bytes the position stays, so the next call returns the
  // same bytes again.
  if (in.inputPos + count > in.inputFill)
    SetIoResult(kIoPastEnd);
  else
    in.inputPos += count;
}

void RefillInput() {
  ImageInput& in = imageInput;
  if (!in.inputBuffer) return;
  const uint32_t fill = std::min(in.inputFill, kInputBufferBytes);
  const uint32_t pos = std::min(in.inputPos, fill);
  const uint32_t unread = fill - pos;
  if (unread >= kInputBufferBytes) return;
  if (unread > 0 && pos > 0) std::memmove(in.inputBuffer, in.inputBuffer + pos, unread);
  uint32_t done = 0;
  if (in.fileOpen) {
    // A short read at the end of the file is no error here.
    SetIoResult(dos::Read(in.imageFile, in.inputBuffer + unread, kInputBufferBytes - unread, done));
  } else {
    SetIoResult(kIoFileNotOpen);
  }
  in.inputFill = unread + std::min(done, kInputBufferBytes - unread);
  in.inputPos = 0;
}

void ResetInput() {
  imageInput.inputPos = kInputBufferBytes;
  imageInput.inputFill = kInputBufferBytes;
}

bool SeekImageFile(uint32_t offset) {
  if (!imageInput.fileOpen) {
    SetIoResult(kIoFileNotOpen);
    return false;
  }
  uint32_t position = 0;
  const dos::DosError error =
      dos::Seek(imageInput.imageFile, static_cast<int32_t>(offset), dos::SeekOrigin::kStart, position);
  SetIoResult(error);
  return error == dos::kOk;
}

bool ReadImageFile(void* destination, uint32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  if (!imageInput.fileOpen) {
    std::memset(out, 0, count);
    SetIoResult(kIoFileNotOpen);
    return false;
  }
  uint32_t done = 0;
  const dos::DosError error = dos::Read(imageInput.imageFile, out, count, done);
  done = std::min(done, count);
  // What the file did not give is zero, so no reader meets stale memory.
  if (done < count) std::memset(out + done, 0, count - done);
  if (error != dos::kOk) {
    SetIoResult(error);
    return false;
  }
  if (done < count) {
    SetIoResult(kIoPastEnd);
    return false;
  }
  return true;
}

uint32_t ImageFilePosition() {
  if (!imageInput.fileOpen) {
    SetIoResult(kIoFileNotOpen);
    return 0;
  }
  uint32_t position = 0;
  SetIoResult(dos::Seek(imageInput.imageFile, 0, dos::SeekOrigin::kCurrent, position));
  return position;
}

}  // namespace viewer
