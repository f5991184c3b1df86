#pragma once
// A directory sector: eight slots of 32 bytes, the first two bytes of slot 0 being
// the sector's link. A slot whose type byte is 0 is free. The entry in a slot:
//   2      type: bits 0-2 the file type, bit 6 locked, bit 7 closed
//   3, 4   first block of the file's chain
//   5-20   name, padded with $A0
//   21, 22 REL: first side sector; GEOS: info block
//   23     REL: record length; GEOS: structure (1: VLIR)   24  GEOS file type
//   30, 31 size in blocks, low byte first

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cbmdisk/layout/block.h"

namespace cbm {

inline constexpr unsigned kSlotsPerSector = 8;
inline constexpr unsigned kSlotSize = 32;
// Where a slot's 32 bytes start in its directory sector.
constexpr size_t SlotOffset(uint8_t slot) {
  return size_t{slot} * kSlotSize;
}

inline constexpr unsigned kEntryType = 2;
inline constexpr unsigned kEntryFirstTrack = 3;
inline constexpr unsigned kEntryFirstSector = 4;
inline constexpr unsigned kEntryName = 5;
inline constexpr unsigned kEntryNameLength = 16;
inline constexpr unsigned kEntrySideTrack = 21;
inline constexpr unsigned kEntrySideSector = 22;
inline constexpr unsigned kEntryGeosStructure = 23;
inline constexpr unsigned kEntryRecordLength = 23;
inline constexpr unsigned kEntryGeosType = 24;
inline constexpr unsigned kEntryBlocksLow = 30;
inline constexpr unsigned kEntryBlocksHigh = 31;

inline constexpr uint8_t kTypeMask = 0x07;
inline constexpr uint8_t kLockedBit = 0x40;
inline constexpr uint8_t kClosedBit = 0x80;
inline constexpr uint8_t kTypeDel = 0;
inline constexpr uint8_t kTypeSeq = 1;
inline constexpr uint8_t kTypePrg = 2;
inline constexpr uint8_t kTypeUsr = 3;
inline constexpr uint8_t kTypeRel = 4;
inline constexpr uint8_t kTypePartition = 5;                    // CBM: an area of a 3.5" disk
inline constexpr uint8_t kProgramFile = kClosedBit | kTypePrg;  // $82
inline constexpr uint8_t kGeosVlir = 1;

inline constexpr uint8_t kNamePadding = 0xA0;

using DirEntry = std::array<uint8_t, kSlotSize>;

// "DEL", "SEQ", "PRG", "USR", "REL" or "???" by bits 0 to 2 of a type byte.
std::string_view TypeName(uint8_t type);

// A program file's entry: the name upper-cased (a to z only) and cut to 16 bytes,
// padded with $A0; the size in blocks low byte first; every other byte 0.
DirEntry BuildDirEntry(uint8_t first_track, uint8_t first_sector, std::string_view name, uint16_t blocks);

}  // namespace cbm
