#pragma once
// A C64 file read out of an image (cbmdisk/fs/c64_file.h holds the file away from any
// image, which each container reads into and writes from).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/c64_file.h"
#include "cbmdisk/fs/chain.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/layout/dir_entry.h"
#include "containers/parsed.h"

namespace containers {

// The file away from an image is the library's; the containers read into it.
using cbm::AsChain;
using cbm::BlocksFor;
using cbm::C64File;
using cbm::ChainData;
using cbm::EntryFor;
using cbm::IsGeosEntry;
using cbm::kEntryRecordLength;
using cbm::kInfoBytes;
using cbm::kVlirPairs;
using cbm::Structure;
using cbm::VlirRecord;

// A file read out of an image, and where a chain of it broke (the bytes before the
// break are kept).
struct FileFromImage {
  C64File file;
  cbm::ChainResult chain;  // kComplete, or the first chain that broke
};
// Reads an entry's file. A GEOS file needs a valid info block (link track 0, a 24 by 21
// icon) and, for VLIR, its record block; without them it is read as a plain file.
FileFromImage ReadFromImage(const cbm::MemoryDisk& image, const cbm::DirSlot& slot);

}  // namespace containers
