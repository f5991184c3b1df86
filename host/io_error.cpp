#include "host/io_error.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/console.h"

namespace host {
namespace {

struct ErrorMapping {
  int os_error;
  int error_number;
};

// Operating-system errors and the numbers the tools report for them.
constexpr ErrorMapping kErrorTable[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},
    {ETXTBSY, kAccessDenied},
    {EBUSY, kAccessDenied},
    {EEXIST, 80},
    {ENOMEM, 8},
    {EXDEV, 17},
    {ESPIPE, 25},
    {EINVAL, 87},
    {EOVERFLOW, 87},
    {ENOSPC, kShortWrite},
    {EFBIG, kShortWrite},
    {EDQUOT, kShortWrite},
    {EPIPE, kShortWrite},
    {EBADF, kFileNotOpen},
    {EROFS, kWriteProtected},
    {ENXIO, kDriveNotReady},
    {ENODEV, kDriveNotReady},
    {ENOMEDIUM, kDriveNotReady},
    {EIO, kDeviceFailure},
};

FatalHandler g_fatal_handler = nullptr;
bool g_in_fatal = false;

}  // namespace

int ErrorNumberFor(int os_error) {
  for (const ErrorMapping& m : kErrorTable) {
    if (m.os_error == os_error) return m.error_number;
  }
  return kOtherFailure;
}

int ErrorNumberForPath(int os_error, const char* path) {
  if (os_error == ENOENT) {
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr) {
      std::string folder(path, static_cast<size_t>(slash - path) + 1);
      struct stat st;
      if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
    }
  }
  return ErrorNumberFor(os_error);
}

void FormatRuntimeError(int error_number, Site site, char (&text)[40]) {
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", error_number % 1000,
                static_cast<unsigned>(site.segment), static_cast<unsigned>(site.offset));
}

void FatalIoError(int error_number, Site site) {
  if (g_fatal_handler != nullptr) {
    g_fatal_handler(error_number);
  }
  // A console failure while the report itself is written ends the run with the
  // number already being reported.
  if (!g_in_fatal) {
    g_in_fatal = true;
    char text[40];
    FormatRuntimeError(error_number, site, text);
    WriteFinalLine(text);
  }
  _exit(error_number);
}

void SetFatalHandler(FatalHandler handler) {
  g_fatal_handler = handler;
}

}  // namespace host
