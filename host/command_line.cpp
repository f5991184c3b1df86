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

std::string_view TextBehindProgramName(std::string_view raw_line) {
  size_t i = 0;
  if (!raw_line.empty() && raw_line[0] == '"') {
    size_t close = raw_line.find('"', 1);
    i = close == std::string_view::npos ? raw_line.size() : close + 1;
  } else {
    while (i < raw_line.size() && !IsSeparator(raw_line[i])) ++i;
  }
  return raw_line.substr(i);
}

std::string CommandLine::Word(int n) const {
  if (n < 1 || n > Count()) return {};
  return words_[static_cast<size_t>(n - 1)];
}

}  // namespace host
