#pragma once
// A block of the image: 256 bytes whose first two are the link to the next block of
// its chain. Track 0 in the link ends the chain; the last block's byte 1 then holds
// the position of its last data byte.

#include <algorithm>
#include <array>
#include <cstdint>

namespace cbm {

inline constexpr uint32_t kSectorSize = 256;
using SectorBuffer = std::array<uint8_t, kSectorSize>;

// A copy of the 256 bytes of a sector held in place.
inline SectorBuffer SectorCopy(const uint8_t* sector) {
  SectorBuffer buffer;
  std::copy_n(sector, kSectorSize, buffer.begin());
  return buffer;
}

inline constexpr unsigned kLinkTrack = 0;
inline constexpr unsigned kLinkSector = 1;
inline constexpr unsigned kBlockData = 2;                            // where a block's data begins
inline constexpr uint32_t kDataPerBlock = kSectorSize - kBlockData;  // 254

}  // namespace cbm
