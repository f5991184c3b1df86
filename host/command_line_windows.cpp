#include <windows.h>

#include "host/command_line.h"

namespace host {

// The raw command line, not the arguments the C runtime made of it: the tool splits
// it itself.
std::string ArgumentText(int /*argc*/, const char* const* /*argv*/) {
  return std::string(TextBehindProgramName(GetCommandLineA()));
}

}  // namespace host
