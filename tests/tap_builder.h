#pragma once
// TAP files built pulse by pulse in the ROM's format, for the tests and the fuzz seeds,
// with what real tapes have: a speed that drifts, jitter, noise between blocks, another
// loader's blocks, and bytes spoilt in one copy of a block or both.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/image_fixture.h"

namespace testing_support {

class TapBuilder {
 public:
  // Bytes of a block spoilt (one bit pair made invalid) in its first copy, its repeat.
  struct Damage {
    std::set<size_t> first;
    std::set<size_t> repeat;
  };

  // A block twice with the ROM's countdowns, the repeat's leader and the trailer;
  // damaged bytes count from the block's first byte after the countdown.
  void Block(const Bytes& bytes, unsigned leader, const Damage& damage = {});
  // A header of a type, its addresses and name (padded with blanks).
  static Bytes Header(uint8_t type, uint16_t start, uint16_t end, const std::string& name);
  // A program's header (type 3) and data block; damage applies to the data block.
  void Program(const std::string& name, uint16_t load, const Bytes& data, const Damage& damage = {});
  // A sequential file's header (type 4) and data blocks of 191 bytes, the last padded
  // with $00.
  void Sequential(const std::string& name, const Bytes& data);
  // Pulses of random lengths between 16 and 200 units.
  void Noise(unsigned count, uint32_t seed);
  // Another loader's block: a leader of $20-unit pulses and bits of $1A and $28 units.
  void OtherLoader(unsigned bytes, uint32_t seed);
  // A pause of a number of cycles (a long pulse).
  void Pause(uint32_t cycles);

  // The pulses as a TAP file: the speed drifts evenly from start to end (1.0 the ROM's
  // lengths, 1.1 a tape 10% slow), each pulse off by up to jitter (0.03: 3%).
  Bytes Tap(uint8_t version = 1, double speed_start = 1.0, double speed_end = 1.0, double jitter = 0,
            uint32_t seed = 1) const;

 private:
  void Unit(double units) { pulses_.push_back(units * 8); }
  void Byte(uint8_t value, bool spoilt);

  std::vector<double> pulses_;  // in cycles, at the ROM's speed
};

// A program file's bytes: its load address, low byte first, then its data.
Bytes Loaded(uint16_t load, const Bytes& data);

}  // namespace testing_support
