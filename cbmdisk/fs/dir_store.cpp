#include "cbmdisk/fs/dir_store.h"

#include <algorithm>

#include "cbmdisk/fs/block_map.h"

namespace cbm {
namespace {

constexpr host::Site kSiteSlotOpen{0x0012, 0x0011};
constexpr host::Site kSiteSlotRead{0x0012, 0x0013};
constexpr host::Site kSiteSlotClose{0x0012, 0x0014};

}  // namespace

std::optional<SlotPlace> FindFreeDirSlot(Disk& disk, const BlockSet* passed_by) {
  const Kind& kind = disk.kind();
  disk.Hold(kSiteSlotOpen);
  std::optional<SlotPlace> found;
  SectorBuffer buffer;
  // The directory sectors after the header, in the order they are used.
  for (uint8_t sector : kind.directory_order.subspan(1)) {
    if (found) break;
    const Block block{kind.directory_track, sector};
    if (passed_by != nullptr && passed_by->Has(block)) continue;
    disk.ReadHeld(block, buffer, kSiteSlotRead);
    for (uint8_t slot = 0; slot < kSlotsPerSector; ++slot) {
      if (buffer[SlotOffset(slot) + kEntryType] == 0) {
        found = SlotPlace{sector, slot};
        break;
      }
    }
  }
  disk.Release(kSiteSlotClose);
  return found;
}

namespace {

// The sector before a directory sector in the kind's order: before the first, the one
// whose link names it (the header, a D80's last map sector).
Block OrderPredecessor(const Kind& kind, uint8_t sector) {
  unsigned p = 1;
  while (p < kind.DirectorySectors() && kind.directory_order[p] != sector) ++p;
  if (p == 1) return kind.DirectoryLinker();
  return {kind.directory_track, kind.directory_order[p - 1]};
}

}  // namespace

Block LinkingSector(const Kind& kind, uint8_t sector, const std::vector<Block>& chain,
                    const BlockSet& passed_by) {
  const Block block{kind.directory_track, sector};
  auto at = std::find(chain.begin(), chain.end(), block);
  if (at != chain.end()) return at == chain.begin() ? kind.DirectoryLinker() : *(at - 1);
  const Block before = OrderPredecessor(kind, sector);
  if (chain.empty() || before == chain.back() || before == kind.DirectoryLinker()) return before;
  bool cuts = std::find(chain.begin(), chain.end(), before) != chain.end();
  return cuts || passed_by.Has(before) ? chain.back() : before;
}

void StoreDirEntry(Disk& disk, SlotPlace place, const DirEntry& entry) {
  StoreDirEntry(disk, place, entry, OrderPredecessor(disk.kind(), place.sector), false);
}

void StoreDirEntry(Disk& disk, SlotPlace place, const DirEntry& entry, Block link_from, bool ends_chain) {
  const Kind& kind = disk.kind();
  const Block sector{kind.directory_track, place.sector};
  SectorBuffer buffer;
  disk.ReadSector(sector, buffer);
  PutEntry(buffer, place.slot, entry);
  if (ends_chain) {
    buffer[kLinkTrack] = 0;
    buffer[kLinkSector] = 0xFF;
  }
  disk.WriteSector(sector, buffer);

  // An entry in slot 0 brings the sector into the directory: it is marked in use
  // before the link makes it reachable, so no other program hands it out for data.
  // When the linking sector is a map sector itself (a 5.25" disk's BAM), both changes
  // go in its one write.
  const bool mark = place.slot == 0;
  const std::vector<Block> map_sectors = MapSectors(kind);
  if (std::find(map_sectors.begin(), map_sectors.end(), link_from) == map_sectors.end()) {
    if (mark) {
      BlockMap map = ReadMap(disk);
      if (map.Take(sector)) WriteMap(disk, map);
    }
    disk.ReadSector(link_from, buffer);
    buffer[kLinkTrack] = kind.directory_track;
    buffer[kLinkSector] = place.sector;
    disk.WriteSector(link_from, buffer);
    return;
  }
  BlockMap map = ReadMap(disk);
  if (mark) (void)map.Take(sector);
  const size_t linking = *map.IndexOf(link_from);
  map.SectorAt(linking)[kLinkTrack] = kind.directory_track;
  map.SectorAt(linking)[kLinkSector] = place.sector;
  for (size_t i = 0; i < map.Sectors().size(); ++i) {
    if (i != linking && map.ChangedAt(i)) disk.WriteSector(map.Sectors()[i], map.SectorAt(i));
  }
  disk.WriteSector(link_from, map.SectorAt(linking));
}

}  // namespace cbm
