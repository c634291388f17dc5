// The shared input of the decoders: one open image file, read through the one
// 65528-byte input buffer, with the pending I/O result of the file layer
// (code 100: a read went past the available data).
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/files.h"

namespace viewer {

// The one input buffer of all decoders and the JPEG decoder: as large as one
// memory segment allows.
inline constexpr uint32_t kInputBufferBytes = 65528;
inline constexpr uint16_t kIoPastEnd = 100;

struct ImageInput {
  platform::dos::Handle imageFile = 0;
  bool fileOpen = false;
  uint8_t* inputBuffer = nullptr;   // kInputBufferBytes (65528) bytes
  uint32_t inputPos = 0;            // next unread byte
  uint32_t inputFill = 0;           // valid bytes in the buffer
  uint16_t ioResult = 0;            // pending I/O error, 0 = none
  // A read went past the end of the data since the file was opened or the
  // flag cleared; unlike ioResult, no reader takes it (for lyvdump's warning).
  bool readPastEnd = false;
};
extern ImageInput imageInput;

// Hands the input buffer to the decoders (at start-up, through OutputInit).
void SetInputBuffer(uint8_t* buffer);

// Opens the file read-only (name cut to 79 characters), clears the output
// stage's per-file flags, stores imageInfo.fileSize; true without I/O error.
bool OpenImageFile(const std::string& name);
void CloseImageFile();
// Returns the pending I/O result and clears it.
uint16_t TakeIoResult();
// A read went past the end of the data: the rest of the image is not there.
inline bool InputEnded() { return imageInput.ioResult == kIoPastEnd; }

// Buffered reads of the image data.
void ReadBytes(void* destination, uint16_t count);
void RefillInput();
void ResetInput();

// Direct access for the probes (header reads); failures set ioResult.
bool SeekImageFile(uint32_t offset);
// Reads count bytes; a short read sets ioResult to 100 and returns false.
bool ReadImageFile(void* destination, uint32_t count);
uint32_t ImageFilePosition();

}  // namespace viewer
