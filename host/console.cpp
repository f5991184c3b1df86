#include "host/console.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/io_error.h"

namespace host {
namespace {

constexpr Site kSiteConsoleWrite{0x0001, 0x0010};
constexpr Site kSiteConsoleFlush{0x0001, 0x0020};
constexpr int kStdout = 1;
constexpr size_t kPieceSize = 128;

struct ConsoleState {
  bool closed = false;  // standard output was closed when the program started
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
    g_console.terminal = isatty(kStdout) == 1;
  }
  return g_console.terminal;
}

// Writes all of data to standard output; on failure returns the errno.
int WriteAll(const char* data, size_t size) {
  if (g_console.closed) return EBADF;  // only /dev/null stands in for it
  while (size > 0) {
    ssize_t n = ::write(kStdout, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

void WriteOrFail(const char* data, size_t size, Site site) {
  if (int err = WriteAll(data, size); err != 0) FatalIoError(ErrorNumberFor(err), site);
}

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

void GuardStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, since those below it are open.
    int null_fd = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null_fd != fd) _exit(kFileNotOpen);
    if (fd == kStdout) g_console.closed = true;
  }
}

void Write(std::string_view text) {
  Emit(text.data(), text.size());
}

void Write(char c) {
  Emit(&c, 1);
}

void WriteNumber(long value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  Emit(digits, static_cast<size_t>(result.ptr - digits));
}

void WriteLine(std::string_view text) {
  // One statement: the text and its line end leave together on a terminal.
  char line[258];
  if (text.size() + 2 <= sizeof line) {
    if (!text.empty()) std::memcpy(line, text.data(), text.size());
    line[text.size()] = '\r';
    line[text.size() + 1] = '\n';
    Emit(line, text.size() + 2);
  } else {
    Emit(text.data(), text.size());
    Emit("\r\n", 2);
  }
}

void ExitProgram(int status) {
  size_t count = g_console.pending_count;
  g_console.pending_count = 0;
  if (count > 0) WriteOrFail(g_console.pending, count, kSiteConsoleFlush);
  _exit(status);
}

void WriteFinalLine(std::string_view text) {
  if (g_console.discard) return;
  size_t count = g_console.pending_count;
  g_console.pending_count = 0;
  if (count > 0 && WriteAll(g_console.pending, count) != 0) return;
  char line[80];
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
