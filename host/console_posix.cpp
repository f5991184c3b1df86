#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/console_platform.h"
#include "host/io_error.h"

namespace host {
namespace {

constexpr int kStdout = 1;
bool g_stdout_closed = false;  // standard output was closed when the program started

}  // namespace

void GuardStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, since those below it are open.
    int null_fd = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null_fd != fd) _exit(kFileNotOpen);
    if (fd == kStdout) g_stdout_closed = true;
  }
}

namespace platform {

bool StdoutIsTerminal() {
  return ::isatty(kStdout) == 1;
}

const char* const kHostLineEnd = "\n";

bool TerminalTakesColour() {
  return true;
}

// The character set of the locale, as its name gives it (LC_ALL, else LC_CTYPE, else
// LANG: "en_US.UTF-8", "C.utf8"); read from the environment, so that asking costs no
// locale files.
bool ConsoleTakesUnicode() {
  static const bool utf8 = [] {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name != nullptr && *name != '\0') break;
    }
    if (name == nullptr) return false;
    std::string codeset(name);
    size_t dot = codeset.find('.');
    codeset.erase(0, dot == std::string::npos ? codeset.size() : dot + 1);
    codeset.resize(std::min(codeset.size(), codeset.find('@')));
    for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return codeset == "utf-8" || codeset == "utf8";
  }();
  return utf8;
}

namespace {

int WriteTo(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorNumberFor(errno);
    }
    if (n == 0) return kShortWrite;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int WriteStdout(const char* data, size_t size) {
  if (g_stdout_closed) return kFileNotOpen;  // only /dev/null stands in for it
  return WriteTo(kStdout, data, size);
}

int WriteStderr(const char* data, size_t size) {
  return WriteTo(2, data, size);
}

}  // namespace platform
}  // namespace host
