#pragma once
// A read-only view of a whole image held in memory, for the tools that only look at an
// image: its sectors, its BAM, and walks along the directory chain and a file's block
// chain. Nothing here trusts the image: a walk never takes more than 683 steps, never
// reads outside the bytes held, and stops at the first link it cannot follow.

#include <cstdint>
#include <string>
#include <vector>

#include "d64/geometry.h"

namespace d64 {

// The block number of an existing sector, or kNoBlock (track 1 to 35, sector up to the
// track's highest); from the zone rule alone, so no table needs building first.
uint16_t BlockNumber(uint8_t track, uint8_t sector);

class ImageView {
 public:
  ImageView() = default;
  explicit ImageView(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // The 256 bytes of an existing sector that lies wholly within the bytes held, or
  // nullptr (a sector that does not exist, or past the end of a short image).
  const uint8_t* Sector(uint8_t track, uint8_t sector) const;
  // True when the BAM and the first directory sector are there.
  bool HoldsDirectory() const;

  // The BAM; only when HoldsDirectory().
  const uint8_t* Bam() const { return Sector(kDirectoryTrack, kBamSector); }
  // The free blocks as IMGPUT reports them: the free counts of every track but 18.
  uint16_t BlocksFree() const;
  bool MarkedFree(uint8_t track, uint8_t sector) const;

 private:
  std::vector<uint8_t> bytes_;
};

// Why a walk along links stopped.
enum class ChainEnd {
  kComplete,       // a link with track 0 ended it
  kNoSuchBlock,    // a link to a block that does not exist
  kLoop,           // a link back to a block already visited (or more than 683 steps)
  kMissingSector,  // a link to a block past the end of a short image
  kOffTrack18,     // (directory only) a link to a sector off track 18
};

struct ChainResult {
  ChainEnd end = ChainEnd::kComplete;
  uint8_t track = 0;  // where it stopped: the link that could not be followed
  uint8_t sector = 0;
  unsigned blocks = 0;  // the blocks visited
};

// A short text for why a chain broke, with the block: "loops at 35/12".
std::string DescribeBreak(const ChainResult& result);

// Walks the block chain that starts at a block. visit(track, sector, block) is called
// for each block in link order and may return false to stop the walk there (the result
// is then kComplete with the blocks visited so far).
template <typename Visit>
ChainResult WalkChain(const ImageView& image, uint8_t track, uint8_t sector, Visit&& visit,
                      bool directory = false);

// A file's data: bytes 2 to 255 of each linked block, of the last one bytes 2 up to
// and including the offset in its byte 1. On a broken chain the bytes read so far.
struct FileData {
  std::vector<uint8_t> bytes;
  ChainResult chain;
};
FileData ReadFileData(const ImageView& image, uint8_t track, uint8_t sector);

// One directory entry in place: its sector and slot and its 32 bytes.
struct DirSlot {
  uint8_t sector = 0;
  uint8_t slot = 0;
  const uint8_t* bytes = nullptr;

  uint8_t Type() const;
  uint8_t FirstTrack() const;
  uint8_t FirstSector() const;
  uint16_t Blocks() const;
  // The stored name: bytes 5 to 20 up to the first $A0.
  std::string Name() const;
  bool Closed() const { return (Type() & 0x80) != 0; }
  // Directory art: a DEL entry with no chain (first track 0), a separator or a line of
  // a picture in the listing.
  bool IsArt() const;
  // A GEOS file: byte 24 (its GEOS type) not 0 and the type not REL; VLIR when byte 23 is 1.
  bool IsGeos() const;
  bool IsVlir() const;
};

// Every entry whose type byte is not 0, along the directory chain from track 18
// sector 1, slots 0 to 7 of each sector; and how the chain ended.
struct Directory {
  std::vector<DirSlot> entries;
  std::vector<std::pair<uint8_t, uint8_t>> sectors;  // the directory sectors, in chain order
  ChainResult chain;
};
Directory ReadDirectory(const ImageView& image);

// File types by bits 0 to 2 of the type byte.
inline constexpr uint8_t kTypeDel = 0;
inline constexpr uint8_t kTypeRel = 4;
const char* TypeName(uint8_t type);  // "DEL", "SEQ", "PRG", "USR", "REL" or "???"

// Entry layout beyond what IMGPUT writes.
inline constexpr unsigned kEntrySideTrack = 21;  // REL: first side sector; GEOS: info block
inline constexpr unsigned kEntrySideSector = 22;
inline constexpr unsigned kEntryGeosStructure = 23;  // 1: VLIR
inline constexpr unsigned kEntryGeosType = 24;

template <typename Visit>
ChainResult WalkChain(const ImageView& image, uint8_t track, uint8_t sector, Visit&& visit, bool directory) {
  ChainResult result;
  std::vector<bool> seen(kBlocks, false);
  for (;;) {
    result.track = track;
    result.sector = sector;
    if (directory && track != kDirectoryTrack) {
      result.end = ChainEnd::kOffTrack18;
      return result;
    }
    uint16_t block = BlockNumber(track, sector);
    if (block == kNoBlock) {
      result.end = ChainEnd::kNoSuchBlock;
      return result;
    }
    if (seen[block] || result.blocks >= kBlocks) {
      result.end = ChainEnd::kLoop;
      return result;
    }
    const uint8_t* bytes = image.Sector(track, sector);
    if (bytes == nullptr) {
      result.end = ChainEnd::kMissingSector;
      return result;
    }
    seen[block] = true;
    ++result.blocks;
    if (!visit(track, sector, bytes)) return result;
    if (bytes[0] == 0) {
      result.end = ChainEnd::kComplete;
      return result;
    }
    track = bytes[0];
    sector = bytes[1];
  }
}

}  // namespace d64
