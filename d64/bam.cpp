/*
 * Counts, finds, takes and gives back blocks through the BAM sector. Functions given a pointer or
 * buffer work on a sector already read; those given a Disk read it themselves. FindFreeBlock
 * reserves nothing, so AllocateBlock looks at the map again and may refuse. The map of the extra
 * tracks is only read here, at the place ExtraMapOffset finds.
 */
#include "d64/bam.h"

#include <algorithm>
#include <bit>

namespace d64 {
namespace {

constexpr host::Site kSiteAllocateOpen{0x0011, 0x0011};
constexpr host::Site kSiteAllocateRead{0x0011, 0x0013};
constexpr host::Site kSiteAllocateClose{0x0011, 0x0014};

uint8_t MappedTracks(const Geometry& geometry) {
  return std::min(geometry.Tracks(), kBamTracks);
}

}  // namespace

// Adds up the count bytes without checking them against the maps.
uint16_t FreeBlocksOf(const uint8_t* bam) {
  uint16_t sum = 0;
  for (uint8_t track = 1; track <= kBamTracks; ++track) {
    if (track != kDirectoryTrack) sum = static_cast<uint16_t>(sum + bam[BamFreeCount(track)]);
  }
  return sum;
}

bool MarkedFree(const uint8_t* bam, Block block) {
  return (bam[BamFreeMap(block)] & BamBit(block.sector)) != 0;
}

// The first offset whose entries all hold together wins, so the order of kExtraMapOffsets matters.
std::optional<unsigned> ExtraMapOffset(const uint8_t* bam) {
  for (unsigned offset : kExtraMapOffsets) {
    // Twenty zero bytes are what a BAM holds there when nothing wrote a map.
    bool well_formed = std::any_of(bam + offset, bam + offset + 20, [](uint8_t b) { return b != 0; });
    for (uint8_t track = kFirstExtraTrack; track <= kLastExtraTrack && well_formed; ++track) {
      const uint8_t* entry = bam + offset + size_t{4} * (track - kFirstExtraTrack);
      uint32_t bits = entry[1] | (entry[2] << 8) | (uint32_t{entry[3]} << 16);
      // No bit may stand for a sector the track lacks, and the count must equal the set bits. With
      // a highest sector of 16, bits 17 to 23 must be clear.
      well_formed = (bits >> (kD64FortyTracks.MaxSector(track) + 1)) == 0 &&
                    static_cast<unsigned>(std::popcount(bits)) == entry[0];
    }
    if (well_formed) return offset;
  }
  return std::nullopt;
}

unsigned ExtraFreeBlocks(const uint8_t* bam, unsigned offset) {
  unsigned sum = 0;
  for (uint8_t track = kFirstExtraTrack; track <= kLastExtraTrack; ++track) {
    sum += bam[offset + 4u * (track - kFirstExtraTrack)];
  }
  return sum;
}

// Sector 10 of the first extra track is bit 2 of the byte at offset + 2, as the count byte comes
// first.
bool ExtraMarkedFree(const uint8_t* bam, unsigned offset, Block block) {
  unsigned at = offset + 4u * (block.track - kFirstExtraTrack) + 1 + block.sector / 8u;
  return (bam[at] & BamBit(block.sector)) != 0;
}

// Changes the buffer only; the caller writes it back.
bool MarkInUse(SectorBuffer& bam, Block block) {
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
  SectorBuffer bam;
  disk.ReadSector(kBamBlock, bam);
  return FreeBlocksOf(bam.data());
}

// Blocks in held are passed over although the map still calls them free; null means there are
// none.
std::optional<Block> FindFreeBlock(Disk& disk, const BlockSet* held) {
  SectorBuffer bam;
  disk.ReadSector(kBamBlock, bam);
  // Tracks 35 down to 19, then 17 down to 1: the tracks next to the directory go last.
  for (int t = MappedTracks(disk.geometry()); t >= 1; --t) {
    if (t == kDirectoryTrack) continue;
    auto track = static_cast<uint8_t>(t);
    for (int s = disk.geometry().MaxSector(track); s >= 0; --s) {
      Block block{track, static_cast<uint8_t>(s)};
      if (MarkedFree(bam.data(), block) && (held == nullptr || !held->Has(block))) return block;
    }
  }
  return std::nullopt;
}

bool AllocateBlock(Disk& disk, Block block) {
  // Only data blocks are ever taken; anything else is refused like a block in use.
  if (!disk.geometry().Exists(block) || block.track > kBamTracks || block.track == kDirectoryTrack)
    return false;
  disk.Hold(kSiteAllocateOpen);
  SectorBuffer bam;
  disk.ReadHeld(kBamBlock, bam, kSiteAllocateRead);
  bool taken = MarkInUse(bam, block);
  if (taken) disk.WriteSector(kBamBlock, bam);
  disk.Release(kSiteAllocateClose);
  return taken;
}

}  // namespace d64

namespace d64 {

// All blocks go into one read and one write. A block already free, or listed twice, is skipped the
// second time, so its track's count rises only once.
void FreeBlocks(Disk& disk, std::span<const Block> blocks) {
  if (blocks.empty()) return;
  SectorBuffer bam;
  disk.ReadSector(kBamBlock, bam);
  for (Block block : blocks) {
    if (MarkedFree(bam.data(), block)) continue;
    bam[BamFreeMap(block)] |= BamBit(block.sector);
    uint8_t& count = bam[BamFreeCount(block.track)];
    if (count < 0xFF) ++count;
  }
  disk.WriteSector(kBamBlock, bam);
}

}  // namespace d64
