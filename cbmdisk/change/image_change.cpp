#include "cbmdisk/change/image_change.h"

#include <algorithm>
#include <vector>

#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/subdirectory.h"
#include "cbmdisk/gcr/g64_decode.h"
#include "containers/tape_signature.h"

namespace cbm {
namespace {

constexpr host::Site kSiteOpenImage{0x0070, 0x0011};
constexpr host::Site kSiteReadImage{0x0070, 0x0012};
constexpr host::Site kSiteWriteSector{0x0070, 0x0013};
constexpr host::Site kSiteCloseImage{0x0070, 0x0014};
constexpr host::Site kSiteSyncSector{0x0070, 0x0015};

}  // namespace

ImageFileChange::ImageFileChange(MemoryDisk image, std::vector<uint8_t> errors, host::File file)
    : MemoryDisk(std::move(image)), errors_(std::move(errors)), file_(std::move(file)) {}

ChangeOpening ImageFileChange::Open(std::string_view name, bool whole) {
  host::File file;
  host::OpenExisting(name, file, kSiteOpenImage);
  host::LockFile(file, host::kExclusiveLock);
  std::vector<uint8_t> bytes;
  uint64_t length = host::ReadToEnd(file, kLongestImageLength, bytes, kSiteReadImage);
  if (IsG64(bytes)) return {std::nullopt, G64ChangeRefusal(name)};
  if (containers::HasTapSignature(bytes)) return {std::nullopt, TapeChangeRefusal(name, true)};
  if (IsTapeArchive(bytes, length)) return {std::nullopt, TapeChangeRefusal(name)};
  if (whole && !ExactImageLength(length)) return {std::nullopt, NotAnImageLine(length)};
  ResolvedImage resolved = ResolveImage(std::move(bytes), length);
  if (!resolved.image) return {std::nullopt, std::move(resolved.refusal)};
  return {ImageFileChange(std::move(*resolved.image), std::move(resolved.errors), std::move(file)), {}};
}

ChangeTarget OpenChangeTarget(std::string_view name, bool whole, const std::vector<std::string>& partitions,
                              const TextStyle& style) {
  ChangeOpening opening = ImageFileChange::Open(name, whole);
  ChangeTarget target;
  if (!opening.image) {
    target.refusal = std::move(opening.refusal);
    return target;
  }
  target.file = std::make_unique<ImageFileChange>(std::move(*opening.image));
  target.path = OpenPartitions(*target.file, partitions, style);
  target.refusal = target.path.refusal;
  return target;
}

void ImageFileChange::WriteSector(Block block, const SectorBuffer& buffer) {
  host::WriteExactAt(file_, OffsetOf(block, kSiteWriteSector), buffer.data(), buffer.size(),
                     kSiteWriteSector);
  host::SyncData(file_, kSiteSyncSector);
  MemoryDisk::WriteSector(block, buffer);
}

void ImageFileChange::WriteStaged(std::span<const Block> blocks) {
  for (size_t n = 0; n < blocks.size();) {
    const uint32_t start = OffsetOf(blocks[n], kSiteWriteSector);
    uint32_t end = start + kSectorSize;
    for (++n; n < blocks.size() && OffsetOf(blocks[n], kSiteWriteSector) == end; ++n) end += kSectorSize;
    host::WriteExactAt(file_, start, Bytes().data() + start, end - start, kSiteWriteSector);
  }
}

void ImageFileChange::Sync() {
  host::SyncData(file_, kSiteSyncSector);
}

void ImageFileChange::WriteBeyond(uint32_t offset, std::span<const uint8_t> bytes) {
  host::WriteExactAt(file_, offset, bytes.data(), bytes.size(), kSiteWriteSector);
  host::SyncData(file_, kSiteSyncSector);
}

void ImageFileChange::Close() {
  host::Close(file_, kSiteCloseImage);
}

void RewriteEntry(MemoryDisk& image, SlotPlace place, const DirEntry& entry) {
  const Block sector{image.kind().directory_track, place.sector};
  SectorBuffer buffer = SectorCopy(image.Sector(sector));
  PutEntry(buffer, place.slot, entry);
  image.WriteSector(sector, buffer);
}

Scratched ScratchEntry(MemoryDisk& image, SlotPlace place) {
  const Block sector{image.kind().directory_track, place.sector};
  DirEntry entry;
  std::copy_n(image.Sector(sector) + SlotOffset(place.slot), kSlotSize, entry.begin());
  // The blocks the entry holds, walked before it goes.
  const std::vector<Block> blocks = BlocksOf(image, DirSlot{place, entry.data()});
  // The map as read while the entry is there: a 40-track disk's full map of tracks 36
  // to 40 is told from none by the files that hold blocks there.
  BlockMap map = ReadMap(image);
  DirEntry gone = entry;
  gone[kEntryType] = 0;
  RewriteEntry(image, place, gone);

  // What still holds a block now that the entry is gone: another entry (a cross-link,
  // or directory art that shows the same file) or the directory.
  Holdings holdings(image);
  Scratched result;
  const bool unseen_entries = holdings.DirectoryCutShort();
  BlockSet counted(image.geometry());
  for (Block block : blocks) {
    if (counted.Has(block)) continue;
    counted.Add(block);
    if (!map.Mapped(block.track)) {
      ++result.unmapped;
      continue;
    }
    if (size_t holder = holdings.HolderOf(block); Holdings::IsTheDisks(holder)) {
      ++result.kept_by_directory;
    } else if (holder != Holdings::kNobody) {
      ++result.kept;
    } else if (unseen_entries) {
      if (!map.IsFree(block)) ++result.kept_unseen;
    } else if (map.Give(block)) {
      ++result.freed;
    }
  }
  WriteMap(image, map);
  return result;
}

namespace {

// The map as the repair leaves it, every block it marks and frees counted; spared, a
// held block it leaves free.
BlockMap Repaired(const MemoryDisk& image, const Holdings& holdings, bool free_unheld, MapRepair& repair,
                  std::optional<Block> spared = std::nullopt) {
  const Geometry& geometry = image.geometry();
  BlockMap map = ReadMap(image);
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    if (!map.Mapped(track)) continue;
    const unsigned counted = map.Count(track);
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      const Block block{track, sector};
      bool free = map.IsFree(block);
      if (free && holdings.Held(block) && !(spared && *spared == block)) {
        (void)map.Take(block);
        ++repair.marked_in_use;
      } else if (!free && !holdings.Held(block) && free_unheld) {
        (void)map.Give(block);
        ++repair.freed_unheld;
      }
    }
    const unsigned free_bits = map.FreeBits(track);
    map.SetCount(track, free_bits);
    if (counted != free_bits) ++repair.counts_corrected;
  }
  return map;
}

