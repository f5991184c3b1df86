#pragma once
// What every tool's main does: the start-up, an empty line and the banner, the usage
// line when the number of words is wrong, the run, and the exit with its status.

#include <climits>
#include <string_view>

#include "host/command_line.h"

namespace host {

// The status of a tool's own failures (a refusal, problems found).
inline constexpr int kFailureStatus = 2;

struct Program {
  std::string_view banner;
  std::string_view usage;
  int fewest_words;
  int most_words;
  // The run once the words are counted; returns the exit status.
  int (*run)(const CommandLine& command_line);
};

inline constexpr int kAnyNumberOfWords = INT_MAX;

[[noreturn]] void RunProgram(const Program& program, int argc, char** argv);

}  // namespace host
