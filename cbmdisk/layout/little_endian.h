#pragma once
// Numbers stored low byte first, as the C64 and every container format here keep them.

#include <cstddef>
#include <cstdint>

namespace cbm {

constexpr uint16_t Le16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
constexpr uint32_t Le32(const uint8_t* bytes) {
  return Le16(bytes) | (uint32_t{Le16(bytes + 2)} << 16);
}
// The low size bytes of a number of up to four.
constexpr uint32_t LeN(const uint8_t* bytes, unsigned size) {
  uint32_t value = 0;
  for (unsigned i = size; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}
constexpr void PutLe16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace cbm
