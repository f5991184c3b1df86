/*
 * Runs a command-line tool described by a Program record, from start-up to exit status. RunProgram
 * answers a lone help or version word itself and hands any other command line to one of two
 * runners, chosen by console style. The DOS runner passes the words on untouched; the host runner
 * first splits the leading options from them into an Invocation, which the tool's run function can
 * query. Both compare the word count with the program's limits before calling run, and the
 * resulting status ends the process.
 */
#include "host/program.h"

#include <algorithm>
#include <optional>

#include "host/console.h"
#include "host/startup.h"

namespace host {
namespace {

bool IsHelpWord(std::string_view word) {
  return word == "--help" || word == "-h" || platform::IsHostHelpWord(word);
}

// An empty long name is ruled out before comparing, since an empty word would otherwise match it.
const Option* FindOption(const Program& program, std::string_view word) {
  for (const Option& option : program.options) {
    if (word == option.name || (!option.long_name.empty() && word == option.long_name)) return &option;
  }
  return nullptr;
}

// The options in front of the words; none when one is unknown or lacks its value.
std::optional<Invocation> ParseOptions(const Program& program, const CommandLine& command_line) {
  std::vector<std::pair<std::string, std::string>> options;
  int n = 1;
  for (; n <= command_line.Count(); ++n) {
    std::string word = command_line.Word(n);
    if (word == "--") {
      ++n;
      break;
    }
    // A lone "-" is too short for an option, so it ends them and stays as the first word.
    if (word.size() < 2 || word[0] != '-') break;
    const Option* option = FindOption(program, word);
    if (option == nullptr) return std::nullopt;
    std::string value;
    if (!option->value.empty()) {
      // The value is the next word whatever it looks like, even one starting with a dash; an
      // option that ends the line has none to take.
      if (n == command_line.Count()) return std::nullopt;
      value = command_line.Word(++n);
    }
    // Stored under the short name whichever spelling was typed, so lookups need only that one.
    options.emplace_back(option->name, std::move(value));
  }
  std::vector<std::string> words;
  for (; n <= command_line.Count(); ++n) words.push_back(command_line.Word(n));
  return Invocation(CommandLine(std::move(words)), std::move(options));
}

bool WordsFit(const Program& program, const CommandLine& words) {
  return words.Count() >= program.fewest_words && words.Count() <= program.most_words;
}

int RunDosStyle(const Program& program, const CommandLine& command_line) {
  WriteLine();
  WriteLine(program.banner);
  if (!WordsFit(program, command_line)) {
    WriteLine(program.usage);
    return 0;
  }
  return program.run(Invocation(command_line, {}));
}

bool DataOnOutput(const Program& program, const Invocation& invocation) {
  return std::ranges::any_of(program.options, [&](const Option& option) {
    return option.dash_is_output && invocation.Has(option.name) &&
           (option.value.empty() || invocation.Value(option.name) == "-");
  });
}

int RunHostStyle(const Program& program, const CommandLine& command_line) {
  std::optional<Invocation> invocation = ParseOptions(program, command_line);
  if (!invocation) {
    WriteErrorLine(program.usage);
    return kRefusalStatus;
  }
  // Comes before the word check, so a wrong count still shows the banner unless one of these
  // conditions holds it back.
  if (!invocation->Quiet() && !DataOnOutput(program, *invocation)) {
    WriteLine();
    WriteLine(program.banner);
  }
  if (!WordsFit(program, invocation->words)) {
    WriteErrorLine(program.usage);
    return kRefusalStatus;
  }
  return program.run(*invocation);
}

}  // namespace

bool Invocation::Has(std::string_view name) const {
  return std::ranges::any_of(options_, [&](const auto& option) { return option.first == name; });
}

// A repeated option gives its first value. An empty result can mean absent or given without a
// value; Has tells the two apart.
std::string Invocation::Value(std::string_view name) const {
  for (const auto& option : options_) {
    if (option.first == name) return option.second;
  }
  return {};
}

std::vector<std::string> Invocation::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& option : options_) {
    if (option.first == name) values.push_back(option.second);
  }
  return values;
}

std::string_view Version() {
  return D64_VERSION;
}

std::vector<std::string> HelpLines(const Program& program) {
  std::vector<std::pair<std::string, std::string_view>> items;
  for (const Option& option : program.options) {
    std::string shown(option.name);
    if (!option.long_name.empty()) shown += ", " + std::string(option.long_name);
    if (!option.value.empty()) shown += " " + std::string(option.value);
    items.emplace_back(shown, option.help);
  }
  items.emplace_back("-h, --help", "show this help");
  items.emplace_back("--version", "show the program's name and version");
  size_t width = 0;
  for (const auto& item : items) width = std::max(width, item.first.size());
  std::vector<std::string> lines = {std::string(program.usage), std::string(program.description)};
  for (const auto& [shown, help] : items) {
    // The longest item gets two spaces before its help. With a width of 10, "-q" gets 10 - 2 + 2 =
    // 10 spaces; width is the maximum, so the unsigned subtraction cannot wrap.
    lines.push_back("  " + shown + std::string(width - shown.size() + 2, ' ') + std::string(help));
  }
  return lines;
}

void RunProgram(const Program& program, int argc, char** argv) {
  StartUp();
  SetConsoleStyle(program.style);
  CommandLine command_line(argc, argv);
  int status = 0;
  // Help counts only as the sole word; beside others it goes to the runner like the rest.
  if (command_line.Count() == 1 && IsHelpWord(command_line.Word(1))) {
    for (const std::string& line : HelpLines(program)) WriteLine(line);
  } else if (command_line.Count() == 1 && command_line.Word(1) == "--version") {
    WriteLine(std::string(program.name) + " " + std::string(Version()));
  } else if (program.style == ConsoleStyle::kDos) {
    status = RunDosStyle(program, command_line);
  } else {
    status = RunHostStyle(program, command_line);
  }
  ExitProgram(status);
}

}  // namespace host
