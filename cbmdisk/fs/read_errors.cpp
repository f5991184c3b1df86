/*
 * Collects the blocks a copy of a file reads, looks each one up in the image's error bytes and
 * boils the hits down to a count, the first bad block and its error. The note is worded from that
 * summary alone.
 */
#include "cbmdisk/fs/read_errors.h"

#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/chain.h"
#include "cbmdisk/fs/holdings.h"

namespace cbm {

ReadErrors ReadErrorsOf(const MemoryDisk& image, std::span<const uint8_t> errors, const DirSlot& entry) {
  ReadErrors found;
  if (errors.empty()) return found;
  std::vector<Block> blocks;
  if (IsGeosFile(image, entry)) {
    blocks = BlocksOf(image, entry);
  } else {
    (void)WalkChain(image, entry.First(), [&](Block block, const uint8_t*) {
      blocks.push_back(block);
      return true;
    });
  }
  for (Block block : blocks) {
    std::optional<uint16_t> number = image.geometry().BlockNumber(block);
    // A block without a number, or with one past the end of the error bytes, counts as read
    // without error.
    std::optional<int> error = number && *number < errors.size() ? DriveError(errors[*number]) : std::nullopt;
    // The count is still 0 only at the first hit, so first and first_error keep that block.
    if (error && found.blocks++ == 0) {
      found.first = block;
      found.first_error = *error;
    }
  }
  return found;
}

std::string ReadErrorNote(const ReadErrors& errors) {
  if (errors.blocks == 0) return {};
  std::string where = BlockText(errors.first);
  if (errors.blocks == 1)
    return ", but block " + where + " was read with error " + std::to_string(errors.first_error);
  return ", but " + std::to_string(errors.blocks) + " blocks were read with errors (the first, " + where +
         ", error " + std::to_string(errors.first_error) + ")";
}

}  // namespace cbm
