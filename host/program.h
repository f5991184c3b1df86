#pragma once
// What every tool's main does: the start-up, the help words, the banner, the usage
// line when the number of words is wrong, the run, and the exit with its status.
//
// IMGPUT and diskmend keep the DOS console (everything on standard output, CR LF,
// status 0 after the usage line). The companion tools take the host's conventions:
// options before the other words ("--" ends them), the usage line on standard error
// with status 1 for a wrong number of words or an unknown option, and -q for a run
// without the banner and the progress marks.

#include <climits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/command_line.h"
#include "host/console.h"

namespace host {

// diskmend's own failures (a part file that cannot be opened, a corrupt record).
inline constexpr int kMendFailureStatus = 2;
// A companion tool's refusals and findings (problems found, a file not copied, a
// name that exists, a wrong number of words).
inline constexpr int kRefusalStatus = 1;

inline constexpr int kAnyNumberOfWords = INT_MAX;

// An option of a companion tool. With a value, the option takes the next word.
struct Option {
  std::string_view name;       // "-q"
  std::string_view long_name;  // "--lower", or empty
  std::string_view value;      // the value's name in the help ("FOLDER"), or empty
  std::string_view help;
  // The value "-" sends the tool's data to standard output, which then holds that data
  // alone: the banner is left out. An option without a value that has this always
  // sends data there (--json).
  bool dash_is_output = false;
};

// Every companion tool has -q.
inline constexpr Option kQuietOption{"-q", "", "", "leave out the banner and the progress marks"};

// The words of a run, behind the options, and the options given.
class Invocation {
 public:
  Invocation(CommandLine words, std::vector<std::pair<std::string, std::string>> options)
      : words(std::move(words)), options_(std::move(options)) {}

  CommandLine words;
  bool Has(std::string_view name) const;
  // The value of an option that takes one, or empty.
  std::string Value(std::string_view name) const;
  // Every value of an option given more than once, in the order given.
  std::vector<std::string> Values(std::string_view name) const;
  bool Quiet() const { return Has(kQuietOption.name); }
  // Every option given, by its short name, with its value (or empty), in the order given.
  const std::vector<std::pair<std::string, std::string>>& Options() const { return options_; }

 private:
  std::vector<std::pair<std::string, std::string>> options_;  // by their short names
};

struct Program {
  std::string_view name;
  std::string_view banner;
  std::string_view usage;
  std::string_view description;
  ConsoleStyle style;
  int fewest_words;
  int most_words;
  std::span<const Option> options;  // the companion tools' options
  int (*run)(const Invocation& invocation);
};

[[noreturn]] void RunProgram(const Program& program, int argc, char** argv);

// The help of a program, one line each: the usage line, the description and one line
// per option (the help words and --version included).
std::vector<std::string> HelpLines(const Program& program);

// The project's version.
std::string_view Version();

namespace platform {
// True for a word that asks for help beyond --help and -h: "/?" on Windows.
bool IsHostHelpWord(std::string_view word);
}  // namespace platform

}  // namespace host
