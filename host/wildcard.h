#pragma once
// Name matching, one rule for host names and the names in an image alike.

#include <string_view>

namespace host {

// True when name matches pattern, both read as UTF-8 characters: '*' stands for any
// run of characters (dots included), '?' for exactly one character, every other
// character for itself, ASCII letters compared without regard to case. A byte that
// starts no valid UTF-8 sequence is one character of its own. The pattern "*.*"
// matches every name, also one without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True when a word holds '*' or '?' and so is a pattern rather than a name.
bool HoldsWildcard(std::string_view word);

// Upper-cases the letters a to z; every other byte stays.
char UpperCaseByte(char c);

}  // namespace host
