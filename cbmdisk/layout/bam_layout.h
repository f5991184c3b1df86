#pragma once
// The block availability map (BAM): track 18 sector 0. Bytes 0 and 1 link to the
// first directory sector; byte 2 is the format mark; then for every track t a free
// count at 4t and a free map of three bytes at 4t + 1, in which bit (s mod 8) of byte
// s div 8 is set while sector s is free. The disk's header shares the sector (see
// disk_header.h).

#include <cstdint>

#include "cbmdisk/layout/block.h"
#include "cbmdisk/layout/geometry.h"

namespace cbm {

inline constexpr unsigned kBamFirstDirTrack = kLinkTrack;
inline constexpr unsigned kBamFirstDirSector = kLinkSector;
inline constexpr unsigned kBamFormatMark = 2;
inline constexpr uint8_t kFormatMark = 0x41;  // 'A'
// The map covers tracks 1 to 35, also on a 40-track disk.
inline constexpr uint8_t kBamTracks = 35;

// A 40-track disk keeps the free map of tracks 36 to 40, where it has one, in the
// same form (a count and three map bytes a track) at $C0 or at $AC of the BAM sector.
inline constexpr uint8_t kFirstExtraTrack = 36;
inline constexpr uint8_t kLastExtraTrack = 40;
inline constexpr unsigned kExtraMapOffsets[] = {0xC0, 0xAC};
inline constexpr unsigned kExtraMapBytes = 4u * (kLastExtraTrack - kFirstExtraTrack + 1);

constexpr unsigned BamFreeCount(uint8_t track) {
  return 4u * track;
}
constexpr unsigned BamFreeMap(Block block) {
  return 4u * block.track + 1 + block.sector / 8u;
}
constexpr uint8_t BamBit(uint8_t sector) {
  return static_cast<uint8_t>(1u << (sector % 8u));
}

}  // namespace cbm
