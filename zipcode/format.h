#pragma once
// The Zipcode form of a disk, for both directions (diskmend reads it, diskzip writes
// it): four part files "1!NAME" to "4!NAME", each holding the sector records of a fixed
// range of tracks behind a short header.
//
// A sector record is a track byte that also carries the method, the sector number and
// the payload:
//   run-length  track | $80, sector, L, escape E, L bytes: literals, and triples
//               E, N, V for N copies of V                        (digit "1", 4 + L bytes)
//   fill        track | $40, sector, V: 256 copies of V          (digit "2", 3 bytes)
//   raw         track, sector, the 256 bytes                     (digit "3", 258 bytes)

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cbmdisk/layout/block.h"

namespace zipcode {

struct PartTableEntry {
  uint8_t first_track;
  uint8_t last_track;
  uint8_t header_length;
};

// Indexed by part number 1 to 4 (entry 0 is unused).
inline constexpr PartTableEntry kPartTable[5] = {{0, 0, 0}, {1, 8, 4}, {9, 16, 2}, {17, 25, 2}, {26, 35, 2}};
inline constexpr uint8_t kParts = 4;
// The tracks a Zipcode disk carries: 1 to the last track of the last part.
inline constexpr uint8_t kLastTrack = kPartTable[kParts].last_track;

// The headers: part 1 starts with $FE $03 and the disk's id, the others with $00 $04.
inline constexpr uint8_t kFirstPartHeader[2] = {0xFE, 0x03};
inline constexpr uint8_t kOtherPartHeader[2] = {0x00, 0x04};

// Track byte layout.
inline constexpr uint8_t kTrackBits = 0x3F;
inline constexpr uint8_t kRunLengthBit = 0x80;  // wins over the fill bit
inline constexpr uint8_t kFillBit = 0x40;

// Method digits on the progress line.
inline constexpr char kRunLengthDigit = '1';
inline constexpr char kFillDigit = '2';
inline constexpr char kRawDigit = '3';

inline constexpr size_t kRawRecordLength = 2 + cbm::kSectorSize;

// The part that begins at a track, or 0 when none does.
uint8_t PartStartingAt(uint8_t track);

// "n!" in front of the disk name's name part, in the disk name's folder:
// "../zips/GAME" gives "../zips/1!GAME".
std::string PartFileName(uint8_t part, std::string_view disk_name);
// The names of all four parts, part 1 first.
std::array<std::string, kParts> PartFileNames(std::string_view disk_name);

}  // namespace zipcode
