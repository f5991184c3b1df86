#include "d64/geometry.h"

namespace d64 {

uint8_t MaxSector[kTracks + 1];
uint16_t BlockIndex[kTracks + 1][kMaxSectorsPerTrack];
uint8_t DirSectorOrder[kDirectorySectors + 1];

void BuildTables() {
  for (auto& row : BlockIndex) {
    for (uint16_t& entry : row) entry = kNoBlock;
  }
  uint16_t block = 0;
  for (const Zone& zone : kZones) {
    for (unsigned track = zone.first_track; track <= zone.last_track; ++track) {
      MaxSector[track] = zone.max_sector;
      for (unsigned sector = 0; sector <= zone.max_sector; ++sector) BlockIndex[track][sector] = block++;
    }
  }
  // The BAM sector first, then the directory sectors in the order they are used:
  // three runs of sectors three apart, 1 to 16, 2 to 17 and 3 to 18.
  DirSectorOrder[0] = kBamSector;
  for (unsigned i = 0; i <= 5; ++i) {
    DirSectorOrder[1 + i] = static_cast<uint8_t>(3 * i + 1);
    DirSectorOrder[7 + i] = static_cast<uint8_t>(3 * i + 2);
    DirSectorOrder[13 + i] = static_cast<uint8_t>(3 * i + 3);
  }
}

}  // namespace d64
