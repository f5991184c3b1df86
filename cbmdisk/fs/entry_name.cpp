#include "cbmdisk/fs/entry_name.h"

#include <algorithm>

#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/text/typed_text.h"
#include "host/wildcard.h"

namespace cbm {

namespace {

// The typed name from the entry's own bytes, where the plain form has a '?' for each
// byte beyond ASCII.
std::string StoredTypedName(const DirSlot& entry) {
  std::string tail = entry.Tail();
  return entry.Name() + (tail.empty() ? "" : "\"" + tail);
}

bool SameName(std::string_view name, std::string_view typed) {
  return std::equal(name.begin(), name.end(), typed.begin(), typed.end(),
                    [](char a, char b) { return host::UpperCaseByte(a) == host::UpperCaseByte(b); });
}

// The name in the glyphs the listing shows in a UTF-8 locale, with no reverse video,
// or nothing in any other locale.
std::string GlyphName(const DirSlot& entry, TextStyle style) {
  if (!style.unicode) return {};
  style.reverse_video = false;
  return ShownName(entry, style);
}

// The typed name in the lower-case/upper-case set, where $C1-$DA are the capitals:
// each of them its letter; nothing in the other set.
std::string LetterName(const DirSlot& entry, const TextStyle& style) {
  if (style.set != CharacterSet::kLowerUpper) return {};
  std::string name = StoredTypedName(entry);
  for (char& c : name) {
    auto b = static_cast<uint8_t>(c);
    if (b >= 0xC1 && b <= 0xDA) c = static_cast<char>('A' + (b - 0xC1));
  }
  return name;
}

// The name field's bytes without the $A0s that pad it: what a name typed with
// escapes stands for, its tail behind the first $A0 included.
std::string_view FieldBytes(const DirSlot& entry) {
  std::string_view field(reinterpret_cast<const char*>(entry.bytes + kEntryName), kEntryNameLength);
  while (!field.empty() && static_cast<uint8_t>(field.back()) == kNamePadding) field.remove_suffix(1);
  return field;
}

}  // namespace

std::string TypedName(const DirSlot& entry) {
  return ShownName(entry);
}

bool NameMatches(std::string_view pattern, const DirSlot& entry) {
  return host::WildcardMatch(pattern, TypedName(entry)) ||
         host::WildcardMatch(pattern, StoredTypedName(entry)) ||
         TypedPattern(pattern, true, false).Matches(FieldBytes(entry));
}

bool NameIs(std::string_view name, const DirSlot& entry) {
  return SameName(name, TypedName(entry)) || SameName(name, StoredTypedName(entry)) ||
         TypedPattern(name, false, false).Matches(FieldBytes(entry));
}

bool NameMatches(std::string_view pattern, const DirSlot& entry, const TextStyle& style) {
  return NameMatches(pattern, entry) ||
         (style.unicode && (host::WildcardMatch(pattern, GlyphName(entry, style)) ||
                            TypedPattern(pattern, true, true).Matches(FieldBytes(entry)))) ||
         (style.set == CharacterSet::kLowerUpper && host::WildcardMatch(pattern, LetterName(entry, style)));
}

bool NameIs(std::string_view name, const DirSlot& entry, const TextStyle& style) {
  return NameIs(name, entry) ||
         (style.unicode && (SameName(name, GlyphName(entry, style)) ||
                            TypedPattern(name, false, true).Matches(FieldBytes(entry)))) ||
         (style.set == CharacterSet::kLowerUpper && SameName(name, LetterName(entry, style)));
}

}  // namespace cbm
