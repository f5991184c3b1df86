/*
 * Converts between raw 32-byte directory slots and usable entries. Writers build an entry with
 * BuildDirEntry and place it with PutEntry; readers get the used slots from ReadDirectory and ask
 * a DirSlot for its fields. A DirSlot holds a pointer, not a copy, so the sector bytes the walk
 * hands out must outlive the Directory.
 */
#include "cbmdisk/fs/directory.h"

#include <algorithm>
#include <span>

#include "cbmdisk/fs/block_set.h"
#include "cbmdisk/layout/little_endian.h"
#include "host/wildcard.h"

namespace cbm {

std::string_view TypeName(uint8_t type) {
  static constexpr std::string_view kNames[8] = {"DEL", "SEQ", "PRG", "USR", "REL", "???", "???", "???"};
  return kNames[type & kTypeMask];
}

DirEntry BuildDirEntry(uint8_t first_track, uint8_t first_sector, std::string_view name, uint16_t blocks) {
  DirEntry entry{};
  std::fill_n(entry.begin() + kEntryName, kEntryNameLength, kNamePadding);
  entry[kEntryType] = kProgramFile;
  entry[kEntryFirstTrack] = first_track;
  entry[kEntryFirstSector] = first_sector;
  for (size_t i = 0; i < name.size() && i < kEntryNameLength; ++i) {
    entry[kEntryName + i] = static_cast<uint8_t>(host::UpperCaseByte(name[i]));
  }
  // Low byte first, as Blocks() reads it back: 300 blocks become $2C $01.
  entry[kEntryBlocksLow] = static_cast<uint8_t>(blocks & 0xFF);
  entry[kEntryBlocksHigh] = static_cast<uint8_t>(blocks >> 8);
  return entry;
}

void PutEntry(SectorBuffer& sector, uint8_t slot, const DirEntry& entry) {
  std::copy(entry.begin() + kEntryType, entry.end(), sector.begin() + SlotOffset(slot) + kEntryType);
}

uint16_t DirSlot::Blocks() const {
  return Le16(bytes + kEntryBlocksLow);
}

std::string DirSlot::Name() const {
  std::string name;
  for (unsigned i = 0; i < kEntryNameLength && bytes[kEntryName + i] != kNamePadding; ++i) {
    name += static_cast<char>(bytes[kEntryName + i]);
  }
  return name;
}

std::string DirSlot::Tail() const {
  const uint8_t* field = bytes + kEntryName;
  const uint8_t* end = field + kEntryNameLength;
  const uint8_t* first_padding = std::find(field, end, kNamePadding);
  // A name that fills all 16 bytes has no $A0, and so no tail.
  if (first_padding == end) return {};
  while (end > first_padding + 1 && end[-1] == kNamePadding) --end;
  return {first_padding + 1, end};
}

Directory ReadDirectory(const MemoryDisk& image) {
  Directory directory;
  directory.chain = WalkChain(
      image, image.kind().FirstDirectory(),
      [&](Block block, const uint8_t* bytes) {
        directory.sectors.push_back(block);
        for (uint8_t slot = 0; slot < kSlotsPerSector; ++slot) {
          const uint8_t* entry = bytes + SlotOffset(slot);
          if (entry[kEntryType] != 0) directory.entries.push_back(DirSlot{{block.sector, slot}, entry});
        }
        // The walk goes on whatever the sector holds; entries found before a broken link are kept.
        return true;
      },
      ChainKind::kDirectory);
  return directory;
}

}  // namespace cbm
