#include "host/command_line.h"

namespace host {
namespace {

bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) : CommandLine(ArgumentText(argc, argv)) {}

CommandLine::CommandLine(std::string_view tail) {
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && IsSeparator(tail[i])) ++i;
    size_t start = i;
    while (i < tail.size() && !IsSeparator(tail[i])) ++i;
    if (i > start) words_.emplace_back(tail.substr(start, i - start));
  }
}

std::string CommandLine::Word(int n) const {
  if (n < 1 || n > Count()) return {};
  return words_[static_cast<size_t>(n - 1)];
}

}  // namespace host
