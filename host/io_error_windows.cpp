#include <windows.h>

#include "host/io_error.h"

namespace host {
namespace {

struct ErrorMapping {
  int os_error;
  int error_number;
};

// Win32 errors with a number of their own beyond the rule below.
constexpr ErrorMapping kErrorTable[] = {
    {ERROR_HANDLE_EOF, kReadPastEnd},             // 38
    {ERROR_HANDLE_DISK_FULL, kShortWrite},        // 39
    {ERROR_DISK_FULL, kShortWrite},               // 112
    {ERROR_FILENAME_EXCED_RANGE, kPathNotFound},  // 206: a name too long, as on Linux
};

// Device errors, ERROR_WRITE_PROTECT to ERROR_GEN_FAILURE, as MS-DOS reported them:
// 150 plus the device's own code (150 write-protected, 152 not ready, 162 general
// failure).
constexpr int kFirstDeviceError = ERROR_WRITE_PROTECT;  // 19
constexpr int kLastDeviceError = ERROR_GEN_FAILURE;     // 31
constexpr int kDeviceErrorBase = 150;

}  // namespace

// Win32 codes below 100 are the tools' numbers as they are; every other code is one
// fixed number.
int ErrorNumberFor(int os_error) {
  for (const ErrorMapping& m : kErrorTable) {
    if (m.os_error == os_error) return m.error_number;
  }
  if (os_error >= kFirstDeviceError && os_error <= kLastDeviceError) {
    return kDeviceErrorBase + os_error - kFirstDeviceError;
  }
  if (os_error > 0 && os_error < 100) return os_error;
  return kOtherFailure;
}

// Windows tells a missing file (2) from a missing folder (3) itself.
int ErrorNumberForPath(int os_error, const char* /*path*/) {
  return ErrorNumberFor(os_error);
}

}  // namespace host
