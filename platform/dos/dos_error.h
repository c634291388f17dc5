// DOS error numbers, as the file services return them (0 is success).
#pragma once

#include <cstdint>

namespace platform::dos {

using DosError = uint16_t;

// Must stay zero: callers such as ChangeDirectory test a returned error as a condition, so a
// nonzero success would be passed up as a failure.
inline constexpr DosError kOk = 0;
inline constexpr DosError kInvalidFunction = 1;
inline constexpr DosError kFileNotFound = 2;
// ResolveDosPath gives this for a missing folder on the way; when just the last component is
// missing it returns kOk with exists false.
inline constexpr DosError kPathNotFound = 3;
inline constexpr DosError kTooManyOpenFiles = 4;
inline constexpr DosError kAccessDenied = 5;
inline constexpr DosError kInvalidHandle = 6;
inline constexpr DosError kInsufficientMemory = 8;
inline constexpr DosError kInvalidBlock = 9;
inline constexpr DosError kInvalidAccessCode = 12;
inline constexpr DosError kInvalidDrive = 15;
inline constexpr DosError kRemoveCurrentDirectory = 16;
inline constexpr DosError kNotSameDevice = 17;
inline constexpr DosError kNoMoreFiles = 18;
inline constexpr DosError kWriteProtect = 19;
// Unlike kInvalidDrive, the letter is mapped here, but its host folder cannot be made or opened.
inline constexpr DosError kDriveNotReady = 21;
inline constexpr DosError kWriteFault = 29;
inline constexpr DosError kReadFault = 30;
inline constexpr DosError kFileExists = 80;

}  // namespace platform::dos
