#pragma once
// Changing an image in place, for the tools that scratch, rename and repair: the
// image file opened for reading and writing under an exclusive lock for the whole
// run, read once into memory, and every changed sector written back to the file in
// the order the change makes it, one write each. The operations below work on any
// MemoryDisk, so the fuzz targets run them in memory.
//
// Each operation orders its writes so that a run killed between any two leaves no
// problem the image did not have: an entry goes before the blocks it held are freed,
// and each map sector is only ever written whole. Each write is put on the medium
// before the next goes out, so the order holds against a power loss too.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/subdirectory.h"
#include "host/files.h"

namespace cbm {

struct ChangeOpening;

class ImageFileChange : public MemoryDisk {
 public:
  // Opens and locks the image, reads it whole and resolves its kind by its length as
  // the readers do. A failure to open is a fatal I/O error; an image no kind fits (or
  // too short to hold a directory), a G64 image and a tape archive come back refused,
  // with nothing written.
  // With whole, an image shorter than its kind is refused too, as the readers refuse
  // it as a source: for a writer that adds blocks, which would otherwise grow it.
  static ChangeOpening Open(std::string_view name, bool whole = false);
  ImageFileChange(ImageFileChange&&) = default;

  // Writes the sector and puts it on the medium before the next write can go out.
  void WriteSector(Block block, const SectorBuffer& buffer) override;
  // Writes the staged sectors, leaving them for the Sync that follows the group.
  void WriteStaged(std::span<const Block> blocks) override;
  void Sync() override;
  // Writes bytes at an offset at or past the end of the sectors held, growing the
  // file (new tracks, the error bytes behind them), and puts them on the medium.
  void WriteBeyond(uint32_t offset, std::span<const uint8_t> bytes);
  // Closes the image, checked.
  void Close();
  // The image's error bytes, one per block, when it has them.
  const std::vector<uint8_t>& Errors() const { return errors_; }
  // True when a file opened since is this image's own, whatever name or link led to it.
  bool IsOwnFile(const host::File& other) const { return host::SameFile(file_, other); }

 private:
  ImageFileChange(MemoryDisk image, std::vector<uint8_t> errors, host::File file);

  std::vector<uint8_t> errors_;
  host::File file_;
};

// An image opened for a change, or the line that refuses it.
struct ChangeOpening {
  std::optional<ImageFileChange> image;
  std::string refusal;
};

// An image opened for a change with the sub-directories the partition names lead to
// entered: the disk a run changes is Inside(). The image is held where the views onto
// it can rely on it. No file, or a refusal, means nothing was written: the refusal is
// the line that says why (an image refused, a partition not found).
struct ChangeTarget {
  std::unique_ptr<ImageFileChange> file;
  PartitionPath path;
  std::string refusal;
  MemoryDisk& Inside() const { return path.Inside(*file); }
};
[[nodiscard]] ChangeTarget OpenChangeTarget(std::string_view name, bool whole,
                                            const std::vector<std::string>& partitions,
                                            const TextStyle& style);

// What scratching one entry did.
struct Scratched {
  unsigned freed = 0;              // blocks marked free
  unsigned kept = 0;               // blocks left in use because another entry also holds them
  unsigned kept_by_directory = 0;  // blocks left in use because the directory holds them
  unsigned kept_unseen = 0;        // blocks left in use because the directory chain is cut short
  unsigned unmapped = 0;           // blocks on tracks with no free map, which nothing can free
};

// Scratches the entry in a slot: its type byte becomes 0 in one write of its
// directory sector; then the blocks it holds (its chains, or a partition's run) that
// nothing else holds (no other entry, not the directory) and that the map has in use
// are marked free, with their tracks' counts, in one write of each map sector. While the
// directory chain breaks off before its end, an entry beyond the break may hold any of
// them, so none is freed.
Scratched ScratchEntry(MemoryDisk& image, SlotPlace place);

// Writes an entry's bytes 2 to 31 into its slot, in one write of its sector.
void RewriteEntry(MemoryDisk& image, SlotPlace place, const DirEntry& entry);

// What a repair of the map did.
struct MapRepair {
  unsigned marked_in_use = 0;      // held blocks the map called free
  unsigned freed_unheld = 0;       // blocks in use that nothing held, with free_unheld
  unsigned counts_corrected = 0;   // tracks whose count differed from their map
  bool free_withheld = false;      // free_unheld asked while a chain or the directory is broken
  std::optional<Block> left_free;  // a held block left free, so a map of tracks 36 to 40 stays one
  bool Changed() const { return marked_in_use + freed_unheld + counts_corrected > 0; }
};

// Makes every map of the kind agree with what holds the blocks, in one write of each
// map sector that changes (none when nothing changes): every held block in use, and every track's count the
// number of set bits in its map. Blocks in use that nothing holds stay in use (they may be a loader's data)
// unless free_unheld; even then, while the directory chain or any chain is broken or runs into another's
// blocks, since the blocks beyond a break only look unheld.
// On a 40-track disk whose tracks 36 to 40 the repair would fill while blocks in use
// there are held by nothing, one held block there stays free (left_free): twenty zero
// bytes would be no map at all then, and the blocks lost with it.
// Every sub-directory's maps are repaired after the disk's, in the same way, and counted
// in with them.
MapRepair RepairMap(MemoryDisk& image, bool free_unheld);

}  // namespace cbm
