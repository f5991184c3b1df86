#pragma once
// The blocks of a file that its image's error bytes say were read with an error, and
// the words every tool that copies a file out puts on its line for them.

#include <cstdint>
#include <span>
#include <string>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"

namespace cbm {

struct ReadErrors {
  unsigned blocks = 0;  // the file's blocks read with an error
  Block first;          // the first of them, in the order the file is read
  int first_error = 0;  // its drive error number (23, ...)
};

// The blocks a copy of the entry's file reads: its data chain, and a GEOS file's info
// block and records too. errors holds one byte a block, or none.
ReadErrors ReadErrorsOf(const MemoryDisk& image, std::span<const uint8_t> errors, const DirSlot& entry);

// ", but block 17/3 was read with error 23", or ", but 3 blocks were read with errors
// (the first, 17/3, error 23)"; empty for none.
std::string ReadErrorNote(const ReadErrors& errors);

}  // namespace cbm
