#pragma once
// Taking a block for a file: the kind's order, or one an interleave or a start track
// asks for, never a block a set passes by, never one of a track the disk keeps. The
// placing library (placing.h) takes every block of a file so, and IMGPUT its next one.

#include <cstdint>
#include <optional>
#include <vector>

#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/block_set.h"

namespace cbm {

// Where a file's blocks go. The default is the kind's order: from the last track down
// to the first, passing by the tracks the disk keeps, each track from its highest
// sector down.
struct Placement {
  // Within a track, a file's next block is the first free sector counting on from the
  // previous one's sector + interleave, modulo the track's sectors; on the next track
  // in the kind's order the count goes on from the same place. 0: the kind's order.
  unsigned interleave = 0;
  // The file's first block on this track (the directory track too, for this file only);
  // its later blocks go on there while the track has free blocks, then in the kind's
  // order.
  std::optional<uint8_t> track;
  // The file's first block on the first track in the kind's order that has no block in
  // use.
  bool new_track = false;
};

// Hands out blocks by the rules above, over the map of a run. Taken blocks are marked
// in use in the map it was given and never handed out again.
class BlockTaker {
 public:
  BlockTaker(BlockMap& map, BlockSet passed_by);

  // The blocks it could hand out (off the directory track).
  unsigned Left() const { return left_; }
  // A block for a file: its first (no previous block) or the one after previous, by the
  // placement. None when no block is left (or the placement's track has none for a
  // first block).
  std::optional<Block> Next(const Placement& placement, std::optional<Block> previous) const;
  // Marks a block in use, and never hands it out again.
  void Take(Block block);
  // A block given back to the map that the run may hand out again.
  void Release(Block block);
  bool Usable(Block block) const;
  BlockMap& map() { return *map_; }

 private:
  bool UsableTrack(uint8_t track, const Placement& placement) const;
  std::optional<Block> OnTrack(uint8_t track, int from, unsigned step) const;

  bool Counted(Block block) const { return UsableTrack(block.track, {}) && Usable(block); }

  BlockMap* map_;
  BlockSet passed_by_;
  unsigned left_ = 0;
  std::vector<unsigned> left_on_;  // by track: the blocks left there, so full tracks are passed by at once
  std::vector<bool> mapped_;       // by track
};

}  // namespace cbm
