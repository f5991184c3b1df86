#pragma once
// The block availability map (BAM): track 18 sector 0. For every track it holds a free
// count and a free map of three bytes in which a set bit marks a free sector. Every
// operation reads the BAM afresh from the image; none keeps a copy.

#include <cstdint>

#include "d64/geometry.h"

namespace d64 {

// BAM sector layout.
inline constexpr unsigned kBamFirstDirTrack = 0;   // track of the first directory sector
inline constexpr unsigned kBamFirstDirSector = 1;  // sector of the first directory sector
constexpr unsigned BamFreeCount(uint8_t track) {
  return 4u * track;
}
constexpr unsigned BamFreeMap(uint8_t track, uint8_t sector) {
  return 4u * track + 1 + sector / 8u;
}
constexpr uint8_t BamBit(uint8_t sector) {
  return static_cast<uint8_t>(1u << (sector % 8u));
}

// Clears a block's bit in a BAM held in memory and lowers its track's free count
// (a count already at 0 stays 0): true. False when the block was already in use.
bool MarkInUse(SectorBuffer& bam, uint8_t track, uint8_t sector);

// Sum of the free counts of every track but 18.
uint16_t BlocksFree();

// The free block that the next file data goes to: from track 35 down to 19, then 17
// down to 1, each track from its highest sector down. 0 and the block, or -1 and
// both outputs 0. The block is only chosen, not taken.
int16_t FindFreeBlock(uint8_t& track, uint8_t& sector);

// Marks a free block in use and writes the BAM back: 0. A block already in use: -1,
// and nothing is written.
int16_t AllocateBlock(uint8_t track, uint8_t sector);

}  // namespace d64
