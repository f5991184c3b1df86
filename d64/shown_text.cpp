/*
 * Turns image bytes into printable text of the same length: each position starts as '?' and is
 * overwritten only for a showable byte or $A0.
 */
#include "d64/shown_text.h"

namespace d64 {

std::string ShownText(const uint8_t* bytes, size_t count) {
  std::string shown(count, '?');
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    if (b >= 0x20 && b <= 0x7E) shown[i] = static_cast<char>(b);
    if (b == 0xA0) shown[i] = ' ';
  }
  return shown;
}

std::string ShownText(std::string_view bytes) {
  return ShownText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace d64
