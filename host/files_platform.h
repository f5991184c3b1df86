#pragma once
// The transfers each platform gives the shared file code: one read or write at the
// file's position, or at an offset when one is given. The bytes moved (a read gives 0
// at the end of the file), or -1 minus the error number of a failure.

#include <cstddef>
#include <cstdint>

#include "host/files.h"

namespace host::platform {

// Closes an open file without a check: for a file left open by an early end.
void CloseQuietly(const File& file);

// Removes a file by name, ignoring failures; safe in a signal handler.
void RemoveFile(const char* name);

long long ReadSome(const File& file, void* buffer, size_t size, const uint64_t* offset);
long long WriteSome(const File& file, const void* data, size_t size, const uint64_t* offset);

}  // namespace host::platform
