#pragma once
// The state of one extraction of a Zipcode disk, shared by the track loop and the
// record decoder.

#include <array>
#include <cstdint>
#include <string>

#include "cbmdisk/layout/geometry.h"
#include "zipcode/part_input.h"

namespace zipcode {

// Larger than the 21 sectors of the longest track; only the first
// (MaxSector + 1) * 256 bytes of a track reach the image.
inline constexpr size_t kTrackBufferSize = 8193;

struct RunState {
  std::string DiskName;   // the Zipcode disk name, behind the part files' prefix
  uint8_t Track = 0;      // the track being rebuilt
  uint8_t MaxSector = 0;  // the highest sector number of the current track
  PartInput Part;         // the part file that holds the current track
  std::array<uint8_t, kTrackBufferSize> TrackBuffer{};         // sector s at s * 256
  std::array<uint8_t, cbm::kMaxSectorsPerTrack> SectorSeen{};  // 1: its record was accepted
};

}  // namespace zipcode
