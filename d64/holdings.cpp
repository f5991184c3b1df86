#include "d64/holdings.h"

#include "d64/block_map.h"

namespace d64 {

std::vector<HeldChain> ChainsOf(const MemoryDisk& image, const DirSlot& entry) {
  std::vector<HeldChain> chains;
  if (entry.IsArt() || IsPartition(image.kind(), entry)) return chains;
  chains.push_back({entry.First(), "chain"});
  if (entry.FileType() == kTypeRel) {
    chains.push_back({entry.Side(), "side-sector chain"});
  } else if (entry.IsGeos()) {
    if (entry.Side().track != 0) chains.push_back({entry.Side(), "info block"});
    // The index block lists 127 record chains as track and sector pairs. The BAM is
    // never one: its map bytes would read as records that change with the map.
    const uint8_t* index =
        entry.IsVlir() && entry.First() != image.kind().header ? image.Sector(entry.First()) : nullptr;
    for (unsigned pair = kBlockData; index != nullptr && pair + 1 < kSectorSize; pair += 2) {
      if (index[pair] != 0) chains.push_back({{index[pair], index[pair + 1]}, "record chain"});
    }
  }
  return chains;
}

bool BlockSet::Has(Block block) const {
  std::optional<uint16_t> number = geometry_->BlockNumber(block);
  return number && bits_[*number];
}

void BlockSet::Add(Block block) {
  if (std::optional<uint16_t> number = geometry_->BlockNumber(block)) bits_[*number] = true;
}

void BlockSet::Remove(Block block) {
  if (std::optional<uint16_t> number = geometry_->BlockNumber(block)) bits_[*number] = false;
}

bool IsPartition(const Kind& kind, const DirSlot& entry) {
  return kind.partitions && entry.FileType() == kTypePartition;
}

std::vector<Block> PartitionBlocks(const MemoryDisk& image, const DirSlot& entry) {
  const Geometry& geometry = image.geometry();
  std::vector<Block> blocks;
  std::optional<uint16_t> first = geometry.BlockNumber(entry.First());
  if (!first) return blocks;
  for (Block block = entry.First(); blocks.size() < entry.Blocks() && geometry.Exists(block);) {
    blocks.push_back(block);
    block = block.sector < geometry.MaxSector(block.track)
                ? Block{block.track, static_cast<uint8_t>(block.sector + 1)}
                : Block{static_cast<uint8_t>(block.track + 1), 0};
  }
  return blocks;
}

std::vector<Block> BlocksOf(const MemoryDisk& image, const DirSlot& entry) {
  if (IsPartition(image.kind(), entry)) return PartitionBlocks(image, entry);
  std::vector<Block> blocks;
  for (const HeldChain& chain : ChainsOf(image, entry)) {
    (void)WalkChain(image, chain.start, [&](Block block, const uint8_t*) {
      blocks.push_back(block);
      return true;
    });
  }
  return blocks;
}

std::vector<Block> OwnBlocks(const Kind& kind) {
  std::vector<Block> blocks = BlockMap::SectorsOf(kind);
  blocks.push_back(kind.header);
  if (kind.kept_track != 0) {
    for (uint8_t sector = 0; sector <= kind.geometry->MaxSector(kind.kept_track); ++sector) {
      blocks.push_back({kind.kept_track, sector});
    }
  }
  return blocks;
}

BlockSet HeldByFiles(const MemoryDisk& image, const Directory& directory) {
  BlockSet held(image.geometry());
  for (const DirSlot& entry : directory.entries) {
    for (Block block : BlocksOf(image, entry)) held.Add(block);
  }
  return held;
}

BlockSet HeldBlocks(const MemoryDisk& image) {
  Directory directory = ReadDirectory(image);
  BlockSet held = HeldByFiles(image, directory);
  for (Block block : OwnBlocks(image.kind())) held.Add(block);
  for (Block sector : directory.sectors) held.Add(sector);
  return held;
}

}  // namespace d64