// The last held block of tracks 36 to 40 that a map calls free.
std::optional<Block> LastHeldFreeBeyond35(const MemoryDisk& image, const Holdings& holdings,
                                          const BlockMap& map) {
  std::optional<Block> last;
  for (uint8_t track = kFirstExtraTrack; track <= kLastExtraTrack; ++track) {
    for (uint8_t sector = 0; sector <= image.geometry().MaxSector(track); ++sector) {
      if (map.IsFree({track, sector}) && holdings.Held({track, sector})) last = Block{track, sector};
    }
  }
  return last;
}

}  // namespace

MapRepair RepairMap(MemoryDisk& image, bool free_unheld) {
  Holdings holdings(image);
  MapRepair repair;
  repair.free_withheld = free_unheld && !holdings.Whole();
  free_unheld = free_unheld && !repair.free_withheld;
  BlockMap map = Repaired(image, holdings, free_unheld, repair);
  // A 40-track disk's map of tracks 36 to 40 with every block in use is twenty zero
  // bytes, which are that map only while entries hold every block there (ReadMap):
  // with blocks in use there that nothing holds, the last held block taken would
  // turn the map into none, and those blocks would be lost for good. That block stays
  // free, a problem as before, until --free-unheld frees the others first.
  if (map.ExtraTracksFull()) {
    const BlockMap read = ReadMap(image);
    if (!read.ExtraTracksFull() && !ExtraTracksHeld(image)) {
      const bool free_withheld = repair.free_withheld;
      repair = MapRepair{};
      repair.free_withheld = free_withheld;
      repair.left_free = LastHeldFreeBeyond35(image, holdings, read);
      map = Repaired(image, holdings, free_unheld, repair, repair.left_free);
    }
  }
  WriteMap(image, map);
  // Then each sub-directory's maps, by the same rules over what its own directory holds
  // (one that shares blocks with another holder is left as it is, as its cross-link is).
  const Holdings after(image);
  for (const EntryHolding& holding : after.entries()) {
    if (holding.role != EntryRole::kFile || !holding.faults.empty() ||
        !IsSubdirectory(image, holding.entry)) {
      continue;
    }
    const std::optional<TrackRun> tracks = SubdirectoryTracks(image.kind(), holding.entry);
    SubdirectoryDisk inside(image, tracks->first, tracks->last);
    const MapRepair within = RepairMap(inside, free_unheld);
    repair.marked_in_use += within.marked_in_use;
    repair.freed_unheld += within.freed_unheld;
    repair.counts_corrected += within.counts_corrected;
    repair.free_withheld = repair.free_withheld || within.free_withheld;
  }
  return repair;
}

}  // namespace cbm
