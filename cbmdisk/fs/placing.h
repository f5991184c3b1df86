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
// order that the same rules leave free, linked from the chain's last sector, with 0/$FF
// as its own link on every kind, as a drive writes a new directory sector. (IMGPUT
// keeps its own steps: the kind's ends_new_sector says where it writes 0/$FF.)
//
// The writes of a run keep one order: the new files' blocks (and new directory sectors,
// which nothing reaches yet), then the map, then the entries (into their slots, and the
// links that bring new directory sectors in). A run stopped between any two of them
// leaves at most blocks marked in use that no entry holds. They are put on the medium
// in two groups, so that the order holds against a power loss too: the blocks and the
// map, one sync (in any order of their own they leave no more than that), then the
// entries, one sync. A file that replaces another takes the old one's slot among the
// entries; only then are the old file's blocks given back, in one more write of the
// map and a third sync.
//
// A 40-track disk whose tracks 36 to 40 fill up keeps twenty zero bytes there, which
// are their map only while the directory holds every block of them (see ReadMap): a
// run that fills them, or that replaces a file holding blocks there on a disk they
// already fill, would leave those bytes reading as no map at all between its map and
// its entries (or its entries and the blocks given back), and the space lost for good.
// Such a run first writes every entry it adds as a scratched one (type byte 0, which
// every reader passes by), and a scratched copy of each replaced file's entry into a
// free slot (or a sector the directory grows by, which then comes in before the map
// of the files' blocks, with a map write of its own), each group put on the medium
// before the map; the entries then get their type bytes. Between any two writes a
// scratched entry holds what no file holds yet or any more, so the bytes read as the
// full map they are. The replaced file's scratched copy stays, as a scratch leaves an
// entry. On a directory with no slot left for the copy the run goes on without it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/block_set.h"
#include "cbmdisk/fs/block_taker.h"
#include "cbmdisk/fs/c64_file.h"
#include "cbmdisk/fs/directory.h"

namespace cbm {

// The most data blocks a relative file has on a kind: one group of six side sectors
// (720), or 126 groups where a super side sector lists them.
unsigned MostRelBlocks(const Kind& kind);
// Every block a file takes on a kind: C64File::Blocks, and a relative file's super side
// sector where the kind has one.
uint32_t BlocksOnDisk(const Kind& kind, const C64File& file);

// The blocks the error bytes (one a block, as an image carries them) mark unreadable.
BlockSet UnreadableBlocks(const Geometry& geometry, std::span<const uint8_t> errors);

// The blocks no writer hands out, whatever the map says: every block the disk, its
// directory or an entry holds, and every unreadable one.
BlockSet PassedByBlocks(const MemoryDisk& image, std::span<const uint8_t> errors);

// Why a file was not placed.
enum class Outcome {
  kCopied,
  kNoSpace,          // fewer blocks left than the file takes
  kDirectoryFull,    // no free slot, and no free sector for the directory to grow by
  kNameExists,       // an entry of that name, and no replacing
  kTooLarge,         // a relative file of more data blocks than its side sectors can list
  kNoRecordLength,   // a relative file of record length 0, which has no records to list
  kBrokenDirectory,  // the directory chain breaks: nothing is added to it
  kNoPlace,          // the placement cannot be met (its track has no free block)
};

// How one file goes in.
struct FilePlacing {
  Placement placement;
  bool replace = false;                         // an entry of the same name is replaced
  std::function<void()> block_written = [] {};  // after each of the file's blocks is laid out
};

// One run of placing into an image. Each file is laid out and staged in the image's
// memory (its blocks, the map, its entry); Commit writes the run's changes to the image
// file in the groups above, sectors that lie next to each other in one write. Until
// then the image file is as it was.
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
  uint32_t BlocksOf(const C64File& file) const { return BlocksOnDisk(image_.kind(), file); }

  // Keeps an entry of no blocks of its own for Commit (a separator line, a second
  // entry for a file already on the disk), its bytes 2 to 31 as given: the first free
  // slot, or a sector the directory grows by. No name is compared.
  Outcome AddEntry(const DirEntry& entry);

  // Puts everything placed since the last Commit on the medium: the blocks and the
  // map, the entries, then the blocks of replaced files given back.
  void Commit();

  // The image as the run has changed it so far, entries kept for Commit included.
  const MemoryDisk& Planned() const { return image_; }

 private:
  struct EntryPlace {
    SlotPlace slot;
    std::optional<Block> grown_from;  // the last directory sector, when the directory grows
  };
  // A slot the run entered, and the entry it held on the medium when that was a file's.
  struct Entered {
    SlotPlace slot;
    std::optional<DirEntry> replaced;
  };
  std::optional<EntryPlace> FreeSlot(const Directory& directory);
  // True when the run's writes would leave a 40-track disk's full map of tracks 36 to
  // 40 between two of them with blocks there that no entry names (see above).
  bool LeavesTheFullExtraMapUnnamed() const;
  // Stages a scratched copy of every replaced entry that holds a block of tracks 36 to
  // 40, each in a free slot of its own.
  void KeepReplacedAsScratched();
  // Stages the directory sectors as they are to stand before the map: every entry the
  // run added scratched, every replaced one as it was.
  void StageBeforeTheMap(std::span<const Block> sectors);
  void RecordEntered(SlotPlace slot, const std::optional<DirEntry>& replaced);
  // Writes a map's changed sectors, leaving them for the Sync that follows.
  void WriteMapGroup(BlockMap& map);
  std::vector<std::pair<Block, SectorBuffer>> LayOut(const C64File& file, const Placement& placement,
                                                     DirEntry& entry);
  // Stages the entry in its slot, or in the sector the directory grows by (already
  // taken) with the link to it.
  void Enter(const DirEntry& entry, const EntryPlace& at, const std::optional<DirEntry>& replaced = {});
  // Stages a change of a directory sector, to be written with the new sectors or the
  // entries.
  void StageDirectory(Block block, const SectorBuffer& bytes);

  MemoryDisk& image_;  // in memory, the image as the run has changed it so far
  BlockSet unreadable_;
  BlockMap map_;         // the run's map, written at Commit
  BlockMap medium_map_;  // the map as the image file holds it
  BlockTaker taker_;
  std::vector<Block> unwritten_;    // the placed files' blocks, staged in memory
  std::vector<Block> new_sectors_;  // directory sectors the directory grew by, reached by nothing yet
  std::vector<Block> entries_;      // the other directory sectors whose entries or links changed
  std::vector<Block> replaced_;     // the blocks of replaced files, to give back
  std::vector<Entered> entered_;    // the slots entered since the last Commit
  std::vector<SlotPlace> kept_;     // slots that hold a replaced entry's scratched copy
};

}  // namespace cbm
