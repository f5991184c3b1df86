#include "host/command_line.h"

namespace host::platform {

std::vector<std::string> CommandWords(int argc, const char* const* argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace host::platform
