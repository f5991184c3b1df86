/*
 * Hands over the arguments behind the program's name unsplit, and knows no help word of the host's
 * own.
 */
#include "host/command_line.h"
#include "host/program.h"

namespace host::platform {

std::vector<std::string> CommandWords(int argc, const char* const* argv) {
  // With argc 0 there is no name to skip, and the range is empty.
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

bool IsHostHelpWord(std::string_view /*word*/) {
  return false;
}

}  // namespace host::platform
