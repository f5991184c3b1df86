#pragma once
// Writing a C64 file into an image held in memory, whose every WriteSector may be a
// write to the image file: its blocks from the free map in IMGPUT's order (never one
// that a chain holds), its entry in the first free slot along the directory chain,
// which grows by a sector the map and every chain leave free.
//
// The writes go in the order that leaves the image with no new problem wherever a run
// stops between two of them: every block of the file (and a new directory sector,
// reachable from nowhere yet), then the map in one write, then the entry in one write
// (into its slot, or the link that brings the new directory sector in). A file that
// replaces another takes the old one's slot in that one write; only then are the old
// file's blocks given back, in one more write of the map.

#include <cstdint>
#include <functional>

#include "cbmdisk/access/memory_disk.h"
#include "containers/c64_file.h"

namespace imgcopy {

enum class Outcome {
  kCopied,
  kNoSpace,          // fewer free blocks than the file takes
  kDirectoryFull,    // no free slot, and no free sector for the directory to grow by
  kNameExists,       // an entry of that name, and no replacing
  kTooLarge,         // a relative file of more data blocks than six side sectors list
  kBrokenDirectory,  // the directory chain breaks: nothing is added to it
};

struct Placing {
  bool replace = false;                         // an entry of the same name is replaced
  std::function<void()> block_written = [] {};  // after each of the file's blocks
};

// Writes the file into the image. The entry's bytes 2 and 5 to 29 are the file's, the
// block addresses and the count (every block the file takes) the image's.
Outcome PlaceFile(cbm::MemoryDisk& image, const containers::C64File& file, const Placing& placing = {});

}  // namespace imgcopy
