#pragma once
// Placing files into an image held in memory, whose every write may be a write to the
// image file: the one writer of new files and entries for every tool but IMGPUT (which
// keeps its own steps and shares only the rules below).
//
// The rules: a file's blocks come from the map in the kind's order (placement.h says
// how an interleave or a start track changes it), never a block that something holds
// (a chain, the directory, the disk itself, also where a stale map calls it free),
// never one whose error byte marks it unreadable, never a block of a track the disk
// keeps for itself. The directory grows by the first sector in the kind's directory
// order that the same rules leave free, linked from the chain's last sector (0/$FF as
// its own link on a kind whose new sectors end so).
//
// The writes of a run go in three groups, each put on the medium before the next
// begins, so that a run stopped between any two writes leaves no problem the image did
// not have: the new files' blocks (and new directory sectors, which nothing reaches
// yet), then the map, then the entries (into their slots, and the links that bring new
// directory sectors in). A kill between the groups leaves at most blocks marked in use
// that no entry holds. A file that replaces another takes the old one's slot in the
// entries' group; only then are the old file's blocks given back, in one more write of
// the map.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/block_set.h"
#include "cbmdisk/fs/c64_file.h"
#include "cbmdisk/fs/directory.h"

namespace cbm {

// The blocks the error bytes (one a block, as an image carries them) mark unreadable.
BlockSet UnreadableBlocks(const Geometry& geometry, std::span<const uint8_t> errors);

// The blocks no writer hands out, whatever the map says: every block the disk, its
// directory or an entry holds, and every unreadable one.
BlockSet PassedByBlocks(const MemoryDisk& image, std::span<const uint8_t> errors);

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

  // The blocks it could hand out.
  unsigned Left() const;
  // A block for a file: its first (no previous block) or the one after previous, by the
  // placement. None when no block is left (or the placement's track has none for a
  // first block).
  std::optional<Block> Next(const Placement& placement, std::optional<Block> previous) const;
  // Marks a block in use, and never hands it out again.
  void Take(Block block);
  // A block given back to the map that the run may hand out again.
  void Release(Block block) { passed_by_.Remove(block); }
  bool Usable(Block block) const;
  BlockMap& map() { return *map_; }

 private:
  bool UsableTrack(uint8_t track, const Placement& placement) const;
  std::optional<Block> OnTrack(uint8_t track, int from, unsigned step) const;

  BlockMap* map_;
  BlockSet passed_by_;
};

// Why a file was not placed.
enum class Outcome {
  kCopied,
  kNoSpace,          // fewer blocks left than the file takes
  kDirectoryFull,    // no free slot, and no free sector for the directory to grow by
  kNameExists,       // an entry of that name, and no replacing
  kTooLarge,         // a relative file of more data blocks than its side sectors can list
  kBrokenDirectory,  // the directory chain breaks: nothing is added to it
  kNoPlace,          // the placement cannot be met (its track has no free block)
};

// How one file goes in.
struct FilePlacing {
  Placement placement;
  bool replace = false;                         // an entry of the same name is replaced
  std::function<void()> block_written = [] {};  // after each of the file's blocks is written
};

// One run of placing into an image. Each file is laid out in memory and its blocks
// written at once (not yet put on the medium); its map and entry changes wait for
// Commit, which writes them in the groups above. Until then the image file holds only
// blocks that nothing reaches.
class Placer {
 public:
  // Reads the image's directory, map and holdings once; errors are its error bytes.
  explicit Placer(MemoryDisk& image, std::span<const uint8_t> errors = {});
  Placer(const Placer&) = delete;
  Placer& operator=(const Placer&) = delete;

  // Writes the file's blocks and keeps its entry for Commit. The entry's bytes 2 and 5
  // to 29 are the file's, the block addresses and the count (every block the file
  // takes) the image's.
  Outcome Place(const C64File& file, const FilePlacing& placing = {});
  // The blocks a file takes on this image's kind.
  uint32_t BlocksOf(const C64File& file) const { return file.Blocks(); }

  // Keeps an entry of no blocks of its own for Commit (a separator line, a second
  // entry for a file already on the disk), its bytes 2 to 31 as given: the first free
  // slot, or a sector the directory grows by. No name is compared.
  Outcome AddEntry(const DirEntry& entry);

  // Puts everything placed since the last Commit on the medium: the blocks, the map,
  // the entries, then the blocks of replaced files given back.
  void Commit();

  // The image as the run has changed it so far, entries kept for Commit included.
  const MemoryDisk& Planned() const { return plan_; }

 private:
  struct EntryPlace {
    SlotPlace slot;
    std::optional<Block> grown_from;  // the last directory sector, when the directory grows
  };
  std::optional<EntryPlace> FreeSlot(const Directory& directory);
  std::vector<std::pair<Block, SectorBuffer>> LayOut(const C64File& file, const Placement& placement,
                                                     DirEntry& entry);
  void Stage(Block block, const SectorBuffer& bytes);
  // Writes a new directory sector (with unreached), or keeps the entry for Commit.
  void Enter(const DirEntry& entry, const EntryPlace& at,
             std::vector<std::pair<Block, SectorBuffer>> unreached,
             const std::function<void()>& block_written);

  MemoryDisk& image_;
  BlockSet unreadable_;
  MemoryDisk plan_;  // the image as the run has changed it so far
  BlockMap map_;     // the plan's map
  BlockTaker taker_;
  std::vector<Block> unflushed_;  // blocks written to the image, not yet put on the medium
  std::vector<Block> entries_;    // directory sectors whose entries or links changed
  std::vector<Block> replaced_;   // the blocks of replaced files, to give back
};

}  // namespace cbm
