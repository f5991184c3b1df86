#include "host/io_error.h"

#include <cstdio>

#include "host/console.h"
#include "host/files.h"
#include "host/process.h"

namespace host {
namespace {

FatalHandler g_fatal_handler = nullptr;
bool g_in_fatal = false;

}  // namespace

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
    RemoveUnfinishedFiles();
    char text[40];
    FormatRuntimeError(error_number, site, text);
    WriteFinalLine(text);
  }
  EndProcess(error_number);
}

void SetFatalHandler(FatalHandler handler) {
  g_fatal_handler = handler;
}

}  // namespace host
