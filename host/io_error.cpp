#include "host/io_error.h"

#include <cstdio>
#include <string>

#include "host/console.h"
#include "host/files.h"
#include "host/process.h"

namespace host {
namespace {

FatalHandler g_fatal_handler = nullptr;
bool g_in_fatal = false;

struct Reason {
  int error_number;
  std::string_view text;
};

constexpr Reason kReasons[] = {
    {kFileNotFound, "no such file"},
    {kPathNotFound, "no such folder, or a name too long"},
    {kTooManyOpenFiles, "too many open files"},
    {kAccessDenied, "access denied (a read-only file or a folder)"},
    {8, "not enough memory"},
    {17, "not the same device"},
    {25, "cannot be positioned"},
    {32, "another program is using the file"},  // opened there without sharing
    {33, "another program is using the file"},  // a part of it locked there
    {80, "the file exists"},
    {87, "invalid argument"},
    {kReadPastEnd, "read past the end of the file"},
    {kShortWrite, "the disk is full"},
    {kFileNotOpen, "the file is not open"},
    {kWriteProtected, "write-protected"},
    {kDriveNotReady, "the drive is not ready"},
    {kSectorNotFound, "no such sector"},
    {kDeviceFailure, "the device failed"},
};

}  // namespace

int RuntimeErrorStatus(int error_number) {
  // Status 1 is a companion tool's own refusal or finding: Windows' code 1 (an
  // invalid function) is any other failure there.
  return CurrentConsoleStyle() == ConsoleStyle::kHost && error_number == 1 ? kOtherFailure : error_number;
}

std::string_view ReasonFor(int error_number) {
  for (const Reason& reason : kReasons) {
    if (reason.error_number == error_number) return reason.text;
  }
  if (error_number > kWriteProtected && error_number < kDeviceFailure) return "the device failed";
  return "the system refused it";
}

void FormatRuntimeError(int error_number, Site site, char (&text)[40]) {
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", error_number % 1000,
                static_cast<unsigned>(site.segment), static_cast<unsigned>(site.offset));
}

void ReportRuntimeError(int error_number, Site site, std::string_view file) {
  error_number = RuntimeErrorStatus(error_number);
  char text[40];
  FormatRuntimeError(error_number, site, text);
  if (CurrentConsoleStyle() == ConsoleStyle::kDos) {
    WriteFinalLine(text);
    return;
  }
  std::string line(text);
  line.pop_back();  // the final dot comes after the reason
  line += ": ";
  if (!file.empty()) line.append(file).append(": ");
  line.append(ReasonFor(error_number)).append(".");
  WriteFinalLine(line);
}

void FatalIoError(int error_number, Site site, std::string_view file) {
  if (g_fatal_handler != nullptr) {
    g_fatal_handler(error_number);
  }
  // A console failure while the report itself is written ends the run with the
  // number already being reported.
  if (!g_in_fatal) {
    g_in_fatal = true;
    RemoveUnfinishedFiles();
    ReportRuntimeError(error_number, site, file);
  }
  EndProcess(RuntimeErrorStatus(error_number));
}

void SetFatalHandler(FatalHandler handler) {
  g_fatal_handler = handler;
}

}  // namespace host
