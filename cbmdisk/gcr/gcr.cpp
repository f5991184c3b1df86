/*
 * Translates between bytes and the drive's group code through the tables of gcr.h, four bytes to
 * 40 bits at a time.
 */
#include "cbmdisk/gcr/gcr.h"

#include <bit>
#include <cstring>

namespace cbm {

void EncodeGcr(const uint8_t* bytes, size_t count, uint8_t* out) {
  for (size_t i = 0; i + 4 <= count; i += 4, out += 5) {
    uint64_t groups = 0;
    for (size_t j = 0; j < 4; ++j) {
      groups = (groups << 10) | (uint64_t{kGcrCode[bytes[i + j] >> 4]} << 5) | kGcrCode[bytes[i + j] & 0x0F];
    }
    // The first byte's groups lie highest in the 40 bits: $08 gives 01010 01001, so the first byte
    // out is 01010010, $52.
    for (int k = 4; k >= 0; --k) out[4 - k] = static_cast<uint8_t>(groups >> (8 * k));
  }
}

size_t DecodeGcr(const uint8_t* stream, size_t bit, size_t count, uint8_t* out, uint8_t* bad) {
  size_t first_bad = count;
  for (size_t i = 0; i + 4 <= count; i += 4, bit += 40) {
    // The 40 bits of four bytes, from the 64 that hold them.
    const uint8_t* at = stream + bit / 8;
    uint64_t window = 0;
    std::memcpy(&window, at, sizeof window);
    if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
    // The left shift drops the up to 7 bits before the start; the 57 or more left cover the 40
    // wanted.
    const uint64_t groups = (window << (bit % 8)) >> 24;
    for (unsigned j = 0; j < 4; ++j) {
      const uint16_t value = kGcrPairValue[(groups >> (30 - 10 * j)) & 0x3FF];
      out[i + j] = static_cast<uint8_t>(value);
      const bool no_code = (value & kNotGcrPair) != 0;
      // count stands for none found yet, so later bad groups don't move it.
      if (no_code && first_bad == count) first_bad = i + j;
      if (bad) bad[i + j] = no_code ? 1 : 0;
    }
  }
  return first_bad;
}

}  // namespace cbm
