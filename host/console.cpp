/*
 * Gathers console text and sends it to the platform's write calls, with the line ends and the
 * stream the current style asks for. Ordinary text passes through Emit, which writes at once on a
 * terminal and otherwise fills the buffer in g_console, the state all these functions share. Code
 * that writes past Emit sends the pending bytes first to keep the order, except a DOS-style
 * notice, which leaves them alone. The last partial piece leaves through ExitProgram, or through
 * WriteFinalLine or WritePendingOutput when a run ends otherwise.
 */
#include "host/console.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/console_platform.h"
#include "host/io_error.h"
#include "host/process.h"

namespace host {
namespace {

constexpr Site kSiteConsoleWrite{0x0001, 0x0010};
constexpr Site kSiteConsoleFlush{0x0001, 0x0020};
constexpr size_t kPieceSize = 128;

struct ConsoleState {
  ConsoleStyle style = ConsoleStyle::kDos;
  bool checked = false;
  bool terminal = false;
  bool discard = false;
  char pending[kPieceSize];
  size_t pending_count = 0;
};

ConsoleState g_console;

bool IsTerminal() {
  if (!g_console.checked) {
    g_console.checked = true;
    g_console.terminal = platform::StdoutIsTerminal();
  }
  return g_console.terminal;
}

int WriteAll(const char* data, size_t size) {
  return platform::WriteStdout(data, size);
}

std::string_view LineEnd() {
  return g_console.style == ConsoleStyle::kDos ? std::string_view("\r\n") : platform::kHostLineEnd;
}

// Standard error takes whole lines at once, unbuffered; what standard output still
// holds goes first, so a terminal shows both in the order they were made.
int WriteErrorText(std::string_view text, bool final_line = false) {
  size_t count = g_console.pending_count;
  // Cleared before the write, here and in the other functions: should that write fail, a fatal
  // report through WriteFinalLine finds nothing pending and cannot send the same bytes twice.
  g_console.pending_count = 0;
  if (count > 0) {
    // The report of a failing standard output still reaches standard error.
    if (int error = WriteAll(g_console.pending, count); error != 0 && !final_line) return error;
  }
  std::string line(text);
  line += LineEnd();
  return platform::WriteStderr(line.data(), line.size());
}

void WriteOrFail(const char* data, size_t size, Site site) {
  if (int error = WriteAll(data, size); error != 0) FatalIoError(error, site, "standard output");
}

// Off a terminal, text of any length is cut to the space left: with 100 bytes pending, 60 more
// give 28 to complete and write a piece of 128, and 32 stay pending.
void Emit(const char* data, size_t size) {
  if (g_console.discard) return;
  if (IsTerminal()) {
    WriteOrFail(data, size, kSiteConsoleWrite);
    return;
  }
  while (size > 0) {
    size_t take = std::min(size, kPieceSize - g_console.pending_count);
    std::memcpy(g_console.pending + g_console.pending_count, data, take);
    g_console.pending_count += take;
    data += take;
    size -= take;
    if (g_console.pending_count == kPieceSize) {
      g_console.pending_count = 0;
      WriteOrFail(g_console.pending, kPieceSize, kSiteConsoleWrite);
    }
  }
}

}  // namespace

bool OutputIsTerminal() {
  return IsTerminal();
}

bool OutputTakesColour() {
  static const bool colour = [] {
    // This test stands first because the platform may be asked about colour only after standard
    // output proved to be a terminal.
    if (!IsTerminal()) return false;
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour != nullptr && *no_colour != '\0') return false;
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::string_view(term) == "dumb") return false;
    return platform::TerminalTakesColour();
  }();
  return colour;
}

bool OutputTakesUnicode() {
  return platform::ConsoleTakesUnicode();
}

void SetConsoleStyle(ConsoleStyle style) {
  g_console.style = style;
}

ConsoleStyle CurrentConsoleStyle() {
  return g_console.style;
}

void Write(std::string_view text) {
  Emit(text.data(), text.size());
}

void Write(char c) {
  Emit(&c, 1);
}

void WriteNumber(long value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room.
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  Emit(digits, static_cast<size_t>(result.ptr - digits));
}

void WriteLine(std::string_view text) {
  // One statement: the text and its line end leave together on a terminal.
  std::string_view end = LineEnd();
  // Room for 256 bytes of text and CR LF; longer text goes out in two Emit calls.
  char line[258];
  if (text.size() + end.size() <= sizeof line) {
    // An empty view may hold a null pointer, which memcpy must not get even for no bytes.
    if (!text.empty()) std::memcpy(line, text.data(), text.size());
    std::memcpy(line + text.size(), end.data(), end.size());
    Emit(line, text.size() + end.size());
  } else {
    Emit(text.data(), text.size());
    Emit(end.data(), end.size());
  }
}

// Goes past Emit, whose pieces could cut the line: 100 pending bytes, 60 of text and LF leave as
// one write of 161.
void WriteWholeLine(std::string_view text) {
  if (g_console.discard) return;
  std::string line(g_console.pending, g_console.pending_count);
  g_console.pending_count = 0;
  line += text;
  line += LineEnd();
  WriteOrFail(line.data(), line.size(), kSiteConsoleWrite);
}

void WriteErrorLine(std::string_view text) {
  if (g_console.style == ConsoleStyle::kDos) return WriteLine(text);
  if (g_console.discard) return;
  if (int error = WriteErrorText(text); error != 0) FatalIoError(error, kSiteConsoleWrite, "standard error");
}

void WriteNotice(std::string_view text) {
  if (g_console.discard) return;
  if (g_console.style == ConsoleStyle::kHost) {
    (void)WriteErrorText(text);
    return;
  }
  std::string line(text);
  line += "\r\n";
  (void)platform::WriteStderr(line.data(), line.size());
}

void ExitProgram(int status) {
  size_t count = g_console.pending_count;
  g_console.pending_count = 0;
  if (count > 0) WriteOrFail(g_console.pending, count, kSiteConsoleFlush);
  EndProcess(status);
}

void WritePendingOutput() {
  if (g_console.discard) return;
  size_t count = g_console.pending_count;
  g_console.pending_count = 0;
  if (count > 0) (void)WriteAll(g_console.pending, count);
}

void WriteFinalLine(std::string_view text) {
  if (g_console.discard) return;
  if (g_console.style == ConsoleStyle::kHost) {
    (void)WriteErrorText(text, true);
    return;
  }
  // In DOS style the pending bytes and the line share standard output, so once the first write
  // fails the line is not tried.
  size_t count = g_console.pending_count;
  g_console.pending_count = 0;
  if (count > 0 && WriteAll(g_console.pending, count) != 0) return;
  char line[80];
  // Text beyond 78 bytes is cut, which keeps two for CR LF.
  size_t size = std::min(text.size(), sizeof line - 2);
  if (size > 0) std::memcpy(line, text.data(), size);
  line[size] = '\r';
  line[size + 1] = '\n';
  (void)WriteAll(line, size + 2);
}

void DiscardConsoleOutput(bool discard) {
  g_console.discard = discard;
}

}  // namespace host
