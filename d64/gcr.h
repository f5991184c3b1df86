#pragma once
// The drive's group code: every 4 bits of data are 5 bits on the disk, chosen so that
// the bit stream never holds more than two 0 bits in a row nor more than eight 1 bits
// (a run of ten or more 1 bits is a sync mark). A byte is two 5-bit groups, its high
// half first; four bytes make five bytes on the disk.

#include <array>
#include <cstddef>
#include <cstdint>

namespace d64 {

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

// Encodes count bytes (a multiple of 4) into count / 4 * 5 bytes at out.
void EncodeGcr(const uint8_t* bytes, size_t count, uint8_t* out);

// The 5-bit groups of a bit stream read from a bit position on; the stream is a loop
// of whole bytes, so reading on past its end starts again at its first bit.
class GcrReader {
 public:
  GcrReader(const uint8_t* bytes, size_t count, size_t bit) : bytes_(bytes), count_(count), byte_(bit / 8) {
    Fill();
    // Drop the bits before the start within its byte.
    bits_ -= static_cast<unsigned>(bit % 8);
  }

  // The next byte, from two groups; false (and the byte decoded so far) when either
  // group is no code.
  bool NextByte(uint8_t& value) {
    uint8_t high = kGcrValue[NextGroup()];
    uint8_t low = kGcrValue[NextGroup()];
    value = static_cast<uint8_t>(((high & 0x0F) << 4) | (low & 0x0F));
    return high != kNotGcr && low != kNotGcr;
  }

 private:
  uint8_t NextGroup() {
    if (bits_ < 5) Fill();
    bits_ -= 5;
    return static_cast<uint8_t>((window_ >> bits_) & 0x1F);
  }
  // Tops the window up to at least 57 bits, a byte at a time.
  void Fill() {
    while (bits_ <= 56) {
      window_ = (window_ << 8) | bytes_[byte_];
      if (++byte_ == count_) byte_ = 0;
      bits_ += 8;
    }
  }

  const uint8_t* bytes_;
  size_t count_;
  size_t byte_;
  uint64_t window_ = 0;
  unsigned bits_ = 0;
};

}  // namespace d64
