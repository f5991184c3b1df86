#include "cbmdisk/fs/rel_file.h"

namespace cbm {

bool HasRelStructure(const MemoryDisk& image, const DirSlot& entry) {
  const uint8_t record_length = entry.bytes[kEntryRecordLength];
  if (record_length == 0 || entry.bytes[kEntryGeosType] != 0 || entry.Side().track == 0) return false;
  bool numbered = true;
  bool first = true;
  unsigned number = 0;
  ChainResult chain = WalkChain(image, entry.Side(), [&](Block, const uint8_t* side) {
    const bool super = first && image.kind().super_side_sector && side[kSuperSideMark] == kSuperSideMarkByte;
    first = false;
    if (super) return true;
    numbered = side[kSideSectorNumber] == number++ % kSideSectorsPerGroup &&
               side[kSideRecordLength] == record_length;
    return numbered;
  });
  return numbered && chain.end == ChainEnd::kComplete;
}

}  // namespace cbm
