#pragma once
// The drive's group code: every 4 bits of data are 5 bits on the disk, chosen so that
// the bit stream never holds more than two 0 bits in a row nor more than eight 1 bits
// (a run of ten or more 1 bits is a sync mark). A byte is two 5-bit groups, its high
// half first; four bytes make five bytes on the disk.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cbm {

// The 5-bit group of each 4-bit value.
inline constexpr std::array<uint8_t, 16> kGcrCode = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                                                     0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};

// The value of each 5-bit group, or kNotGcr for a group that is no code.
inline constexpr uint8_t kNotGcr = 0xFF;
inline constexpr std::array<uint8_t, 32> kGcrValue = [] {
  std::array<uint8_t, 32> value{};
  value.fill(kNotGcr);
  for (uint8_t n = 0; n < 16; ++n) value[kGcrCode[n]] = n;
  return value;
}();

// The byte of each pair of groups (10 bits, the high half's first), with kNotGcrPair
// set when either group is no code.
inline constexpr uint16_t kNotGcrPair = 0x100;
inline constexpr std::array<uint16_t, 1024> kGcrPairValue = [] {
  std::array<uint16_t, 1024> value{};
  for (unsigned pair = 0; pair < 1024; ++pair) {
    uint8_t high = kGcrValue[pair >> 5];
    uint8_t low = kGcrValue[pair & 0x1F];
    value[pair] = static_cast<uint16_t>(((high & 0x0F) << 4) | (low & 0x0F));
    if (high == kNotGcr || low == kNotGcr) value[pair] |= kNotGcrPair;
  }
  return value;
}();

// Encodes count bytes (a multiple of 4) into count / 4 * 5 bytes at out.
void EncodeGcr(const uint8_t* bytes, size_t count, uint8_t* out);

// Decodes count bytes (a multiple of 4) from the group code that starts at a bit of
// a stream, which holds at least (bit + 10 * count) / 8 + 8 bytes. Every byte is
// decoded, a group that is no code as if its value were its low 4 bits; bad, when
// given, gets 1 for each byte with such a group and 0 for the others. Returns the
// number of bytes before the first one with a group that is no code.
size_t DecodeGcr(const uint8_t* stream, size_t bit, size_t count, uint8_t* out, uint8_t* bad = nullptr);

}  // namespace cbm
