#pragma once
// Name matching for the directory search.

#include <string_view>

namespace host {

// True when name matches pattern: '*' stands for any run of bytes (dots included),
// '?' for exactly one byte, every other byte for itself, ASCII letters compared without
// regard to case. The pattern "*.*" matches every name, also one without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Upper-cases the letters a to z; every other byte stays.
char UpperCaseByte(char c);

}  // namespace host
