#pragma once
// Adding entries to the directory one at a time, as IMGPUT does: into the first free
// slot along the kind's order, with the sector linked from the one before it in that
// order, each change written through the Disk at once. Above the map: a sector the
// directory takes is marked in use in it.

#include <cstdint>
#include <optional>
#include <vector>

#include "cbmdisk/access/disk.h"
#include "cbmdisk/fs/block_set.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/layout/dir_entry.h"

namespace cbm {

// The first free slot along the kind's order, searched with one open of the image; none
// when every slot is in use (144 on a 5.25" disk, 296 on a 3.5" one). A sector in passed_by (a file's block
// on track 18, an unreadable one) is never taken.
[[nodiscard]] std::optional<SlotPlace> FindFreeDirSlot(Disk& disk, const BlockSet* passed_by = nullptr);

// The sector whose link brings a directory sector into the directory, given the chain
// as the readers walk it: for a sector of the chain, the one before it (the kind's
// DirectoryLinker before the first); for any other, the sector before it in the kind's order, unless that
// would cut the chain (a sector of the chain but its last) or write into a sector in
// passed_by, where the chain's last sector links it instead. On a directory whose
// chain follows the kind's order this is always the sector before it in that order.
[[nodiscard]] Block LinkingSector(const Kind& kind, uint8_t sector, const std::vector<Block>& chain,
                                  const BlockSet& passed_by);

// Writes bytes 2 to 31 of the entry into the slot and sets the link of the sector
// before it in the kind's order (the DirectoryLinker for the first), or of link_from, to this
// sector; with ends_chain the sector's own link becomes 0/$FF. An entry in slot 0 also
// marks its sector in use in the map (and lowers the track's free count) when the map
// still calls it free.
void StoreDirEntry(Disk& disk, SlotPlace place, const DirEntry& entry);
void StoreDirEntry(Disk& disk, SlotPlace place, const DirEntry& entry, Block link_from, bool ends_chain);

}  // namespace cbm
