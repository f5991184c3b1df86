/*
 * Turns data bytes into group code, four bytes at a time.
 */
#include "d64/gcr.h"

namespace d64 {

void EncodeGcr(const uint8_t* bytes, size_t count, uint8_t* out) {
  // A remainder of fewer than four bytes is not encoded.
  for (size_t i = 0; i + 4 <= count; i += 4, out += 5) {
    uint64_t groups = 0;
    for (size_t j = 0; j < 4; ++j) {
      groups = (groups << 10) | (uint64_t{kGcrCode[bytes[i + j] >> 4]} << 5) | kGcrCode[bytes[i + j] & 0x0F];
    }
    // The eight groups fill 40 bits, written highest byte first.
    for (int k = 4; k >= 0; --k) out[4 - k] = static_cast<uint8_t>(groups >> (8 * k));
  }
}

}  // namespace d64
