#pragma once
// IMGDIR on a tape archive: the header line with the tape's name and one line per file,
// as an image's listing has them; a tape has no free blocks to count.

#include <cstdint>
#include <vector>

#include "cbmdisk/text/shown_text.h"

namespace imgdir {

// Lists a T64 archive's or a TAP file's files: 0, or 1 when it cannot be read (its line
// written). A TAP's listing has no name in its header line, and notes after the files
// for files damaged on the tape and for the pulses passed by.
int ListTape(std::vector<uint8_t> bytes, const cbm::TextStyle& style);

}  // namespace imgdir
