#pragma once
// A relative (REL) file: its records in the data chain, and a chain of side sectors
// from the entry's bytes 21 and 22 that lists the data blocks (side_sector.h). On a 3.5"
// disk the chain starts with a super side sector that lists each group's first side
// sector.

#include <optional>
#include <string>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/layout/side_sector.h"

namespace cbm {

// A relative file on this kind has a super side sector (the 1581's layout); on the
// others one may stand before the side sectors, and is read so.
bool NeedsSuperSideSector(const Kind& kind);

// The first way the side sectors of a relative file disagree with their layout and its
// data chain, as the end of a line: where (a side sector, the super side sector, or the
// side sectors as a whole) and what ("is numbered 2, not 1"). Only whole chains are
// compared: a chain that breaks is a fault of its own.
struct SideSectorFault {
  std::string subject;  // "The side sector 17/5", "The super side sector 40/5", "The side sectors"
  std::optional<Block> block;
  std::string detail;  // "is numbered 2, not 1", "list 100 data blocks; the chain has 102"
};
std::optional<SideSectorFault> CheckSideSectors(const MemoryDisk& image, const DirSlot& entry);

// True when the entry carries what a REL file needs: a record length, no GEOS type,
// and whole side sectors that agree with their layout and the data chain.
[[nodiscard]] bool HasRelStructure(const MemoryDisk& image, const DirSlot& entry);

}  // namespace cbm
