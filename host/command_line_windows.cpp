#include <windows.h>

#include "host/command_line.h"

namespace host {

// The raw command line: the program's own name first, quoted when it holds a blank,
// then the text the tool splits itself.
std::string ArgumentText(int /*argc*/, const char* const* /*argv*/) {
  std::string_view line = GetCommandLineA();
  size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    size_t close = line.find('"', 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && static_cast<unsigned char>(line[i]) > 0x20) ++i;
  }
  return std::string(line.substr(i));
}

}  // namespace host
