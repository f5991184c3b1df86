#pragma once
// What holds the blocks of an image: the disk's own blocks (header and maps), the
// directory chain and, for every entry but directory art, the chains it names (or a
// partition's run of blocks). IMGCHECK reports from one walk of
// them; the map's repair, a scratch and IMGPUT's guard against a stale map take the
// same walk, so they never disagree about a block.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/block_set.h"
#include "cbmdisk/fs/directory.h"

namespace cbm {

// One chain an entry holds, and what it is called in a report.
struct HeldChain {
  Block start;
  std::string_view what;
};

// A GEOS file: byte 23 says sequential (0) or VLIR (1), byte 24 is a GEOS file type
// and its info block (bytes 21 and 22) is a sector of the image. An ordinary file whose
// long name runs into bytes 21 to 24 is none.
bool IsGeosFile(const MemoryDisk& image, const DirSlot& entry);
bool IsVlirFile(const MemoryDisk& image, const DirSlot& entry);

// The chains of an entry: its data chain; for a REL file its side-sector chain; for a
// GEOS file its info block and, for a VLIR file, the record chains its index block
// lists. None for directory art or a partition.
std::vector<HeldChain> ChainsOf(const MemoryDisk& image, const DirSlot& entry);

// A partition (type 5 on a kind that has them): the blocks from its first block in
// track-then-sector order, as many as its count says (up to the disk's end), with no
// chain.
bool IsPartition(const Kind& kind, const DirSlot& entry);
std::vector<Block> PartitionBlocks(const MemoryDisk& image, const DirSlot& entry);
// An entry's type as the drive's listing names it: "CBM" for a partition, else TypeName.
std::string_view EntryTypeName(const Kind& kind, const DirSlot& entry);

// Every block an entry holds: its chains walked with the readers' guards, or a
// partition's blocks.
std::vector<Block> BlocksOf(const MemoryDisk& image, const DirSlot& entry);

// The blocks a disk keeps for itself besides its directory chain: the header and the
// map sectors, and every sector of a kept track.
std::vector<Block> OwnBlocks(const Kind& kind);

// What one entry of the directory is to the walk.
enum class EntryRole {
  kFile,          // its chains were walked
  kArt,           // directory art with no chain (a DEL entry on track 0, a separator)
  kAlias,         // its chain starts where an earlier file's does: that file shown again
  kDirectoryArt,  // its chain starts in the directory's own blocks
};

// A chain that could not be walked to its end as its holder's: it broke (chain.end
// says how), or it met a block another holder had taken (other is that holder), which
// ends the walk since the rest of the chain is that holder's too.
struct ChainFault {
  std::string_view what;
  ChainResult chain;
  size_t other;               // the holder of chain.stop, or kNobody for a break
  std::optional<Block> last;  // the chain's last block taken: after a break, the one whose link broke
};

// An entry, what it is and what its walk took.
struct EntryHolding {
  DirSlot entry;
  unsigned number = 0;  // its place in the directory, from 1
  EntryRole role = EntryRole::kFile;
  size_t shows = 0;                // for an alias: the holder whose file it shows again
  std::vector<Block> taken;        // the blocks its chains took, in walk order
  std::vector<ChainFault> faults;  // in walk order
};

// Who holds each block of an image, by the order in which the walks meet them: first
// the disk itself (its header, its map sectors and a kept track), then the directory
// chain, then each entry in directory order (a partition holds its run of blocks).
// Holder 0 is the disk itself, 1 the directory; holder n + 2 is entries()[n].
class Holdings {
 public:
  static constexpr size_t kNobody = SIZE_MAX;
  static constexpr size_t kTheDisk = 0;
  static constexpr size_t kTheDirectory = 1;
  static constexpr size_t kFirstEntry = 2;

  explicit Holdings(const MemoryDisk& image);

  const Directory& directory() const { return directory_; }
  const std::vector<EntryHolding>& entries() const { return entries_; }
  const EntryHolding& EntryOf(size_t holder) const { return entries_[holder - kFirstEntry]; }
  static size_t HolderOfEntry(const EntryHolding& holding) { return holding.number - 1 + kFirstEntry; }
  // True for the disk itself and its directory.
  static bool IsTheDisks(size_t holder) { return holder == kTheDisk || holder == kTheDirectory; }

  // The holder of a block, or kNobody (also for a block that does not exist).
  size_t HolderOf(Block block) const;
  bool Held(Block block) const { return HolderOf(block) != kNobody; }

  // True when the directory chain and every chain were walked to their ends, none
  // meeting another holder's block: then a block that nothing holds is truly nobody's.
  // After a break the blocks beyond it only look unheld.
  bool Whole() const;
  // True when the directory chain broke before its end other than by looping back into
  // itself: entries beyond the break were never seen, and may hold any block.
  bool DirectoryCutShort() const;

 private:
  void Walk(size_t holder, EntryHolding& holding, const HeldChain& chain);
  void HoldPartition(size_t holder, EntryHolding& holding);

  const MemoryDisk& image_;
  Directory directory_;
  std::vector<EntryHolding> entries_;
  std::vector<size_t> holder_;
};

// Every block the chains of the directory's entries hold (directory art that shows a
// file or the directory again included), walked with the readers' guards.
BlockSet HeldByFiles(const MemoryDisk& image, const Directory& directory);

// Every block the disk's own blocks, the directory chain and every entry hold.
BlockSet HeldBlocks(const MemoryDisk& image);

}  // namespace cbm
