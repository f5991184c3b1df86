/*
 * Turns a block into its byte offset, or ends the run when the geometry has no such sector.
 */
#include "cbmdisk/access/disk.h"

namespace cbm {

uint32_t Disk::OffsetOf(Block block, host::Site site) const {
  std::optional<uint32_t> offset = geometry().SectorOffset(block);
  if (!offset) host::FatalIoError(host::kSectorNotFound, site);
  return *offset;
}

}  // namespace cbm
