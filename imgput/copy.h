#pragma once
// Copying the host files that match the mask into the image, one program file each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "d64/disk.h"
#include "d64/holdings.h"

namespace imgput {

// The size in blocks shown on a file's line and stored in its entry: the size divided
// by 254, rounded to the nearest whole number, halves going up.
uint32_t ShownBlocks(uint32_t size);
// The blocks the copy writes: one more than the whole 254-byte pieces, so a size that
// is a multiple of 254 (an empty file too) ends with a block that holds no data.
uint32_t OccupiedBlocks(uint32_t size);

// The image being filled. Before the first block is chosen, the image is read once and
// its directory and chains walked: a block that a chain holds is never handed out,
// also where a stale map calls it free.
class Target {
 public:
  Target(d64::Disk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  d64::Disk& Disk() { return disk_; }
  const d64::BlockSet& Held();

 private:
  d64::Disk& disk_;
  std::string path_;
  std::optional<d64::BlockSet> held_;
};

// Searches the mask among ordinary host files and handles every match in search order:
// refused for lack of space or directory slots, or copied block by block.
void CopyMatchingFiles(Target& image, std::string_view file_mask);

}  // namespace imgput
