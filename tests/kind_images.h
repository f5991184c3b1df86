#pragma once
// Blank images of the kinds beyond the 35-track D64, built in code from their layouts
// (independently of d64/), with offsets and a map for each: a D71 (both sides of a
// 5.25" disk, the second side's map in 53/0 and its counts at $DD of 18/0) and a D81
// (80 tracks of 40 sectors, header 40/0, maps 40/1 and 40/2, directory from 40/3).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

enum class OtherKind { kD71, kD81 };

size_t KindSectorOffset(OtherKind kind, int track, int sector);
int KindMaxSector(OtherKind kind, int track);

// 349,696 bytes and 1,328 blocks free; 819,200 bytes and 3,160 blocks free.
Bytes BlankKindImage(OtherKind kind);

// A block's bit in the kind's map, and its track's free count.
bool KindBlockFree(OtherKind kind, const Bytes& image, int track, int sector);
int KindFreeCount(OtherKind kind, const Bytes& image, int track);
void KindMarkUsed(OtherKind kind, Bytes& image, int track, int sector);

// An entry in a slot of a directory sector of the kind's directory track.
void PutKindEntry(OtherKind kind, Bytes& image, int dir_sector, int slot, uint8_t type, int track, int sector,
                  const std::string& name, int blocks);

}  // namespace testing_support
