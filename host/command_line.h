#pragma once
// The words of the command line, taken by position.
//
// The program's arguments are joined with one blank and split again at every byte up
// to $20, so quotes mean nothing, an argument holding a blank gives two words and an
// empty argument gives none. A word is kept whole, however long.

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

}  // namespace host
