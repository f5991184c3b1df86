#include "d64/directory.h"

#include <algorithm>

#include "d64/bam.h"
#include "d64/geometry.h"
#include "d64/sector.h"
#include "host/wildcard.h"

namespace d64 {
namespace {

constexpr host::Site kSiteSlotOpen{0x0012, 0x0011};
constexpr host::Site kSiteSlotRead{0x0012, 0x0013};
constexpr host::Site kSiteSlotClose{0x0012, 0x0014};

}  // namespace

DirEntry BuildDirEntry(uint8_t first_track, uint8_t first_sector, std::string_view name, uint16_t blocks) {
  DirEntry entry{};
  // Padding goes in first, so a name shorter than the field is already ended by $A0, which is
  // where Name() stops.
  std::fill_n(entry.begin() + kEntryName, kEntryNameLength, kNamePadding);
  entry[kEntryType] = kProgramFile;
  entry[kEntryFirstTrack] = first_track;
  entry[kEntryFirstSector] = first_sector;
  for (size_t i = 0; i < name.size() && i < kEntryNameLength; ++i) {
    entry[kEntryName + i] = static_cast<uint8_t>(host::UpperCaseByte(name[i]));
  }
  // Low byte first: 300 blocks ($012C) are stored as $2C, $01, and Blocks() puts them together
  // again.
  entry[kEntryBlocksLow] = static_cast<uint8_t>(blocks & 0xFF);
  entry[kEntryBlocksHigh] = static_cast<uint8_t>(blocks >> 8);
  return entry;
}

int16_t FindFreeDirSlot(uint8_t& track, uint8_t& sector, uint8_t& slot) {
  host::File image;
  OpenImage(image, kSiteSlotOpen);
  int16_t result = -1;
  SectorBuffer buffer;
  for (unsigned i = 1; i <= kDirectorySectors && result != 0; ++i) {
    sector = DirSectorOrder[i];
    ReadSectorOf(image, kDirectoryTrack, sector, buffer, kSiteSlotRead);
    for (slot = 0; slot < kSlotsPerSector; ++slot) {
      if (buffer[slot * kSlotSize + kEntryType] == 0) {
        result = 0;
        break;
      }
    }
  }
  if (result != 0) slot = kSlotsPerSector - 1;  // the last slot examined
  host::Close(image, kSiteSlotClose);
  track = kDirectoryTrack;
  return result;
}

void StoreDirEntry(uint8_t sector, uint8_t slot, const DirEntry& entry) {
  SectorBuffer buffer;
  ReadSector(kDirectoryTrack, sector, buffer);
  std::copy(entry.begin() + kEntryType, entry.end(),
            buffer.begin() + static_cast<size_t>(slot) * kSlotSize + kEntryType);
  WriteSector(kDirectoryTrack, sector, buffer);

  unsigned p = 1;
  while (p < kDirectorySectors && DirSectorOrder[p] != sector) ++p;
  uint8_t predecessor = DirSectorOrder[p - 1];
  // An entry in slot 0 brings the sector into the directory: it is marked in use
  // before the link makes it reachable, so no other program hands it out for data.
  // When the predecessor is the BAM itself, both changes go in its one write.
  bool mark = slot == 0;
  if (mark && predecessor != kBamSector) {
    ReadSector(kDirectoryTrack, kBamSector, buffer);
    if (MarkInUse(buffer, kDirectoryTrack, sector)) WriteSector(kDirectoryTrack, kBamSector, buffer);
  }
  ReadSector(kDirectoryTrack, predecessor, buffer);
  if (mark && predecessor == kBamSector) MarkInUse(buffer, kDirectoryTrack, sector);
  buffer[kLinkTrack] = kDirectoryTrack;
  buffer[kLinkSector] = sector;
  WriteSector(kDirectoryTrack, predecessor, buffer);
}

}  // namespace d64
