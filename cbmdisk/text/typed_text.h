#pragma once
// Text a user types for the bytes of a name, a disk name, an id or a DOS type, in
// every tool that takes one:
//   a-z          the C64's capitals $41-$5A, as A-Z
//   \xHH         the byte $HH as it is, whatever it is (two hex digits, either case)
//   \\           a backslash, $5C
//   "            $A0, the byte that ends a name: GAME",8,1 is GAME $A0 ,8,1, the
//                entry the listing shows as "GAME",8,1 (\x22 is a quote itself)
//   a glyph      the byte the C64 draws so, as the listing shows it in a UTF-8 locale
//                (♠ is $C1, ┌ $B0, £ $5C); a glyph that several bytes draw is the one
//                the keyboard types ($C1, never $61). Only where the console shows
//                glyphs (a UTF-8 locale, a Windows console): elsewhere a listing never
//                shows one, and UTF-8 is taken as its bytes.
// Every other byte stands for itself: other ASCII, and UTF-8 that is no glyph (a host
// file's name as IMGPUT stores it). A backslash before anything but x or another
// backslash is itself too, so a word a shell passed on with one still means what it
// did; \x before anything but two hex digits is refused.
//
// The escaped form is the inverse: every byte that typing would not give back as it
// stands is written \xHH, a backslash \\, so that a listing can be typed back.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace cbm {

struct TypedText {
  std::string bytes;
  std::string error;  // why the text stands for no bytes; empty when it does
  bool Valid() const { return error.empty(); }
};

TypedText BytesOfTyped(std::string_view typed, bool glyphs = true);

// A typed pattern, matched against a name's bytes: each character of the text stands
// for the bytes that draw it (a letter for both $41-$5A and $61-$7A, as lookups
// always ignored letter case; a glyph for every byte that draws it), an escape for its
// byte alone; with wildcards, '*' for any run of bytes and '?' for one byte.
class TypedPattern {
 public:
  TypedPattern(std::string_view typed, bool wildcards, bool glyphs);
  // False when the text holds a broken escape: it then matches nothing.
  bool Valid() const { return valid_; }
  bool Matches(std::string_view bytes) const;

 private:
  struct Element {
    std::bitset<256> bytes;
    bool star = false;
  };
  std::vector<Element> elements_;
  bool valid_ = true;
};

// The bytes in the escaped form; with comma also ',' as \x2C (a disk name and id
// typed as NAME,ID are split at a comma).
std::string EscapedText(std::string_view bytes, bool comma = false);

}  // namespace cbm
