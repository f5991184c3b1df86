/*
 * Works out which blocks of an image belong to the disk, to its directory and to each entry.
 * ChainsOf turns an entry into chain starts, while PartitionBlocks lists the run of a partition.
 * The Holdings constructor claims the blocks of the disk and the directory first, then goes
 * through the entries in directory order, writing claims into one table indexed by block number.
 * The first entry to reach a block keeps it, so the outcome depends on that order. HeldByFiles
 * does without the table and gathers what BlocksOf gives for each entry.
 */
#include "cbmdisk/fs/holdings.h"

#include <algorithm>

#include "cbmdisk/fs/c64_file.h"

namespace cbm {

bool IsGeosFile(const MemoryDisk& image, const DirSlot& entry) {
  return IsGeosEntry(entry.bytes) && image.Sector(entry.Side()) != nullptr;
}

bool IsVlirFile(const MemoryDisk& image, const DirSlot& entry) {
  // The structure byte alone proves nothing, since a long name in an ordinary entry can run into
  // it; IsGeosFile must agree.
  return entry.bytes[kEntryGeosStructure] == kGeosVlir && IsGeosFile(image, entry);
}

std::vector<HeldChain> ChainsOf(const MemoryDisk& image, const DirSlot& entry) {
  std::vector<HeldChain> chains;
  if (entry.IsArt() || entry.IsSeparator() || IsPartition(image.kind(), entry)) return chains;
  chains.push_back({entry.First(), "chain"});
  // REL comes first because both branches read the same side track and sector, as a side-sector
  // chain here and as an info block below.
  if (entry.FileType() == kTypeRel) {
    chains.push_back({entry.Side(), "side-sector chain"});
  } else if (IsGeosFile(image, entry)) {
    chains.push_back({entry.Side(), "info block"});
    // The index block lists 127 record chains as track and sector pairs. The header
    // and the map sectors are never one: their map bytes would read as records that
    // change with the map.
    const std::vector<Block> own = OwnBlocks(image.kind());
    const bool own_block = std::find(own.begin(), own.end(), entry.First()) != own.end();
    const uint8_t* index = IsVlirFile(image, entry) && !own_block ? image.Sector(entry.First()) : nullptr;
    for (unsigned pair = kBlockData; index != nullptr && pair + 1 < kSectorSize; pair += 2) {
      // A pair with track 0 names no chain, but the loop goes on past it, so records after an
      // empty one are still found.
      if (index[pair] != 0) chains.push_back({{index[pair], index[pair + 1]}, "record chain"});
    }
  }
  return chains;
}

bool IsPartition(const Kind& kind, const DirSlot& entry) {
  return kind.partitions && entry.FileType() == kTypePartition;
}

std::string_view EntryTypeName(const Kind& kind, const DirSlot& entry) {
  return IsPartition(kind, entry) ? "CBM" : TypeName(entry.Type());
}

std::vector<Block> PartitionBlocks(const MemoryDisk& image, const DirSlot& entry) {
  const Geometry& geometry = image.geometry();
  std::vector<Block> blocks;
  // With 39 as the track's last sector, a run of 4 from 1/38 is 1/38, 1/39, 2/0, 2/1. A count that
  // reaches past the last track gives a shorter list.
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
  // A chain that runs into the header or a map sector goes no further: what that
  // sector's first bytes hold is the disk's, not a link.
  BlockSet own(image.geometry());
  for (Block block : OwnBlocks(image.kind())) own.Add(block);
  std::vector<Block> blocks;
  for (const HeldChain& chain : ChainsOf(image, entry)) {
    (void)WalkChain(image, chain.start, [&](Block block, const uint8_t*) {
      // Added before the test, so the disk's own block that stops the chain is itself in the
      // result.
      blocks.push_back(block);
      return !own.Has(block);
    });
  }
  return blocks;
}

std::vector<Block> OwnBlocks(const Kind& kind) {
  // The header of a 5.25" disk is a map sector too, so it can be listed twice. Callers here only
  // mark blocks or look them up, and a repeat changes nothing.
  std::vector<Block> blocks = MapSectors(kind);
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
    // A block that several entries share is simply in the set; no entry has precedence here,
    // unlike in Holdings.
    for (Block block : BlocksOf(image, entry)) held.Add(block);
  }
  return held;
}

