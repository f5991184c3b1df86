/*
 * Counts, finds, takes and frees blocks at two levels. Some functions work on the bytes of a BAM
 * the caller holds; those given a Disk read its map into a BlockMap, work on that copy and leave
 * any writing to WriteMap.
 */
#include "cbmdisk/fs/bam.h"

#include "cbmdisk/fs/block_taker.h"

namespace cbm {
namespace {

constexpr host::Site kSiteAllocateOpen{0x0011, 0x0011};
constexpr host::Site kSiteAllocateRead{0x0011, 0x0013};
constexpr host::Site kSiteAllocateClose{0x0011, 0x0014};

}  // namespace

uint16_t FreeBlocksOf(const uint8_t* bam) {
  uint16_t sum = 0;
  for (uint8_t track = 1; track <= kBamTracks; ++track) {
    if (track != kKindD64.directory_track) sum = static_cast<uint16_t>(sum + bam[BamFreeCount(track)]);
  }
  return sum;
}

bool MarkedFree(const uint8_t* bam, Block block) {
  return (bam[BamFreeMap(block)] & BamBit(block.sector)) != 0;
}

unsigned ExtraFreeBlocks(const uint8_t* bam, unsigned offset) {
  unsigned sum = 0;
  for (uint8_t track = kFirstExtraTrack; track <= kLastExtraTrack; ++track) {
    sum += bam[offset + 4u * (track - kFirstExtraTrack)];
  }
  return sum;
}

bool ExtraMarkedFree(const uint8_t* bam, unsigned offset, Block block) {
  // Four bytes a track, the count and then three of bits: track 37, sector 10 is at offset + 4 + 1
  // + 1.
  unsigned at = offset + 4u * (block.track - kFirstExtraTrack) + 1 + block.sector / 8u;
  return (bam[at] & BamBit(block.sector)) != 0;
}

bool MarkInUse(SectorBuffer& bam, Block block) {
  // Tested first, so that marking the same block twice lowers the count only once.
  if (!MarkedFree(bam.data(), block)) return false;
  uint8_t& map = bam[BamFreeMap(block)];
  map = static_cast<uint8_t>(map & ~BamBit(block.sector));
  // A count already at 0 disagrees with its map; it stays 0 rather than wrapping to
  // 255, which would promise space the track does not have.
  uint8_t& count = bam[BamFreeCount(block.track)];
  if (count > 0) --count;
  return true;
}

uint16_t BlocksFree(Disk& disk) {
  return static_cast<uint16_t>(ReadMap(disk).FreeBlocks());
}

std::optional<Block> FindFreeBlock(Disk& disk, const BlockSet* held) {
  BlockMap map = ReadMap(disk);
  return BlockTaker(map, held != nullptr ? *held : BlockSet(disk.geometry())).Next({}, std::nullopt);
}

bool AllocateBlock(Disk& disk, Block block) {
  // Only data blocks are ever taken; anything else is refused like a block in use.
  if (!disk.geometry().Exists(block) || disk.kind().SystemTrack(block.track)) return false;
  disk.Hold(kSiteAllocateOpen);
  BlockMap map = ReadMap(disk, &kSiteAllocateRead);
  bool taken = map.Take(block);
  // A block already in use leaves the map unchanged and unwritten, but Release below still runs.
  if (taken) WriteMap(disk, map);
  disk.Release(kSiteAllocateClose);
  return taken;
}

void FreeBlocks(Disk& disk, std::span<const Block> blocks) {
  if (blocks.empty()) return;
  BlockMap map = ReadMap(disk);
  // Give refuses a block that is already free, so one listed twice raises its track's count once.
  for (Block block : blocks) (void)map.Give(block);
  WriteMap(disk, map);
}

}  // namespace cbm
