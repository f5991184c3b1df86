#include "cbmdisk/text/petscii.h"

namespace cbm {
namespace {

// $A0 to $BF, the same in both sets but for $A9 and $BA.
constexpr char32_t kA0[32] = {
    0x00A0,  0x258C, 0x2584,  0x2594, 0x2581, 0x258F, 0x2592,  0x2595,   // $A0
    0x1FB8F, 0x25E4, 0x1FB87, 0x251C, 0x2597, 0x2514, 0x2510,  0x2582,   // $A8
    0x250C,  0x2534, 0x252C,  0x2524, 0x258E, 0x258D, 0x1FB88, 0x1FB82,  // $B0
    0x1FB83, 0x2583, 0x1FB7F, 0x2596, 0x259D, 0x2518, 0x2598,  0x259A,   // $B8
};

// $C0 to $DF in the upper-case/graphics set (and $60 to $7F).
constexpr char32_t kC0Graphics[32] = {
    0x2500,  0x2660,  0x1FB72, 0x1FB78, 0x1FB77, 0x1FB76, 0x1FB7A, 0x1FB71,  // $C0
    0x1FB74, 0x256E,  0x2570,  0x256F,  0x1FB7C, 0x2572,  0x2571,  0x1FB7D,  // $C8
    0x1FB7E, 0x25CF,  0x1FB7B, 0x2665,  0x1FB70, 0x256D,  0x2573,  0x25CB,   // $D0
    0x2663,  0x1FB75, 0x2666,  0x253C,  0x1FB8C, 0x2502,  0x03C0,  0x25E5,   // $D8
};

// The graphic characters that differ in the lower-case/upper-case set.
constexpr char32_t kLowerA9 = 0x1FB99;  // diagonal stripes
constexpr char32_t kLowerBA = 0x2713;   // check mark
constexpr char32_t kLowerDE = 0x1FB96;  // checkerboard
constexpr char32_t kLowerDF = 0x1FB98;  // stripes the other way

char32_t Printable(uint8_t byte, CharacterSet set) {
  const bool lower = set == CharacterSet::kLowerUpper;
  if (byte >= 0x20 && byte <= 0x3F) return byte;
  if (byte == 0x40) return '@';
  if (byte >= 0x41 && byte <= 0x5A) return lower ? byte + 0x20 : byte;
  switch (byte) {
    case 0x5B:
      return '[';
    case 0x5C:
      return 0x00A3;  // pound sign
    case 0x5D:
      return ']';
    case 0x5E:
      return 0x2191;  // up arrow
    case 0x5F:
      return 0x2190;  // left arrow
    default:
      break;
  }
  if (byte >= 0x60 && byte <= 0x7F) return Printable(static_cast<uint8_t>(byte + 0x60), set);
  if (byte >= 0xA0 && byte <= 0xBF) {
    if (lower && byte == 0xA9) return kLowerA9;
    if (lower && byte == 0xBA) return kLowerBA;
    return kA0[byte - 0xA0];
  }
  if (byte >= 0xC0 && byte <= 0xDF) {
    if (lower && byte >= 0xC1 && byte <= 0xDA) return byte - 0x80;  // the capitals
    if (lower && byte == 0xDE) return kLowerDE;
    if (lower && byte == 0xDF) return kLowerDF;
    return kC0Graphics[byte - 0xC0];
  }
  if (byte >= 0xE0 && byte <= 0xFE) return Printable(static_cast<uint8_t>(byte - 0x40), set);
  return Printable(0xDE, set);  // $FF draws as $DE
}

}  // namespace

Glyph GlyphOf(uint8_t byte, CharacterSet set) {
  if (byte < 0x20 || (byte >= 0x80 && byte < 0xA0)) {
    return {Printable(static_cast<uint8_t>(byte + 0x40), set), true};
  }
  return {Printable(byte, set), false};
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace cbm
