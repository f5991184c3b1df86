/*
 * Encodes bytes as the pulse lengths of a C64 tape and turns the collected pulses into a TAP file.
 * Program and Sequential build their blocks through Block and Byte; these, like the noise, pauses
 * and foreign blocks, append to one shared list, so the order of calls is the order on the tape.
 * Speed and jitter come in only when Tap writes the list out, and it leaves the list unchanged, so
 * one builder can give the same tape in several conditions.
 */
#include "tests/tap_builder.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace testing_support {
namespace {

constexpr double kShort = 0x30;
constexpr double kMedium = 0x42;
constexpr double kLong = 0x56;

// A small generator of the same numbers on every platform.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The lowest bit of this state simply alternates, so it is dropped: OtherLoader takes Next() %
    // 2 for its bits.
    return state_ >> 8;
  }
  double Unit() { return (Next() % 20001) / 10000.0 - 1.0; }  // -1 .. 1

 private:
  uint32_t state_;
};

}  // namespace

void TapBuilder::Byte(uint8_t value, bool spoilt) {
  Unit(kLong);
  Unit(kMedium);
  for (unsigned bit = 0; bit < 9; ++bit) {
    // The ninth bit makes the number of ones odd: $03 has two, so it is 1; $89 has three, so it is
    // 0.
    bool one = bit < 8 ? ((value >> bit) & 1) != 0 : std::popcount(value) % 2 == 0;
    // The invalid pair keeps the byte at 20 pulses, so the bytes after it stay in step.
    if (spoilt && bit == 3) {
      Unit(kMedium);  // two medium pulses: no bit
      Unit(kMedium);
      continue;
    }
    Unit(one ? kMedium : kShort);
    Unit(one ? kShort : kMedium);
  }
}

void TapBuilder::Block(const Bytes& bytes, unsigned leader, const Damage& damage) {
  for (int copy = 0; copy < 2; ++copy) {
    for (unsigned n = 0; n < (copy == 0 ? leader : 0x4F); ++n) Unit(kShort);
    for (unsigned n = 0; n < 9; ++n) Byte(static_cast<uint8_t>((copy == 0 ? 0x89 : 0x09) - n), false);
    // The check byte is the XOR of the true bytes, even where one is spoilt. Index bytes.size() in
    // the damage spoils the check byte itself.
    uint8_t check = 0;
    const std::set<size_t>& spoilt = copy == 0 ? damage.first : damage.repeat;
    for (size_t n = 0; n < bytes.size(); ++n) {
      Byte(bytes[n], spoilt.contains(n));
      check ^= bytes[n];
    }
    Byte(check, spoilt.contains(bytes.size()));
    Unit(kLong);
    Unit(kShort);
  }
  for (unsigned n = 0; n < 0x4E; ++n) Unit(kShort);
}

Bytes TapBuilder::Header(uint8_t type, uint16_t start, uint16_t end, const std::string& name) {
  Bytes header(192, 0x20);
  header[0] = type;
  header[1] = static_cast<uint8_t>(start & 0xFF);
  header[2] = static_cast<uint8_t>(start >> 8);
  header[3] = static_cast<uint8_t>(end & 0xFF);
  header[4] = static_cast<uint8_t>(end >> 8);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 16), header.begin() + 5);
  return header;
}

void TapBuilder::Program(const std::string& name, uint16_t load, const Bytes& data, const Damage& damage) {
  Block(Header(3, load, static_cast<uint16_t>(load + data.size()), name), 0x6A00);
  Block(data, 0x1500, damage);
}

void TapBuilder::Sequential(const std::string& name, const Bytes& data) {
  Block(Header(4, 0x033C, 0x03FC, name), 0x6A00);
  // 450 bytes make blocks of 191, 191 and 68; no data makes a header alone.
  for (size_t at = 0; at < data.size(); at += 191) {
    Bytes block(192, 0);
    block[0] = 2;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(at),
              data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + 191)), block.begin() + 1);
    Block(block, 0x1500);
  }
}

void TapBuilder::Noise(unsigned count, uint32_t seed) {
  Random random(seed);
  for (unsigned n = 0; n < count; ++n) Unit(16 + random.Next() % 185);
}

void TapBuilder::OtherLoader(unsigned bytes, uint32_t seed) {
  Random random(seed);
  for (unsigned n = 0; n < 2000; ++n) Unit(0x20);
  for (unsigned n = 0; n < bytes * 8; ++n) Unit(random.Next() % 2 != 0 ? 0x28 : 0x1A);
}

void TapBuilder::Pause(uint32_t cycles) {
  pulses_.push_back(cycles);
}

Bytes TapBuilder::Tap(uint8_t version, double speed_start, double speed_end, double jitter,
                      uint32_t seed) const {
  Bytes tap(0x14, 0);
  const std::string signature = "C64-TAPE-RAW";
  std::copy(signature.begin(), signature.end(), tap.begin());
  tap[0x0C] = version;
  Random random(seed);
  for (size_t n = 0; n < pulses_.size(); ++n) {
    // A single pulse would otherwise divide 0 by 0.
    double at = pulses_.size() > 1 ? double(n) / double(pulses_.size() - 1) : 0;
    double speed = speed_start + (speed_end - speed_start) * at;
    auto cycles = static_cast<uint32_t>(std::lround(pulses_[n] * speed * (1 + jitter * random.Unit())));
    uint32_t units = cycles / 8;
    // One byte holds 1 to 255 units; 0 announces a longer pulse. Version 0 loses its length,
    // version 1 adds the cycles, low byte first: 400,000 is 00 80 1A 06.
    if (units >= 1 && units <= 255) {
      tap.push_back(static_cast<uint8_t>(units));
    } else if (version == 0) {
      tap.push_back(0);
    } else {
      tap.push_back(0);
      tap.push_back(static_cast<uint8_t>(cycles & 0xFF));
      tap.push_back(static_cast<uint8_t>((cycles >> 8) & 0xFF));
      tap.push_back(static_cast<uint8_t>((cycles >> 16) & 0xFF));
    }
  }
  const size_t length = tap.size() - 0x14;
  for (unsigned n = 0; n < 4; ++n) tap[0x10 + n] = static_cast<uint8_t>(length >> (8 * n));
  return tap;
}

Bytes Loaded(uint16_t load, const Bytes& data) {
  Bytes loaded(data.size() + 2);
  loaded[0] = static_cast<uint8_t>(load & 0xFF);
  loaded[1] = static_cast<uint8_t>(load >> 8);
  std::copy(data.begin(), data.end(), loaded.begin() + 2);
  return loaded;
}

}  // namespace testing_support
