/*
 * Works out which blocks of an image are in use by following chains rather than trusting the BAM's
 * map. ChainsOf lists where an entry's chains start, HeldByFiles walks them all into one BlockSet,
 * and HeldBlocks adds the BAM and the directory's own sectors.
 */
#include "d64/holdings.h"

namespace d64 {

std::vector<HeldChain> ChainsOf(const MemoryDisk& image, const DirSlot& entry) {
  std::vector<HeldChain> chains;
  if (entry.IsArt()) return chains;
  chains.push_back({entry.First(), "chain"});
  // The type is tested before IsGeos, so a REL entry's Side() is always taken as side sectors,
  // never as an info block.
  if (entry.FileType() == kTypeRel) {
    chains.push_back({entry.Side(), "side-sector chain"});
  } else if (entry.IsGeos()) {
    if (entry.Side().track != 0) chains.push_back({entry.Side(), "info block"});
    // The index block lists 127 record chains as track and sector pairs. The BAM is
    // never one: its map bytes would read as records that change with the map.
    const uint8_t* index =
        entry.IsVlir() && entry.First() != kBamBlock ? image.Sector(entry.First()) : nullptr;
    for (unsigned pair = kBlockData; index != nullptr && pair + 1 < kSectorSize; pair += 2) {
      // A pair with track 0 names no chain and is skipped, but the scan goes on, since later pairs
      // may still be used.
      if (index[pair] != 0) chains.push_back({{index[pair], index[pair + 1]}, "record chain"});
    }
  }
  return chains;
}

bool BlockSet::Has(Block block) const {
  std::optional<uint16_t> number = geometry_->BlockNumber(block);
  // A block outside the geometry has no number, so it reads as not held, and Add and Remove ignore
  // it.
  return number && bits_[*number];
}

void BlockSet::Add(Block block) {
  if (std::optional<uint16_t> number = geometry_->BlockNumber(block)) bits_[*number] = true;
}

void BlockSet::Remove(Block block) {
  if (std::optional<uint16_t> number = geometry_->BlockNumber(block)) bits_[*number] = false;
}

BlockSet HeldByFiles(const MemoryDisk& image, const Directory& directory) {
  BlockSet held(image.geometry());
  for (const DirSlot& entry : directory.entries) {
    for (const HeldChain& chain : ChainsOf(image, entry)) {
      (void)WalkChain(image, chain.start, [&](Block block, const uint8_t*) {
        held.Add(block);
        return true;
      });
    }
  }
  return held;
}

BlockSet HeldBlocks(const MemoryDisk& image) {
  Directory directory = ReadDirectory(image);
  BlockSet held = HeldByFiles(image, directory);
  held.Add(kBamBlock);
  for (Block sector : directory.sectors) held.Add(sector);
  return held;
}

}  // namespace d64
