// Failures put into the host calls under the file services, for tests of
// what a program does when a write or a close fails: each is armed for one
// host file (by its path) and off otherwise. The test binary's own close and
// pwrite stand in front of the C library's.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// Writes to the file fail (EIO) once bytesBefore bytes were written to it.
void FailWritesTo(const std::string& hostPath, uint64_t bytesBefore = 0);
// The next close of the file reports EIO (the descriptor is closed all the
// same, as Linux does).
void FailCloseOf(const std::string& hostPath);
void ClearFileFaults();
// Closes that reported a failure since the faults were armed.
int FailedCloses();

}  // namespace testing_support
