#pragma once
// Geometry of a D64 image: 35 tracks in four zones, 683 sectors of 256 bytes numbered
// as blocks 0 to 682 in track order, and the order in which directory sectors are used.

#include <array>
#include <cstdint>

namespace d64 {

inline constexpr uint8_t kTracks = 35;
inline constexpr uint8_t kMaxSectorsPerTrack = 21;
inline constexpr uint32_t kSectorSize = 256;
inline constexpr uint16_t kBlocks = 683;
inline constexpr uint32_t kImageSize = kBlocks * kSectorSize;  // 174,848 bytes
inline constexpr uint16_t kNoBlock = 0xFFFF;  // BlockIndex mark of a sector that does not exist

inline constexpr uint8_t kDirectoryTrack = 18;
inline constexpr uint8_t kBamSector = 0;
inline constexpr uint8_t kDirectorySectors = 18;  // sectors 1 to 18 of track 18

struct Zone {
  uint8_t first_track;
  uint8_t last_track;
  uint8_t max_sector;
};

inline constexpr Zone kZones[] = {{1, 17, 20}, {18, 24, 18}, {25, 30, 17}, {31, 35, 16}};

// The highest sector number of a track by its zone (track 1 to 35).
constexpr uint8_t ZoneMaxSector(uint8_t track) {
  for (const Zone& zone : kZones) {
    if (track <= zone.last_track) return zone.max_sector;
  }
  return kZones[3].max_sector;
}

using SectorBuffer = std::array<uint8_t, kSectorSize>;

// Program-wide tables, filled once by BuildTables and read-only afterwards.
// MaxSector and BlockIndex are indexed by track 1 to 35 (row 0 is unused).
extern uint8_t MaxSector[kTracks + 1];
extern uint16_t BlockIndex[kTracks + 1][kMaxSectorsPerTrack];
extern uint8_t DirSectorOrder[kDirectorySectors + 1];

void BuildTables();

}  // namespace d64
