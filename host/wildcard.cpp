#include "host/wildcard.h"

#include <vector>

namespace host {
namespace {

// A byte that starts no valid sequence stands for itself above every code point, so
// it equals no character but the same byte.
constexpr char32_t kLoneByte = 0x110000;

// The length of the UTF-8 sequence that starts at text[i] and its code point; 1 and
// a lone byte when the bytes there form no valid sequence.
size_t NextCharacter(std::string_view text, size_t i, char32_t& c) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  size_t length = lead < 0x80             ? 1
                  : (lead & 0xE0) == 0xC0 ? 2
                  : (lead & 0xF0) == 0xE0 ? 3
                  : (lead & 0xF8) == 0xF0 ? 4
                                          : 0;
  char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  bool valid = length > 0 && i + length <= text.size();
  for (size_t k = 1; valid && k < length; ++k) {
    valid = (byte(i + k) & 0xC0) == 0x80;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are no characters.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (!valid || code < kShortest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    c = kLoneByte + lead;
    return 1;
  }
  c = code;
  return length;
}

std::vector<char32_t> Characters(std::string_view text) {
  std::vector<char32_t> characters;
  characters.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    i += NextCharacter(text, i, c);
    characters.push_back(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  }
  return characters;
}

}  // namespace

char UpperCaseByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

bool HoldsWildcard(std::string_view word) {
  return word.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern_text, std::string_view name_text) {
  if (pattern_text == "*.*") pattern_text = "*";
  const std::vector<char32_t> pattern = Characters(pattern_text);
  const std::vector<char32_t> name = Characters(name_text);
  // Greedy matching that remembers the last '*': each later mismatch lets that star
  // take one more character. This is linear in practice and never backtracks further.
  size_t p = 0;
  size_t n = 0;
  size_t star = SIZE_MAX;
  size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != SIZE_MAX) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace host
