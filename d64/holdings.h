#pragma once
// What holds the blocks of an image: the directory (with the BAM) and, for every
// entry but directory art, the chains it names. The reading tools and IMGPUT's guard
// against a stale map take the same chains.

#include <string_view>
#include <vector>

#include "d64/directory.h"
#include "d64/memory_disk.h"

namespace d64 {

// One chain an entry holds, and what it is called in a report.
struct HeldChain {
  Block start;
  std::string_view what;
};

// The chains of an entry: its data chain; for a REL file its side-sector chain; for a
// GEOS file its info block and, for a VLIR file, the record chains its index block
// lists. None for directory art.
std::vector<HeldChain> ChainsOf(const MemoryDisk& image, const DirSlot& entry);

// A set of blocks by block number.
class BlockSet {
 public:
  explicit BlockSet(const Geometry& geometry) : geometry_(&geometry), bits_(geometry.Blocks(), false) {}
  bool Has(Block block) const;
  void Add(Block block);
  void Remove(Block block);

 private:
  const Geometry* geometry_;
  std::vector<bool> bits_;
};

// Every block the chains of the directory's entries hold, walked with the readers'
// guards.
BlockSet HeldByFiles(const MemoryDisk& image, const Directory& directory);

// Every block the BAM, the directory chain and the chains of every entry hold, walked
// with the readers' guards (a chain is followed until it ends or breaks).
BlockSet HeldBlocks(const MemoryDisk& image);

}  // namespace d64
