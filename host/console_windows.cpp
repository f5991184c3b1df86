#include <windows.h>

#include "host/console.h"
#include "host/console_platform.h"
#include "host/io_error.h"
#include "host/wide_windows.h"

#include <string>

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

// A console takes UTF-16 through WriteConsoleW, so every name and glyph shows as it
// is, whatever the console's code page; a file or pipe gets the UTF-8 bytes.
bool IsConsole(HANDLE out) {
  DWORD mode = 0;
  return Usable(out) && GetConsoleMode(out, &mode) != 0;
}

int WriteToConsole(HANDLE out, const char* data, size_t size) {
  std::wstring text = windows::Wide(std::string_view(data, size));
  const wchar_t* next = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD chunk = left > 0x4000 ? 0x4000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteConsoleW(out, next, chunk, &written, nullptr))
      return ErrorNumberFor(static_cast<int>(GetLastError()));
    if (written == 0) return kShortWrite;
    next += written;
    left -= written;
  }
  return 0;
}

int WriteTo(HANDLE out, const char* data, size_t size) {
  if (!Usable(out)) return kFileNotOpen;
  if (IsConsole(out)) return WriteToConsole(out, data, size);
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

// A console shows SGR sequences once its virtual-terminal mode is on; where that mode
// cannot be set (an older console) the output goes without colour.
bool TerminalTakesColour() {
  HANDLE out = Stdout();
  DWORD mode = 0;
  if (!IsConsole(out) || GetConsoleMode(out, &mode) == 0) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool ConsoleTakesUnicode() {
  static const bool console = IsConsole(Stdout());
  return console;
}

int WriteStdout(const char* data, size_t size) {
  return WriteTo(Stdout(), data, size);
}

int WriteStderr(const char* data, size_t size) {
  return WriteTo(GetStdHandle(STD_ERROR_HANDLE), data, size);
}

}  // namespace platform
}  // namespace host
