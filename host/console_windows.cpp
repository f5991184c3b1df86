#include <windows.h>

#include "host/console.h"
#include "host/console_platform.h"
#include "host/io_error.h"

namespace host {
namespace {

HANDLE Stdout() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool HasStdout() {
  return Usable(Stdout());
}

int WriteTo(HANDLE out, const char* data, size_t size) {
  if (!Usable(out)) return kFileNotOpen;
  while (size > 0) {
    DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(out, data, chunk, &written, nullptr))
      return ErrorNumberFor(static_cast<int>(GetLastError()));
    if (written == 0) return kShortWrite;
    data += written;
    size -= written;
  }
  return 0;
}

}  // namespace

// Handles are not handed out again the way descriptors are: a program started without
// standard output has none, and its first write that reaches it fails.
void GuardStandardStreams() {}

namespace platform {

bool StdoutIsTerminal() {
  return HasStdout() && GetFileType(Stdout()) == FILE_TYPE_CHAR;
}

const char* const kHostLineEnd = "\r\n";

// The bytes go out as they are, with no translation to the console's code page, so
// the C64's glyphs are not written.
bool ConsoleTakesUnicode() {
  return false;
}

// The bytes go out unchanged, with no code-page translation.
int WriteStdout(const char* data, size_t size) {
  return WriteTo(Stdout(), data, size);
}

int WriteStderr(const char* data, size_t size) {
  return WriteTo(GetStdHandle(STD_ERROR_HANDLE), data, size);
}

}  // namespace platform
}  // namespace host
