#pragma once
// The record of one sector in its shortest form: fill when all 256 bytes are equal;
// else run-length when that is shorter than raw; else raw.
//
// Run-length data uses as escape a value the sector does not hold, turns every run of
// four or more equal bytes into one triple and keeps shorter runs as literals. Its
// length L is then the least these rules allow (the sum over the sector's maximal runs
// of the run's length, or 3 for a run of four or more), every triple lies within the L
// bytes and the data expands to exactly 256 bytes. It is chosen when L is at most 253,
// as its record (4 + L bytes) is then shorter than the 258 bytes of raw.

#include <cstdint>
#include <vector>

namespace zipcode {

inline constexpr unsigned kMostRunLengthData = 253;

// Appends the record of a sector of 256 bytes to out; returns its method digit.
char EncodeSector(uint8_t track, uint8_t sector, const uint8_t* data, std::vector<uint8_t>& out);

// The run-length data length L of a sector (whatever the escape).
unsigned RunLengthDataLength(const uint8_t* data);

}  // namespace zipcode
