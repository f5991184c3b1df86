/*
 * Tests typed names against the name ShownName gives for a directory entry, either as a wildcard
 * pattern or as a whole name.
 */
#include "d64/entry_name.h"

#include <algorithm>

#include "d64/shown_text.h"
#include "host/wildcard.h"

namespace d64 {

std::string TypedName(const DirSlot& entry) {
  return ShownName(entry);
}

bool NameMatches(std::string_view pattern, const DirSlot& entry) {
  return host::WildcardMatch(pattern, TypedName(entry));
}

// Case is ignored, and names of different lengths never match.
bool NameIs(std::string_view name, const DirSlot& entry) {
  const std::string typed = TypedName(entry);
  return std::equal(name.begin(), name.end(), typed.begin(), typed.end(),
                    [](char a, char b) { return host::UpperCaseByte(a) == host::UpperCaseByte(b); });
}

}  // namespace d64
