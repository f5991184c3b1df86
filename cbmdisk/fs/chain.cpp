/*
 * Puts the end of a walk into words, seeds the visited set of a directory walk, and collects a
 * file's bytes through a visitor on WalkChain.
 */
#include "cbmdisk/fs/chain.h"

namespace cbm {

std::string DescribeBreak(const ChainResult& result) {
  std::string where = BlockText(result.stop);
  switch (result.end) {
    case ChainEnd::kComplete:
      return "complete";
    case ChainEnd::kNoSuchBlock:
      return "links to block " + where + ", which does not exist";
    case ChainEnd::kLoop:
      return "loops back to block " + where;
    case ChainEnd::kMissingSector:
      return "links to block " + where + ", past the end of the image";
    case ChainEnd::kOffTrack18:
      return "leaves track " + std::to_string(result.home_track) + " for block " + where;
  }
  return "";
}

// seen is indexed by block number, so it needs an element for each block of the geometry
// beforehand.
void MarkHeaderAndMapsSeen(const MemoryDisk& image, std::vector<bool>& seen) {
  std::vector<Block> own = MapSectors(image.kind());
  own.push_back(image.kind().header);
  for (Block block : own) {
    if (std::optional<uint16_t> number = image.geometry().BlockNumber(block)) seen[*number] = true;
  }
}

FileData ReadFileData(const MemoryDisk& image, Block start) {
  FileData data;
  data.chain = WalkChain(image, start, [&](Block, const uint8_t* block) {
    // The last block holds bytes 2 up to the position in its byte 1.
    size_t end = block[kLinkTrack] != 0 ? kSectorSize : size_t{block[kLinkSector]} + 1;
    // Position 10 gives end 11 and the 9 bytes 2 to 10; with 0 or 1 the block adds nothing, and
    // the test keeps the range from running backwards.
    if (end > kBlockData) data.bytes.insert(data.bytes.end(), block + kBlockData, block + end);
    return true;
  });
  return data;
}

}  // namespace cbm
