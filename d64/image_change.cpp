/*
 * Changes an image in place, one sector at a time. ImageFileChange keeps the locked file open
 * beside the copy in memory and writes each sector to both. RewriteEntry, ScratchEntry and
 * RepairMap work on any MemoryDisk: they copy a sector into a buffer, edit it there and hand it
 * back through WriteSector. The last two ask Holdings who uses a block before they alter the BAM.
 */
#include "d64/image_change.h"

#include <algorithm>
#include <vector>

#include "d64/bam.h"

namespace d64 {
namespace {

constexpr host::Site kSiteOpenImage{0x0070, 0x0011};
constexpr host::Site kSiteReadImage{0x0070, 0x0012};
constexpr host::Site kSiteWriteSector{0x0070, 0x0013};
constexpr host::Site kSiteCloseImage{0x0070, 0x0014};
constexpr host::Site kSiteSyncSector{0x0070, 0x0015};

SectorBuffer CopyOf(const uint8_t* sector) {
  SectorBuffer buffer;
  std::copy_n(sector, kSectorSize, buffer.begin());
  return buffer;
}

size_t SlotOffset(uint8_t slot) {
  return size_t{slot} * kSlotSize;
}

}  // namespace

ImageFileChange::ImageFileChange(MemoryDisk image, std::vector<uint8_t> errors, host::File file)
    : MemoryDisk(std::move(image)), errors_(std::move(errors)), file_(std::move(file)) {}

ChangeOpening ImageFileChange::Open(std::string_view name) {
  host::File file;
  host::OpenExisting(name, file, kSiteOpenImage);
  // The lock comes before the read, so the copy in memory is taken under the same lock that the
  // later writes rely on.
  host::LockFile(file, host::kExclusiveLock);
  std::vector<uint8_t> bytes;
  uint64_t length = host::ReadToEnd(file, kLongestImageLength, bytes, kSiteReadImage);
  ResolvedImage resolved = ResolveImage(std::move(bytes), length);
  // A refusal returns the message and no change object; otherwise the open file moves into the
  // result, which needs it for WriteSector and Close.
  if (!resolved.image) return {std::nullopt, std::move(resolved.refusal)};
  return {ImageFileChange(std::move(*resolved.image), std::move(resolved.errors), std::move(file)), {}};
}

void ImageFileChange::WriteSector(Block block, const SectorBuffer& buffer) {
  host::WriteExactAt(file_, OffsetOf(block, kSiteWriteSector), buffer.data(), buffer.size(),
                     kSiteWriteSector);
  // The copy in memory is updated last, after the file write and the sync have returned, so it
  // does not run ahead of the file.
  host::SyncData(file_, kSiteSyncSector);
  MemoryDisk::WriteSector(block, buffer);
}

void ImageFileChange::Close() {
  host::Close(file_, kSiteCloseImage);
}

void RewriteEntry(MemoryDisk& image, SlotPlace place, const DirEntry& entry) {
  const Block sector{kDirectoryTrack, place.sector};
  SectorBuffer buffer = CopyOf(image.Sector(sector));
  // The slot's bytes before kEntryType are left as they are on the disk; whatever the caller's
  // entry holds there is ignored.
  std::copy(entry.begin() + kEntryType, entry.end(), buffer.begin() + SlotOffset(place.slot) + kEntryType);
  image.WriteSector(sector, buffer);
}

Scratched ScratchEntry(MemoryDisk& image, SlotPlace place) {
  const Block sector{kDirectoryTrack, place.sector};
  DirEntry entry;
  // The entry is copied out because its sector is rewritten below while its chains are still
  // needed.
  std::copy_n(image.Sector(sector) + SlotOffset(place.slot), kSlotSize, entry.begin());
  // The blocks the entry holds, walked before it goes.
  std::vector<Block> blocks;
  for (const HeldChain& chain : ChainsOf(image, DirSlot{place, entry.data()})) {
    (void)WalkChain(image, chain.start, [&](Block block, const uint8_t*) {
      blocks.push_back(block);
      return true;
    });
  }
  DirEntry gone = entry;
  gone[kEntryType] = 0;
  // The entry goes before its blocks are freed, so if the work stops between the two writes, the
  // blocks are merely still marked in use and this entry no longer names them.
  RewriteEntry(image, place, gone);

  // What still holds a block now that the entry is gone: another entry (a cross-link,
  // or directory art that shows the same file) or the directory.
  Holdings holdings(image);
  SectorBuffer bam = CopyOf(image.Bam());
  Scratched result;
  BlockSet counted(image.geometry());
  for (Block block : blocks) {
    // A block reached by two of the entry's chains is handled once. Tracks above kBamTracks, such
    // as 36 on a 40-track disk, have no map here and enter none of the counts.
    if (counted.Has(block) || block.track > kBamTracks) continue;
    counted.Add(block);
    if (size_t holder = holdings.HolderOf(block); holder == Holdings::kTheDirectory) {
      ++result.kept_by_directory;
    } else if (holder != Holdings::kNobody) {
      // A block that is already free falls through all the branches, so its track's free count is
      // not raised twice.
      ++result.kept;
    } else if (!MarkedFree(bam.data(), block)) {
      bam[BamFreeMap(block)] |= BamBit(block.sector);
      uint8_t& count = bam[BamFreeCount(block.track)];
      // The count stops at 255, as one more would wrap the byte to 0.
      if (count < 0xFF) ++count;
      ++result.freed;
    }
  }
  if (result.freed > 0) image.WriteSector(kBamBlock, bam);
  return result;
}

MapRepair RepairMap(MemoryDisk& image, bool free_unheld) {
  const Geometry& geometry = image.geometry();
  Holdings holdings(image);
  SectorBuffer bam = CopyOf(image.Bam());
  MapRepair repair;
  // If the holdings are not whole, a block that seems unheld may belong to a chain that was not
  // followed, so none is freed. Marking held blocks in use and correcting counts still go ahead.
  repair.free_withheld = free_unheld && !holdings.Whole();
  free_unheld = free_unheld && !repair.free_withheld;
  for (uint8_t track = 1; track <= std::min(geometry.Tracks(), kBamTracks); ++track) {
    unsigned free_bits = 0;
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      const Block block{track, sector};
      bool free = MarkedFree(bam.data(), block);
      if (free && holdings.Held(block)) {
        bam[BamFreeMap(block)] = static_cast<uint8_t>(bam[BamFreeMap(block)] & ~BamBit(sector));
        free = false;
        ++repair.marked_in_use;
      } else if (!free && !holdings.Held(block) && free_unheld) {
        bam[BamFreeMap(block)] |= BamBit(sector);
        free = true;
        ++repair.freed_unheld;
      }
      free_bits += free ? 1 : 0;
    }
    // The count is rebuilt from the map bits, not adjusted: track 18 has 19 sectors, so with only
    // 18/0 and 18/1 in use it becomes 17.
    if (bam[BamFreeCount(track)] != free_bits) {
      bam[BamFreeCount(track)] = static_cast<uint8_t>(free_bits);
      ++repair.counts_corrected;
    }
  }
  if (repair.Changed()) image.WriteSector(kBamBlock, bam);
  return repair;
}

}  // namespace d64
