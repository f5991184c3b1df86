#pragma once
// A relative (REL) file: its records in the data chain, and a chain of side sectors
// from the entry's bytes 21 and 22 that lists the data blocks (side_sector.h); on a
// kind with super side sectors the entry names the super side sector, which links to
// the first side sector.

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/layout/side_sector.h"

namespace cbm {

// True when the entry carries what a REL file needs: a record length, no GEOS type,
// and a whole side-sector chain whose sectors are numbered from 0 in each group of six
// and name that record length; on a kind with super side sectors, after the super side
// sector (or without one, as a disk written without it has them).
[[nodiscard]] bool HasRelStructure(const MemoryDisk& image, const DirSlot& entry);

}  // namespace cbm
