#pragma once
// The characters the C64 draws for the bytes of names, in Unicode: box drawing, block
// elements and the Symbols for Legacy Computing. Two character sets: the default
// upper-case/graphics set, and the lower-case/upper-case set in which $41-$5A are the
// small letters and $C1-$DA the capitals. A control byte ($00-$1F, $80-$9F) is drawn
// inside quotes as the byte plus $40 in reverse video.

#include <cstdint>
#include <string>

namespace cbm {

enum class CharacterSet { kUpperGraphics, kLowerUpper };

struct Glyph {
  char32_t code_point;
  bool reverse;  // drawn in reverse video
};

Glyph GlyphOf(uint8_t byte, CharacterSet set);

// A code point in UTF-8.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace cbm
