#pragma once
// Copying the host files that match the mask into the image, one program file each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/access/disk.h"
#include "cbmdisk/fs/holdings.h"

namespace imgput {

// The size in blocks shown on a file's line and stored in its entry: the size divided
// by 254, rounded to the nearest whole number, halves going up.
uint32_t ShownBlocks(uint32_t size);
// The blocks the copy writes: one more than the whole 254-byte pieces, so a size that
// is a multiple of 254 (an empty file too) ends with a block that holds no data.
uint32_t OccupiedBlocks(uint32_t size);

// The image being filled. Before the first file is placed, the image is read once and
// its directory and chains walked: a block that a chain holds, or that the image's
// error bytes mark as unreadable, is never handed out, also where a stale map calls it
// free; such a block on track 18 never becomes a directory sector either. The
// directory chain is kept as the copies extend it, so that a sector added to the
// directory is linked without cutting the chain.
class Target {
 public:
  Target(cbm::Disk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  cbm::Disk& Disk() { return disk_; }
  const cbm::BlockSet& Held() { return Read().held; }
  const cbm::BlockSet& NotDirectory() { return Read().not_directory; }
  std::vector<cbm::Block>& DirectoryChain() { return Read().directory_chain; }

 private:
  struct Layout {
    cbm::BlockSet held;
    cbm::BlockSet not_directory;
    std::vector<cbm::Block> directory_chain;
  };
  Layout& Read();

  cbm::Disk& disk_;
  std::string path_;
  std::optional<Layout> layout_;
};

// Searches the mask among ordinary host files and handles every match in search order:
// refused for lack of space or directory slots, or copied block by block.
void CopyMatchingFiles(Target& image, std::string_view file_mask);

}  // namespace imgput
