#pragma once
// Bytes of an image as the listing shows them. In the plain form $20 to $7E stand for
// themselves, $A0 (the padding of names) for a blank, and every other byte for '?', so
// that control bytes and the machine's graphic characters never reach a console or a
// file name that cannot show them. In the Unicode form (a UTF-8 locale, or a Windows
// console) every byte is the glyph the C64 draws for it inside quotes, in UTF-8; a
// control byte is its glyph in reverse video, on a terminal as SGR 7.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cbmdisk/text/petscii.h"

namespace cbm {

struct TextStyle {
  bool unicode = false;
  CharacterSet set = CharacterSet::kUpperGraphics;
  bool reverse_video = false;  // reverse glyphs between SGR 7 and SGR 27
  // Every byte that typing would not give back as it stands as \xHH (typed_text.h),
  // whatever the locale.
  bool escaped = false;
};

std::string ShownText(const uint8_t* bytes, size_t count, const TextStyle& style = {});
std::string ShownText(std::string_view bytes, const TextStyle& style = {});

// The style for the console: Unicode when it takes UTF-8, reverse video on a terminal.
TextStyle ConsoleTextStyle(CharacterSet set);

// The number of characters a shown text takes on the screen.
size_t ShownWidth(std::string_view shown);

}  // namespace cbm
