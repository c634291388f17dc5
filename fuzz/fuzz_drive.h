// Drive C of the fuzz targets: a private host folder made at the first
// input and removed at exit, holding the input as one file.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input to C:\<name> (a plain 8.3 name); false when it could
// not be written whole.
bool PutInputOnDriveC(const uint8_t* data, size_t size, const char* name);
