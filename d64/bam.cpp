#include "d64/bam.h"

#include "d64/geometry.h"
#include "d64/sector.h"

namespace d64 {
namespace {

constexpr host::Site kSiteAllocateOpen{0x0011, 0x0011};
constexpr host::Site kSiteAllocateRead{0x0011, 0x0013};
constexpr host::Site kSiteAllocateClose{0x0011, 0x0014};

}  // namespace

bool MarkInUse(SectorBuffer& bam, uint8_t track, uint8_t sector) {
  uint8_t& map = bam[BamFreeMap(track, sector)];
  if ((map & BamBit(sector)) == 0) return false;
  map = static_cast<uint8_t>(map & ~BamBit(sector));
  // A count already at 0 disagrees with its map; it stays 0 rather than wrapping to
  // 255, which would promise space the track does not have.
  uint8_t& count = bam[BamFreeCount(track)];
  if (count > 0) --count;
  return true;
}

uint16_t BlocksFree() {
  SectorBuffer bam;
  ReadSector(kDirectoryTrack, kBamSector, bam);
  uint16_t sum = 0;
  for (uint8_t track = 1; track <= kTracks; ++track) {
    if (track != kDirectoryTrack) sum = static_cast<uint16_t>(sum + bam[BamFreeCount(track)]);
  }
  return sum;
}

int16_t FindFreeBlock(uint8_t& track, uint8_t& sector) {
  track = 0;
  sector = 0;
  SectorBuffer bam;
  ReadSector(kDirectoryTrack, kBamSector, bam);
  // Tracks 35 down to 19, then 17 down to 1: the tracks next to the directory go last.
  for (int t = kTracks; t >= 1; --t) {
    if (t == kDirectoryTrack) continue;
    for (int s = MaxSector[t]; s >= 0; --s) {
      auto tt = static_cast<uint8_t>(t);
      auto ss = static_cast<uint8_t>(s);
      if ((bam[BamFreeMap(tt, ss)] & BamBit(ss)) != 0) {
        track = tt;
        sector = ss;
        return 0;
      }
    }
  }
  return -1;
}

int16_t AllocateBlock(uint8_t track, uint8_t sector) {
  // Only data blocks are ever taken; anything else is refused like a block in use.
  if (track < 1 || track > kTracks || track == kDirectoryTrack || sector > MaxSector[track]) {
    return -1;
  }
  host::File image;
  OpenImage(image, kSiteAllocateOpen);
  SectorBuffer bam;
  ReadSectorOf(image, kDirectoryTrack, kBamSector, bam, kSiteAllocateRead);
  int16_t result = -1;
  if (MarkInUse(bam, track, sector)) {
    WriteSector(kDirectoryTrack, kBamSector, bam);
    result = 0;
  }
  host::Close(image, kSiteAllocateClose);
  return result;
}

}  // namespace d64
