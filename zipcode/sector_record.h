#pragma once
// Sector records of a Zipcode part file: a track byte that also carries the method,
// a sector number, and the sector's contents run-length coded, as one fill byte, or
// as its 256 bytes unchanged.

#include <cstdint>
#include <string_view>

#include "zipcode/format.h"
#include "zipcode/run_state.h"

namespace zipcode {

inline constexpr std::string_view kFileIsCorrupted = "File is corrupted.";

// Reads one record of the current track from the part file and decodes it into its
// sector's 256 bytes of TrackBuffer, writing its method digit: 0. A corrupt record:
// "File is corrupted." and 1. Nothing outside the sector's 256 bytes is written.
[[nodiscard]] int16_t DecodeSectorRecord(RunState& state);

}  // namespace zipcode
