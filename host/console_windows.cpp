#include <windows.h>

#include "host/console.h"
#include "host/console_platform.h"
#include "host/io_error.h"

namespace host {
namespace {

HANDLE Stdout() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool HasStdout() {
  HANDLE out = Stdout();
  return out != nullptr && out != INVALID_HANDLE_VALUE;
}

}  // namespace

// Handles are not handed out again the way descriptors are: a program started without
// standard output has none, and its first write that reaches it fails.
void GuardStandardStreams() {}

namespace platform {

bool StdoutIsTerminal() {
  return HasStdout() && GetFileType(Stdout()) == FILE_TYPE_CHAR;
}

// The bytes go out unchanged, with no code-page translation.
int WriteStdout(const char* data, size_t size) {
  if (!HasStdout()) return kFileNotOpen;
  while (size > 0) {
    DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(Stdout(), data, chunk, &written, nullptr))
      return ErrorNumberFor(static_cast<int>(GetLastError()));
    if (written == 0) return kShortWrite;
    data += written;
    size -= written;
  }
  return 0;
}

}  // namespace platform
}  // namespace host
