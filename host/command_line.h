#pragma once
// The words of the command line, taken by position.
//
// On Linux every argument the shell passes is one word, whole. On Windows the raw
// command line behind the program's name is split at every byte up to $20, except
// inside a double-quoted stretch, which is part of its word with the quotes dropped
// (a quote cannot stand in a file name there). A quote the word holds, as in the tail
// of a C64 name (GAME",8,1), is typed behind a backslash: backslashes before a quote
// stand for half as many, and an odd one left makes the quote part of the word, as
// Windows programs read their words and as a program starting another quotes them;
// backslashes anywhere else are themselves. On both, a word that is empty or holds
// nothing but blanks and tabs counts as none. A word is kept whole, however long.

#include <string>
#include <string_view>
#include <vector>

namespace host {

class CommandLine {
 public:
  CommandLine(int argc, const char* const* argv);
  // A command line's text behind the program's name, split as on Windows.
  explicit CommandLine(std::string_view tail);
  // Words already split; an empty or blank one counts as none.
  explicit CommandLine(std::vector<std::string> words);

  int Count() const { return static_cast<int>(words_.size()); }
  // Word n, counted from 1; the empty text beyond the count.
  std::string Word(int n) const;

 private:
  std::vector<std::string> words_;
};

// The text behind the program's own name in a raw command line, as Windows gives it:
// the name runs up to the first byte up to $20, or, when it starts with '"', to the
// next '"'.
std::string_view TextBehindProgramName(std::string_view raw_line);

namespace platform {
// The words as the platform hands them over: the arguments on Linux, the raw command
// line split on Windows.
std::vector<std::string> CommandWords(int argc, const char* const* argv);
}  // namespace platform

// Splits a command line's text as Windows programs do it here (see above).
std::vector<std::string> SplitCommandText(std::string_view text);

}  // namespace host
