#include "cbmdisk/text/typed_text.h"

#include <algorithm>
#include <optional>

#include "cbmdisk/text/petscii.h"

namespace cbm {
namespace {

constexpr uint8_t kEndOfName = 0xA0;

// A glyph the C64 draws beyond ASCII, the byte the keyboard types for it and every
// byte that draws it (in either character set).
struct GlyphBytes {
  char32_t code_point;
  uint8_t typed;
  std::bitset<256> drawn_by;
};

const std::vector<GlyphBytes>& GlyphTable() {
  static const std::vector<GlyphBytes> table = [] {
    std::vector<GlyphBytes> glyphs;
    // The bytes the keyboard gives first, so that each glyph's typed byte is the first
    // one seen: $20-$5F, then the shifted and Commodore-key graphics $A0-$DF, then
    // the bytes that draw them again.
    std::vector<unsigned> order;
    for (unsigned b = 0x20; b <= 0x5F; ++b) order.push_back(b);
    for (unsigned b = 0xA0; b <= 0xDF; ++b) order.push_back(b);
    for (unsigned b = 0x60; b <= 0x7F; ++b) order.push_back(b);
    for (unsigned b = 0xE0; b <= 0xFF; ++b) order.push_back(b);
    for (CharacterSet set : {CharacterSet::kUpperGraphics, CharacterSet::kLowerUpper}) {
      for (unsigned b : order) {
        const Glyph glyph = GlyphOf(static_cast<uint8_t>(b), set);
        if (glyph.reverse || glyph.code_point < 0x80) continue;
        auto found = std::find_if(glyphs.begin(), glyphs.end(),
                                  [&](const GlyphBytes& g) { return g.code_point == glyph.code_point; });
        if (found == glyphs.end()) {
          glyphs.push_back({glyph.code_point, static_cast<uint8_t>(b), {}});
          found = glyphs.end() - 1;
        }
        found->drawn_by.set(b);
      }
    }
    return glyphs;
  }();
  return table;
}

const GlyphBytes* GlyphNamed(char32_t code_point) {
  for (const GlyphBytes& glyph : GlyphTable()) {
    if (glyph.code_point == code_point) return &glyph;
  }
  return nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code point of a UTF-8 sequence at the start of text and its length, or none
// when the bytes there are no well-formed sequence of two to four bytes.
std::optional<std::pair<char32_t, size_t>> Utf8At(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5) length = 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  char32_t code_point = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  static constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kShortest[length] || code_point > 0x10FFFF) return std::nullopt;
  return std::pair{code_point, length};
}

// One typed character: the byte it gives, the bytes a pattern takes for it, or a
// wildcard.
struct Unit {
  std::string bytes;         // what it stands for when stored
  std::bitset<256> matches;  // for a unit of one byte: the bytes a pattern takes
  char wildcard = 0;         // '*' or '?' typed as such
};

// Splits typed text into its units; the error of a broken escape, or empty.
std::string Units(std::string_view typed, bool glyphs, std::vector<Unit>& units) {
  for (size_t i = 0; i < typed.size();) {
    Unit unit;
    const char c = typed[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' && i + 1 < typed.size() && typed[i + 1] == '\\') {
      unit.bytes = "\\";
      i += 2;
    } else if (c == '\\' && i + 1 < typed.size() && typed[i + 1] == 'x') {
      const int high = i + 2 < typed.size() ? HexValue(typed[i + 2]) : -1;
      const int low = i + 3 < typed.size() ? HexValue(typed[i + 3]) : -1;
      if (high < 0 || low < 0) return "\\x stands before two hex digits: " + std::string(typed);
      unit.bytes = std::string(1, static_cast<char>(high * 16 + low));
      i += 4;
    } else if (c == '"') {
      unit.bytes = std::string(1, static_cast<char>(kEndOfName));
      ++i;
    } else if (c == '*' || c == '?') {
      unit.bytes = std::string(1, c);
      unit.wildcard = c;
      ++i;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      const auto capital = static_cast<unsigned char>(c & ~0x20);
      unit.bytes = std::string(1, static_cast<char>(capital));
      unit.matches.set(capital);
      unit.matches.set(capital + 0x20u);
      ++i;
    } else if (byte >= 0x80) {
      std::optional<std::pair<char32_t, size_t>> utf8 = Utf8At(typed.substr(i));
      const GlyphBytes* glyph = utf8 && glyphs ? GlyphNamed(utf8->first) : nullptr;
      if (glyph != nullptr) {
        unit.bytes = std::string(1, static_cast<char>(glyph->typed));
        unit.matches = glyph->drawn_by;
        i += utf8->second;
      } else {
        // No glyph: the bytes as they are, each a unit of its own.
        const size_t length = utf8 ? utf8->second : 1;
        for (size_t k = 0; k + 1 < length; ++k) units.push_back({std::string(1, typed[i + k]), {}, 0});
        unit.bytes = std::string(1, typed[i + length - 1]);
        i += length;
      }
    } else {
      unit.bytes = std::string(1, c);
      ++i;
    }
    units.push_back(std::move(unit));
  }
  return {};
}

}  // namespace

TypedText BytesOfTyped(std::string_view typed, bool glyphs) {
  std::vector<Unit> units;
  TypedText text;
  text.error = Units(typed, glyphs, units);
  if (!text.Valid()) return text;
  for (const Unit& unit : units) text.bytes += unit.bytes;
  return text;
}

TypedPattern::TypedPattern(std::string_view typed, bool wildcards, bool glyphs) {
  std::vector<Unit> units;
  valid_ = Units(typed, glyphs, units).empty();
  for (const Unit& unit : units) {
    Element element;
    if (wildcards && unit.wildcard == '*') {
      element.star = true;
    } else if (wildcards && unit.wildcard == '?') {
      element.bytes.set();
    } else if (unit.matches.any()) {
      element.bytes = unit.matches;
    } else {
      element.bytes.set(static_cast<unsigned char>(unit.bytes[0]));
    }
    elements_.push_back(element);
  }
}

bool TypedPattern::Matches(std::string_view bytes) const {
  if (!valid_) return false;
  // The usual two-pointer walk that goes back to the last star on a mismatch.
  size_t p = 0;
  size_t b = 0;
  size_t star = std::string_view::npos;
  size_t star_b = 0;
  while (b < bytes.size()) {
    if (p < elements_.size() && !elements_[p].star &&
        elements_[p].bytes.test(static_cast<unsigned char>(bytes[b]))) {
      ++p;
      ++b;
    } else if (p < elements_.size() && elements_[p].star) {
      star = p++;
      star_b = b;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      b = ++star_b;
    } else {
      return false;
    }
  }
  while (p < elements_.size() && elements_[p].star) ++p;
  return p == elements_.size();
}

std::string EscapedText(std::string_view bytes, bool comma) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte > 0x7E || (c >= 'a' && c <= 'z') || c == '"' || (comma && c == ',')) {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace cbm
