#include <windows.h>

#include "host/command_line.h"
#include "host/program.h"
#include "host/wide_windows.h"

namespace host::platform {

// The raw command line, not the arguments the C runtime made of it: the tool splits
// it itself.
std::vector<std::string> CommandWords(int /*argc*/, const char* const* /*argv*/) {
  return SplitCommandText(TextBehindProgramName(windows::Narrow(GetCommandLineW())));
}

bool IsHostHelpWord(std::string_view word) {
  return word == "/?";
}

}  // namespace host::platform
