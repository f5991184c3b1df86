/*
 * Turns command text into words and serves them by position. The argv and the text constructor
 * both end in the one taking a word list, which drops blank words, so the numbering Word uses
 * counts only the words kept. SplitCommandText splits in one pass and expects the program's name
 * to be cut off already, which TextBehindProgramName does.
 */
#include "host/command_line.h"

namespace host {
namespace {

// The cast matters where char is signed: without it bytes from $80 up, as in UTF-8 names, would be
// negative and split words.
bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

// Empty, or nothing but blanks and tabs.
bool IsBlank(std::string_view word) {
  return word.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv)
    : CommandLine(platform::CommandWords(argc, argv)) {}

CommandLine::CommandLine(std::string_view tail) : CommandLine(SplitCommandText(tail)) {}

CommandLine::CommandLine(std::vector<std::string> words) {
  for (std::string& word : words) {
    if (!IsBlank(word)) words_.push_back(std::move(word));
  }
}

std::vector<std::string> SplitCommandText(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // Backslashes are themselves unless a quote follows them: then each pair is one
      // backslash, and an odd one left makes the quote a quote of the word.
      size_t run = 1;
      while (i + run < text.size() && text[i + run] == '\\') ++run;
      const bool before_quote = i + run < text.size() && text[i + run] == '"';
      // Three backslashes and a quote give one backslash and a quote in the word; two give one
      // backslash, and the quote then opens or closes a stretch.
      word.append(before_quote ? run / 2 : run, '\\');
      in_word = true;
      if (before_quote && run % 2 == 1) {
        word += '"';
        i += run;
      } else {
        i += run - 1;
      }
    } else if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && IsSeparator(c)) {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is emptied before the next word.
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // An unclosed quote is no error: its word runs to the end of the text.
  if (in_word) words.push_back(std::move(word));
  return words;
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
