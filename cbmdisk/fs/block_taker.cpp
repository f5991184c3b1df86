/*
 * Picks blocks for files from the map and keeps a count of those still to be had, in total and by
 * track. The constructor counts them once, and Take and Release keep the counts in step. Next only
 * proposes a block and changes nothing, so a caller has to Take it before asking for another.
 */
#include "cbmdisk/fs/block_taker.h"

#include <algorithm>

namespace cbm {

BlockTaker::BlockTaker(BlockMap& map, BlockSet passed_by) : map_(&map), passed_by_(std::move(passed_by)) {
  const Geometry& geometry = *map.kind().geometry;
  left_on_.assign(geometry.Tracks() + 1u, 0);
  mapped_.assign(geometry.Tracks() + 1u, false);
  // Filled before the counting loop, since Counted goes through UsableTrack, which reads mapped_.
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) mapped_[track] = map.Mapped(track);
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      left_on_[track] += Counted({track, sector});
    }
    left_ += left_on_[track];
  }
}

bool BlockTaker::Usable(Block block) const {
  return map_->IsFree(block) && !passed_by_.Has(block);
}

bool BlockTaker::UsableTrack(uint8_t track, const Placement& placement) const {
  const Kind& kind = map_->kind();
  if (track < 1 || track > kind.geometry->Tracks() || !mapped_[track]) return false;
  if (!kind.SystemTrack(track)) return true;
  return placement.track == track && track == kind.directory_track;
}

std::optional<Block> BlockTaker::OnTrack(uint8_t track, int from, unsigned step) const {
  // left_on_ leaves out the directory track, so its 0 there says nothing; the shortcut holds only
  // for tracks usable without a placement.
  if (UsableTrack(track, {}) && left_on_[track] == 0) return std::nullopt;
  const int sectors = map_->kind().geometry->MaxSector(track) + 1;
  // With 21 sectors, previous sector 17 and step 10, from is 27 and the search starts at sector 6.
  for (int n = 0; n < sectors; ++n) {
    // Without a step, from the highest sector down; with one, counting on from `from`.
    const int sector = step == 0 ? sectors - 1 - n : (from + n) % sectors;
    const Block block{track, static_cast<uint8_t>(sector)};
    if (Usable(block)) return block;
  }
  return std::nullopt;
}

std::optional<Block> BlockTaker::Next(const Placement& placement, std::optional<Block> previous) const {
  const Kind& kind = map_->kind();
  const Geometry& geometry = *kind.geometry;
  const unsigned step = placement.interleave;
  // The kind's order of tracks, from the last down; made only when the search leaves
  // the track it is on.
  auto order_of_tracks = [&] {
    std::vector<uint8_t> order;
    for (int t = geometry.Tracks(); t >= 1; --t) {
      if (UsableTrack(static_cast<uint8_t>(t), placement)) order.push_back(static_cast<uint8_t>(t));
    }
    return order;
  };
  if (!previous) {
    if (placement.track) {
      if (!UsableTrack(*placement.track, placement)) return std::nullopt;
      return OnTrack(*placement.track, 0, step);
    }
    for (uint8_t track : order_of_tracks()) {
      if (placement.new_track) {
        bool empty = true;
        // A passed-by block counts as in use here too; with no empty track the answer is none, not
        // a partly used track.
        for (uint8_t s = 0; s <= geometry.MaxSector(track) && empty; ++s) empty = Usable({track, s});
        if (!empty) continue;
      }
      if (std::optional<Block> block = OnTrack(track, 0, step)) return block;
    }
    return std::nullopt;
  }
  // The previous block's track while it has a free block; then the tracks after it in
  // the kind's order (with a step, on round from the first).
  const int from = static_cast<int>(previous->sector + step);
  if (UsableTrack(previous->track, placement)) {
    if (std::optional<Block> block = OnTrack(previous->track, from, step)) return block;
  }
  const std::vector<uint8_t> order = order_of_tracks();
  auto at = std::find(order.begin(), order.end(), previous->track);
  std::vector<uint8_t> rest;
  // With an order of 35 to 1 and previous track 33, a step gives 32 down to 1, then 35 and 34;
  // without one the search starts again at 35.
  if (step == 0 || at == order.end()) {
    rest = order;
  } else {
    rest.assign(at + 1, order.end());
    rest.insert(rest.end(), order.begin(), at);
  }
  for (uint8_t track : rest) {
    // Keeps later blocks from spilling onto the directory track, which the order includes when the
    // placement names it.
    if (track == previous->track || kind.SystemTrack(track)) continue;
    if (std::optional<Block> block = OnTrack(track, from, step)) return block;
  }
  return std::nullopt;
}

void BlockTaker::Take(Block block) {
  // Asked before the block is marked, as afterwards it is no longer usable; a second Take leaves
  // the counts alone.
  if (Counted(block)) --left_, --left_on_[block.track];
  (void)map_->Take(block);
  passed_by_.Add(block);
}

void BlockTaker::Release(Block block) {
  const bool counted = Counted(block);
  passed_by_.Remove(block);
  // The counts rise only if the block turns usable here, so it has to be free in the map already.
  if (!counted && Counted(block)) ++left_, ++left_on_[block.track];
}

}  // namespace cbm
