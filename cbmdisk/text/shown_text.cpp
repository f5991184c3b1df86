/*
 * Turns the stored bytes of names into escaped text, plain ASCII or Unicode as the style asks, and
 * measures the width of the result.
 */
#include "cbmdisk/text/shown_text.h"

#include "cbmdisk/text/typed_text.h"
#include "host/console.h"

namespace cbm {
namespace {

constexpr std::string_view kReverseOn = "\x1b[7m";
constexpr std::string_view kReverseOff = "\x1b[27m";

}  // namespace

std::string ShownText(const uint8_t* bytes, size_t count, const TextStyle& style) {
  // escaped wins over the other fields, which are then not read.
  if (style.escaped) return EscapedText({reinterpret_cast<const char*>(bytes), count});
  std::string shown;
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    if (!style.unicode) {
      // Bytes outside $20 to $7E become ?, except the $A0 padding, so no control byte gets
      // through.
      shown += b == 0xA0 ? ' ' : (b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '?');
      continue;
    }
    Glyph glyph = GlyphOf(b, style.set);
    if (glyph.code_point == 0x00A0) glyph.code_point = ' ';
    // Byte $12 comes out as a reversed R, or as a plain R without reverse_video.
    if (glyph.reverse && style.reverse_video) shown += kReverseOn;
    AppendUtf8(glyph.code_point, shown);
    if (glyph.reverse && style.reverse_video) shown += kReverseOff;
  }
  return shown;
}

std::string ShownText(std::string_view bytes, const TextStyle& style) {
  return ShownText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), style);
}

TextStyle ConsoleTextStyle(CharacterSet set) {
  TextStyle style;
  style.unicode = host::OutputTakesUnicode();
  style.set = set;
  // ShownText reverses only in its Unicode branch.
  style.reverse_video = style.unicode && host::OutputIsTerminal();
  return style;
}

size_t ShownWidth(std::string_view shown) {
  size_t width = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    // The inner loop stops at the m, and the outer ++i steps over it.
    if (shown[i] == '\x1b') {  // an SGR sequence takes no room
      while (i < shown.size() && shown[i] != 'm') ++i;
      continue;
    }
    if ((static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80) ++width;  // not a continuation byte
  }
  return width;
}

}  // namespace cbm