Holdings::Holdings(const MemoryDisk& image)
    : image_(image), directory_(ReadDirectory(image)), holder_(image.geometry().Blocks(), kNobody) {
  // This overwrites an earlier holder, where the walks of the entries leave a taken block as it
  // is.
  auto hold = [&](Block block, size_t holder) {
    if (std::optional<uint16_t> number = image.geometry().BlockNumber(block)) holder_[*number] = holder;
  };
  for (Block block : OwnBlocks(image.kind())) hold(block, kTheDisk);
  for (Block sector : directory_.sectors) hold(sector, kTheDirectory);

  entries_.reserve(directory_.entries.size());
  for (const DirSlot& entry : directory_.entries) {
    EntryHolding& holding = entries_.emplace_back();
    holding.entry = entry;
    // Read after emplace_back, so the first entry gets number 1 and holder 2. Art and aliases stay
    // in entries_ as well, which keeps holder n + 2 at index n.
    holding.number = static_cast<unsigned>(entries_.size());
    const size_t holder = HolderOfEntry(holding);
    if (entry.IsArt() || entry.IsSeparator()) {
      holding.role = EntryRole::kArt;
      continue;
    }
    // An entry that starts where the directory or an earlier file starts shows that
    // again: art in the listing, holding nothing of its own.
    const size_t first_holder = HolderOf(entry.First());
    if (IsTheDisks(first_holder)) {
      holding.role = EntryRole::kDirectoryArt;
      continue;
    }
    if (first_holder != kNobody) {
      const EntryHolding& earlier = EntryOf(first_holder);
      // Both must start at the same block. An entry that starts in the middle of an earlier file
      // is no alias; it goes on to its own walk, which records the meeting. As an alias takes no
      // blocks, shows names the file itself and not another alias.
      if (earlier.role == EntryRole::kFile && earlier.entry.First() == entry.First()) {
        holding.role = EntryRole::kAlias;
        holding.shows = first_holder;
        continue;
      }
    }
    if (IsPartition(image.kind(), entry)) {
      HoldPartition(holder, holding);
      continue;
    }
    for (const HeldChain& chain : ChainsOf(image, entry)) Walk(holder, holding, chain);
  }
}

void Holdings::HoldPartition(size_t holder, EntryHolding& holding) {
  // A block another holder has already is that holder's; the partition's run is told
  // like a chain that met it.
  for (Block block : PartitionBlocks(image_, holding.entry)) {
    // PartitionBlocks lists only blocks that exist, so there is a number to look up.
    size_t& held_by = holder_[*image_.geometry().BlockNumber(block)];
    if (held_by != kNobody && held_by != holder) {
      // No chain was walked, so only stop is filled in; other, not chain.end, tells what happened.
      // The blocks before the meeting stay with the partition.
      ChainResult met;
      met.stop = block;
      std::optional<Block> last;
      if (!holding.taken.empty()) last = holding.taken.back();
      holding.faults.push_back({"area", met, held_by, last});
      return;
    }
    held_by = holder;
    holding.taken.push_back(block);
  }
}

void Holdings::Walk(size_t holder, EntryHolding& holding, const HeldChain& chain) {
  size_t met = kNobody;
  std::optional<Block> last;
  ChainResult result = WalkChain(image_, chain.start, [&](Block block, const uint8_t*) {
    size_t& held_by = holder_[*image_.geometry().BlockNumber(block)];
    // A block this entry took through another of its chains is no fault; it goes into taken again.
    if (held_by != kNobody && held_by != holder) {
      met = held_by;
      return false;
    }
    held_by = holder;
    holding.taken.push_back(block);
    last = block;
    return true;
  });
  // Tested before result.end, because the callback stopped this walk itself. If a chain runs A, B,
  // C and C is another's, A and B are taken, last is B and met is the holder of C.
  if (met != kNobody) {
    holding.faults.push_back({chain.what, result, met, last});
  } else if (result.end != ChainEnd::kComplete) {
    holding.faults.push_back({chain.what, result, kNobody, last});
  }
}

size_t Holdings::HolderOf(Block block) const {
  std::optional<uint16_t> number = image_.geometry().BlockNumber(block);
  return number ? holder_[*number] : kNobody;
}

bool Holdings::Whole() const {
  // Art and aliases are not walked, so they have no faults and never make this false.
  return directory_.chain.end == ChainEnd::kComplete &&
         std::all_of(entries_.begin(), entries_.end(),
                     [](const EntryHolding& e) { return e.faults.empty(); });
}

bool Holdings::DirectoryCutShort() const {
  const ChainEnd end = directory_.chain.end;
  // A loop leads back to sectors already read, so no entries were missed.
  return end != ChainEnd::kComplete && end != ChainEnd::kLoop;
}

BlockSet HeldBlocks(const MemoryDisk& image) {
  Holdings holdings(image);
  BlockSet held(image.geometry());
  const Geometry& geometry = image.geometry();
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      // Chains with faults count only for the blocks they took before the fault.
      if (holdings.Held({track, sector})) held.Add({track, sector});
    }
  }
  return held;
}

}  // namespace cbm
