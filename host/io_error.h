#pragma once
// Error numbers of a fatal I/O error and the report that ends a run with one.

#include <cstdint>
#include <string_view>

namespace host {

// The call site that a fatal I/O error names, shown as "SSSS:OOOO". Every site in the
// program is a named constant, so the text stays the same from build to build.
struct Site {
  uint16_t segment;
  uint16_t offset;
};

// Error numbers the tools report.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kFileExistsError = 80;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kShortWrite = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kSectorNotFound = 158;
inline constexpr int kDeviceFailure = 162;

// The error number for an operating-system error code (errno on Linux, GetLastError on
// Windows). The one table of each platform behind it lists every code with a number of
// its own; any other code gives kOtherFailure.
inline constexpr int kOtherFailure = 31;
int ErrorNumberFor(int os_error);

// The same for a failed open or create of a path: a missing file is error 2, but a
// missing folder on the way to it is error 3 (path not found).
int ErrorNumberForPath(int os_error, const char* path);

// Ends the run as a fatal I/O error: pending console output is written, then
// "Runtime error NNN at SSSS:OOOO." and its line end, and the exit status is NNN. On
// the host-style console (see console.h) the line goes to standard error and also
// names the file, when there is one, and the reason: "Runtime error 002 at
// 0013:0011: nosuch.d64: no such file."
[[noreturn]] void FatalIoError(int error_number, Site site, std::string_view file = {});

// Writes the line of a runtime error as FatalIoError does, without ending the run: for
// a tool that goes on with its next image.
void ReportRuntimeError(int error_number, Site site, std::string_view file);

// The number a runtime error is reported and ends the run with: the error number,
// but never 1 on the host-style console, where 1 means the tool's own refusal.
int RuntimeErrorStatus(int error_number);

// The reason shown for an error number: "no such file".
std::string_view ReasonFor(int error_number);

// Formats the report line without its CR LF (for tests and for FatalIoError).
void FormatRuntimeError(int error_number, Site site, char (&text)[40]);

// A replacement for the process exit of FatalIoError, for harnesses that run the
// tools' code in memory. The handler must not return (it may throw).
using FatalHandler = void (*)(int error_number);
void SetFatalHandler(FatalHandler handler);

}  // namespace host
