/*
 * Turns errno values into the tools' own error numbers by a first-match search of one table. A
 * failed open or create goes through a path check first, since ENOENT alone does not tell a
 * missing file from a missing folder.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/io_error.h"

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

}  // namespace

int ErrorNumberFor(int os_error) {
  for (const ErrorMapping& m : kErrorTable) {
    if (m.os_error == os_error) return m.error_number;
  }
  return kOtherFailure;
}

// For "images/a.d64" the folder part is "images/"; if stat fails on it or finds no folder there,
// the result is 3 instead of 2. Keeping the slash makes "/a.d64" test "/" and not an empty name. A
// path without a slash skips the test.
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

}  // namespace host
