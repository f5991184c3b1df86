#pragma once
// The words of the command line, taken by position.
//
// The text of the command line behind the program's name is split at every byte up to
// $20, so quotes mean nothing. On Linux that text is the program's arguments joined
// with one blank (an argument holding a blank gives two words, an empty one none); on
// Windows it is the raw command line. A word is kept whole, however long.

#include <string>
#include <string_view>
#include <vector>

namespace host {

class CommandLine {
 public:
  CommandLine(int argc, const char* const* argv);
  explicit CommandLine(std::string_view tail);

  int Count() const { return static_cast<int>(words_.size()); }
  // Word n, counted from 1; the empty text beyond the count.
  std::string Word(int n) const;

 private:
  std::vector<std::string> words_;
};

// The command line's text behind the program's own name, as the platform gives it.
std::string ArgumentText(int argc, const char* const* argv);

// The text behind the program's own name in a raw command line, as Windows gives it:
// the name runs up to the first byte up to $20, or, when it starts with '"', to the
// next '"'.
std::string_view TextBehindProgramName(std::string_view raw_line);

}  // namespace host
