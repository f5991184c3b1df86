#pragma once
// The directory: on a 5.25" disk track 18, sectors 1 to 18; on a 3.5" disk track 40,
// sectors 3 to 39 (the Kind's place and order). The readers follow the directory chain
// from its first sector; IMGPUT's way of adding entries is in dir_store.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cbmdisk/access/disk.h"
#include "cbmdisk/fs/block_set.h"
#include "cbmdisk/fs/chain.h"
#include "cbmdisk/layout/dir_entry.h"

namespace cbm {

// A slot of a directory sector on the directory track.
struct SlotPlace {
  uint8_t sector = 0;
  uint8_t slot = 0;
  friend constexpr bool operator==(const SlotPlace&, const SlotPlace&) = default;
};

// Puts bytes 2 to 31 of an entry into a slot of a directory sector's bytes (0 and 1 of
// the slot are the sector's link in slot 0, and stay).
void PutEntry(SectorBuffer& sector, uint8_t slot, const DirEntry& entry);

// One directory entry in place: its sector and slot and its 32 bytes.
struct DirSlot {
  SlotPlace place;
  const uint8_t* bytes = nullptr;

  uint8_t Type() const { return bytes[kEntryType]; }
  uint8_t FileType() const { return Type() & kTypeMask; }
  Block First() const { return {bytes[kEntryFirstTrack], bytes[kEntryFirstSector]}; }
  Block Side() const { return {bytes[kEntrySideTrack], bytes[kEntrySideSector]}; }
  uint16_t Blocks() const;
  // The stored name: bytes 5 to 20 up to the first $A0.
  std::string Name() const;
  // What follows the first $A0 of the name field, without the $A0s that end it; the
  // drive's listing shows it after the closing quote (",8,1").
  std::string Tail() const;
  bool Closed() const { return (Type() & kClosedBit) != 0; }
  bool Locked() const { return (Type() & kLockedBit) != 0; }
  // Directory art: a DEL entry with no chain (first track 0), a separator or a line of
  // a picture in the listing.
  bool IsArt() const { return FileType() == kTypeDel && First().track == 0; }
  // Directory art of another type: an entry of no blocks whose first block is 0/0, a
  // separator line of a listing that points at nothing (a SEQ or USR as often as a
  // DEL). It holds no chain.
  bool IsSeparator() const { return !IsArt() && Blocks() == 0 && First().track == 0 && First().sector == 0; }
};

// Every entry whose type byte is not 0, along the directory chain from the kind's
// first directory sector (18/1, 40/3 on a D81), slots 0 to 7 of each sector; and how
// the chain ended.
struct Directory {
  std::vector<DirSlot> entries;
  std::vector<Block> sectors;  // the directory sectors, in chain order
  ChainResult chain;
};
Directory ReadDirectory(const MemoryDisk& image);

}  // namespace cbm
