#pragma once
// The blocks of an image as IMGCHECK's maps draw them: each block's class, and for a
// block that a file holds, which file and the block's place in it. Built over the
// image already in memory and the check's own walk of what holds each block, so the
// map costs no second read or walk of the image, never disagrees with the findings,
// and every kind of disk is drawn alike.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/holdings.h"

namespace cbm {

enum class CellClass : uint8_t {
  kAbsent,       // no such sector on this track
  kFree,         // free in the map (on a track without a map: held by nothing)
  kOwn,          // the disk's own: the BAM and header, the directory chain
  kFile,         // held by a file
  kUnheld,       // marked in use, held by nothing: a loader's data, or lost blocks
  kProblem,      // see Problem
  kUnheldError,  // an error byte in a block nothing holds
};

enum class Problem : uint8_t {
  kNone,
  kMarkedFree,   // held, but the map calls it free
  kSecondChain,  // a chain ran into a block another holder has
  kReadError,    // an error byte in a held block
  kBrokenLink,   // the block whose link cannot be followed
};

// What of the disk's own a block is: a map sector (on a 5.25" disk the first is also
// the header), the header of a 3.5" disk, a sector of a track the disk keeps (a D71's
// track 53), or the directory chain's.
enum class OwnPart : uint8_t { kNone, kBam, kHeader, kKept, kDirectory };

struct Cell {
  CellClass cls = CellClass::kAbsent;
  Problem problem = Problem::kNone;
  OwnPart own = OwnPart::kNone;
  bool marked_in_use = false;  // the map has it in use (a track without a map has none)
  uint8_t error = 0;           // the drive's error number of an error byte, 0 for none
  uint16_t file = kNoFile;     // index into BlockClasses::files
  uint16_t place = 0;          // a file's block: its place in the file's chains, from 1
  static constexpr uint16_t kNoFile = UINT16_MAX;
};

// A file that holds blocks, in directory order; directory art and the other entries
// that show a file again share its letter and add none.
struct MapFile {
  std::string name;              // the stored name
  uint8_t type = 0;              // the entry's type byte
  std::string_view listed_type;  // its type as the listing names it
  uint16_t blocks = 0;           // the entry's count, as the listing shows it
  uint16_t held = 0;             // the blocks its chains hold
};

struct BlockClasses {
  const cbm::Geometry* geometry = nullptr;
  std::vector<Cell> cells;  // by block number
  std::vector<MapFile> files;
  std::string disk_name;  // the header's name and id, as stored
  std::string disk_id;

  uint8_t Tracks() const { return geometry->Tracks(); }
  // The sectors of a track, and the most any track has.
  unsigned SectorsOf(uint8_t track) const { return geometry->MaxSector(track) + 1u; }
  unsigned MostSectors() const;
  const Cell& At(cbm::Block block) const { return cells[*geometry->BlockNumber(block)]; }
};

// The map of an image that holds a directory, from what holds its blocks; errors are
// its error bytes, one per block, where it has them.
BlockClasses ClassifyBlocks(const cbm::MemoryDisk& image, const cbm::Holdings& holdings,
                            const std::vector<uint8_t>& errors = {});

// The letter of a file by its index: A-Z, a-z, 0-9, then '#' for every file past the
// 62nd.
inline constexpr size_t kLettered = 62;
char FileLetter(size_t index);

// What the legends say of the files: a line for each lettered one, and one for all
// the files past them.
size_t LetteredFiles(const BlockClasses& map);
// "37 more files, 212 blocks" (as their entries count them), empty when there are none.
std::string PastTheLettered(const BlockClasses& map);
// A cell of the file with the index, for its swatch in a legend.
Cell FileCell(size_t index);
// "1 block", "12 blocks".
std::string BlocksText(size_t n);

}  // namespace cbm
