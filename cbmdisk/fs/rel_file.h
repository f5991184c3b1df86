#pragma once
// A relative (REL) file: its records in the data chain, and a chain of side sectors
// from the entry's bytes 21 and 22 that lists the data blocks. A side sector holds its
// number in the chain at byte 2 and the record length at byte 3.

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/layout/side_sector.h"

namespace cbm {

// True when the entry carries what a REL file needs: a record length, no GEOS type,
// and a whole side-sector chain whose sectors are numbered from 0 and name that
// record length.
[[nodiscard]] bool HasRelStructure(const MemoryDisk& image, const DirSlot& entry);

}  // namespace cbm
