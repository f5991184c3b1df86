#pragma once
// The transfers each platform gives the shared file code: one read or write at the
// file's position, or at an offset when one is given. The bytes moved (a read gives 0
// at the end of the file), or -1 minus the error number of a failure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/files.h"

namespace host::platform {

// Closes an open file without a check: for a file left open by an early end.
void CloseQuietly(const File& file);

// Windows: undoes every lock still held, for the end of the process (on Linux a lock
// goes with its descriptor at once).
void UnlockAll();

// Removes a file by name, ignoring failures; safe in a signal handler.
void RemoveFile(const char* name);

// Creates a new file for writing, exclusively (a symbolic link is never followed): 0,
// kFileExistsError when anything stands under the name, or the error number.
int TryCreateNew(std::string_view name, File& file);

// Puts a folder's entries on the medium ("" for the current folder): a name just
// given there survives a power loss. A folder or file system that cannot be synced
// is passed by.
void SyncFolder(const std::string& folder, Site site);

// A change of the unfinished files is one step that no stop lands in: on Linux a
// stop's signal that comes meanwhile waits for its end (DeferStop); on Windows the
// control thread, which removes the files, waits for it. The removal itself, for the
// control thread to wait by.
void BeginListChange();
void EndListChange();
void BeginListRemoval();
void EndListRemoval();
// For a stop's signal handler on Linux: true when a change is under way, which then
// raises the signal again at its end; the handler returns at once.
bool DeferStop(int signal);

long long ReadSome(const File& file, void* buffer, size_t size, const uint64_t* offset);
long long WriteSome(const File& file, const void* data, size_t size, const uint64_t* offset);

}  // namespace host::platform
