#pragma once
// The directory on track 18, sectors 1 to 18, eight 32-byte slots a sector. Entries
// are only ever added: into the first free slot along DirSectorOrder, with the sector
// linked from the one before it in that order.

#include <array>
#include <cstdint>
#include <string_view>

namespace d64 {

inline constexpr unsigned kSlotsPerSector = 8;
inline constexpr unsigned kSlotSize = 32;

// Offsets within a slot. Bytes 0 and 1 are not part of the entry (in slot 0 they are
// the sector's link: track and sector of the next directory sector).
inline constexpr unsigned kLinkTrack = 0;
inline constexpr unsigned kLinkSector = 1;
inline constexpr unsigned kEntryType = 2;  // 0: the slot is free
inline constexpr unsigned kEntryFirstTrack = 3;
inline constexpr unsigned kEntryFirstSector = 4;
inline constexpr unsigned kEntryName = 5;
inline constexpr unsigned kEntryNameLength = 16;
inline constexpr unsigned kEntryBlocksLow = 30;
inline constexpr unsigned kEntryBlocksHigh = 31;

inline constexpr uint8_t kProgramFile = 0x82;  // a closed program file
inline constexpr uint8_t kNamePadding = 0xA0;

using DirEntry = std::array<uint8_t, kSlotSize>;

// A program file's entry: the name upper-cased (a to z only) and cut to 16 bytes,
// padded with $A0; the size in blocks low byte first; every other byte 0.
DirEntry BuildDirEntry(uint8_t first_track, uint8_t first_sector, std::string_view name, uint16_t blocks);

// The first free slot along DirSectorOrder, searched with one open of the image: 0 and
// track 18, the sector and the slot. -1 when all 144 slots are in use.
int16_t FindFreeDirSlot(uint8_t& track, uint8_t& sector, uint8_t& slot);

// Writes bytes 2 to 31 of the entry into the slot and sets the link of the sector
// before it in DirSectorOrder (the BAM for sector 1) to 18 and this sector. An entry
// in slot 0 also marks its sector in use in track 18's free map (and lowers track
// 18's free count) when the map still calls it free.
void StoreDirEntry(uint8_t sector, uint8_t slot, const DirEntry& entry);

}  // namespace d64
