#include "host/console_windows.h"

#include "host/console.h"
#include "host/console_platform.h"
#include "host/files.h"
#include "host/io_error.h"
#include "host/process.h"
#include "host/wide_windows.h"

namespace host {
namespace windows {

bool EnableEscapeSequences(HANDLE console) {
  DWORD mode = 0;
  if (GetConsoleMode(console, &mode) == 0) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::string WithoutReverseVideo(std::string_view text) {
  static constexpr std::string_view kSequences[] = {"\x1b[7m", "\x1b[27m"};
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool dropped = false;
    for (std::string_view sequence : kSequences) {
      if (text.substr(i).starts_with(sequence)) {
        i += sequence.size();
        dropped = true;
        break;
      }
    }
    if (!dropped) shown += text[i++];
  }
  return shown;
}

bool ReaderHasGone(DWORD error) {
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace windows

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

// Reverse video reaches a console as SGR sequences once it processes them; a classic
// console that cannot shows the glyphs alone. Asked once per handle.
bool TakesEscapeSequences(HANDLE out) {
  static HANDLE asked = nullptr;
  static bool takes = false;
  if (out != asked) {
    asked = out;
    takes = windows::EnableEscapeSequences(out);
  }
  return takes;
}

int WriteToConsole(HANDLE out, const char* data, size_t size) {
  std::string_view utf8(data, size);
  std::string plain;
  if (!TakesEscapeSequences(out) && utf8.find('\x1b') != std::string_view::npos) {
    plain = windows::WithoutReverseVideo(utf8);
    utf8 = plain;
  }
  std::wstring text = windows::Wide(utf8);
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

// A companion tool whose standard output goes into a pipe nobody reads any more ends
// at once and says nothing, as one on Linux does: a half-made file goes first, as
// after Ctrl-C. IMGPUT and diskmend report it as the failure it is.
void EndOnGoneReader(HANDLE out, DWORD error) {
  if (out != Stdout() || !windows::ReaderHasGone(error) || CurrentConsoleStyle() != ConsoleStyle::kHost)
    return;
  RemoveUnfinishedFiles();
  EndProcess(kInterruptedStatus);
}

int WriteTo(HANDLE out, const char* data, size_t size) {
  if (!Usable(out)) return kFileNotOpen;
  if (IsConsole(out)) return WriteToConsole(out, data, size);
  while (size > 0) {
    DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(out, data, chunk, &written, nullptr)) {
      DWORD error = GetLastError();
      EndOnGoneReader(out, error);
      return ErrorNumberFor(static_cast<int>(error));
    }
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

// Always: a console gets every glyph through the wide calls, and a file or pipe gets
// UTF-8, so that names are shown, and made, the same wherever the output goes.

// A console shows SGR sequences once its virtual-terminal mode is on; where that mode
// cannot be set (an older console) the output goes without colour.
bool TerminalTakesColour() {
  HANDLE out = Stdout();
  return IsConsole(out) && TakesEscapeSequences(out);
}

bool ConsoleTakesUnicode() {
  return true;
}

int WriteStdout(const char* data, size_t size) {
  return WriteTo(Stdout(), data, size);
}

int WriteStderr(const char* data, size_t size) {
  return WriteTo(GetStdHandle(STD_ERROR_HANDLE), data, size);
}

}  // namespace platform
}  // namespace host
