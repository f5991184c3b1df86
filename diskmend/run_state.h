#pragma once
// The state of one diskmend run, shared by the track loop and the record decoder.

#include <array>
#include <cstdint>
#include <string>

#include "d64/geometry.h"
#include "diskmend/part_input.h"

namespace diskmend {

// Larger than the 21 sectors of the longest track; only the first
// (MaxSector + 1) * 256 bytes of a track reach the image.
inline constexpr size_t kTrackBufferSize = 8193;

struct RunState {
  std::string disk_name;  // the Zipcode disk name, behind the part files' prefix
  uint8_t track = 0;      // the track being rebuilt
  uint8_t MaxSector = 0;  // the highest sector number of the current track
  PartInput part;         // the part file that holds the current track
  std::array<uint8_t, kTrackBufferSize> TrackBuffer{};         // sector s at s * 256
  std::array<uint8_t, d64::kMaxSectorsPerTrack> SectorSeen{};  // 1: its record was accepted
};

}  // namespace diskmend
