#pragma once
// Walks along links through an image held in memory: a file's block chain and the
// directory chain. Nothing here trusts the image: a walk never takes more steps than
// the disk has blocks, never reads outside the bytes held, and stops at the first link
// it cannot follow.

#include <cstdint>
#include <string>
#include <vector>

#include "cbmdisk/access/memory_disk.h"

namespace cbm {

// Why a walk along links stopped.
enum class ChainEnd {
  kComplete,       // a link with track 0 ended it
  kNoSuchBlock,    // a link to a block that does not exist
  kLoop,           // a link back to a block already visited (or more steps than blocks)
  kMissingSector,  // a link to a block past the end of a short image
  kOffTrack18,     // (directory only) a link to a sector off the directory track
};

struct ChainResult {
  ChainEnd end = ChainEnd::kComplete;
  Block stop;                                     // where it stopped: the link that could not be followed
  unsigned blocks = 0;                            // the blocks visited
  uint8_t home_track = kKindD64.directory_track;  // (kOffTrack18) the track the directory keeps to
};

// Why a chain broke, with the block: "loops back to block 35/12".
std::string DescribeBreak(const ChainResult& result);

enum class ChainKind { kFile, kDirectory };

// Walks the block chain that starts at a block. visit(block, bytes) is called for each
// block in link order with its 256 bytes, and may return false to stop the walk there
// (the result is then kComplete with the blocks visited so far).
template <typename Visit>
ChainResult WalkChain(const MemoryDisk& image, Block start, Visit&& visit, ChainKind kind = ChainKind::kFile);

// A file's data: bytes 2 to 255 of each linked block, of the last one bytes 2 up to
// and including the offset in its byte 1. On a broken chain the bytes read so far.
struct FileData {
  std::vector<uint8_t> bytes;
  ChainResult chain;
};
FileData ReadFileData(const MemoryDisk& image, Block start);

// The directory chain starts at the header, which links to its first sector: a link
// back to the header or to a map sector is a loop. Were they read as directory
// sectors, their map bytes would be entries that change whenever the map does.
void MarkHeaderAndMapsSeen(const MemoryDisk& image, std::vector<bool>& seen);

template <typename Visit>
ChainResult WalkChain(const MemoryDisk& image, Block start, Visit&& visit, ChainKind kind) {
  const Geometry& geometry = image.geometry();
  ChainResult result;
  std::vector<bool> seen(geometry.Blocks(), false);
  if (kind == ChainKind::kDirectory) MarkHeaderAndMapsSeen(image, seen);
  for (Block block = start;;) {
    result.stop = block;
    if (kind == ChainKind::kDirectory && block.track != image.kind().directory_track) {
      result.home_track = image.kind().directory_track;
      result.end = ChainEnd::kOffTrack18;
      return result;
    }
    std::optional<uint16_t> number = geometry.BlockNumber(block);
    if (!number) {
      result.end = ChainEnd::kNoSuchBlock;
      return result;
    }
    if (seen[*number] || result.blocks >= geometry.Blocks()) {
      result.end = ChainEnd::kLoop;
      return result;
    }
    const uint8_t* bytes = image.Sector(block);
    if (bytes == nullptr) {
      result.end = ChainEnd::kMissingSector;
      return result;
    }
    seen[*number] = true;
    ++result.blocks;
    if (!visit(block, bytes)) return result;
    if (bytes[kLinkTrack] == 0) {
      result.end = ChainEnd::kComplete;
      return result;
    }
    block = {bytes[kLinkTrack], bytes[kLinkSector]};
  }
}

}  // namespace cbm
