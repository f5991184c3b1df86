#include "containers/c64_file.h"

#include <algorithm>

#include "cbmdisk/fs/holdings.h"

namespace containers {
namespace {

using cbm::kDataPerBlock;

// A GEOS info block: no next block, and the 24 by 21 icon its bytes 2 to 4 announce
// (three bytes wide, 21 lines, 63 bytes of bitmap).
constexpr uint8_t kIconWidth = 3;
constexpr uint8_t kIconHeight = 21;

bool IsInfoBlock(const uint8_t* block) {
  return block != nullptr && block[cbm::kLinkTrack] == 0 && block[cbm::kBlockData] == kIconWidth &&
         block[cbm::kBlockData + 1] == kIconHeight;
}

// Follows one chain; remembers the first break of the file.
ChainData ReadChain(const cbm::MemoryDisk& image, cbm::Block start, cbm::ChainResult& broken) {
  cbm::FileData data = cbm::ReadFileData(image, start);
  if (data.chain.end != cbm::ChainEnd::kComplete && broken.end == cbm::ChainEnd::kComplete)
    broken = data.chain;
  return {std::move(data.bytes), std::max(1u, data.chain.blocks)};
}

}  // namespace

FileFromImage ReadFromImage(const cbm::MemoryDisk& image, const cbm::DirSlot& slot) {
  FileFromImage read;
  C64File& file = read.file;
  std::copy_n(slot.bytes, cbm::kSlotSize, file.entry.begin());
  file.entry[0] = file.entry[1] = 0;
  const uint8_t* info = image.Sector(slot.Side());
  const uint8_t* record_block = image.Sector(slot.First());
  bool geos = cbm::IsGeosFile(image, slot) && IsInfoBlock(info);
  bool vlir = geos && file.entry[cbm::kEntryGeosStructure] == cbm::kGeosVlir;
  if (vlir && (record_block == nullptr || record_block[cbm::kLinkTrack] != 0)) geos = vlir = false;
  if (vlir) {
    file.structure = Structure::kGeosVlir;
    std::copy_n(info + cbm::kBlockData, kInfoBytes, file.info.begin());
    for (unsigned pair = 0; pair < kVlirPairs; ++pair) {
      const cbm::Block first{record_block[cbm::kBlockData + 2 * pair],
                             record_block[cbm::kBlockData + 2 * pair + 1]};
      if (first.track == 0 && first.sector == 0) break;  // the end of the table
      VlirRecord record;
      if (first.track == 0) {
        record.absent = first.sector;
      } else {
        record.chain = ReadChain(image, first, read.chain);
      }
      file.records.push_back(std::move(record));
    }
    return read;
  }
  file.data = ReadChain(image, slot.First(), read.chain);
  if (geos) {
    file.structure = Structure::kGeosSequential;
    std::copy_n(info + cbm::kBlockData, kInfoBytes, file.info.begin());
    return read;
  }
  // A plain file's entry keeps only its type and name; a relative file also its
  // record length. The rest (side sectors, a replacement's blocks) are the image's.
  uint8_t record_length = file.entry[kEntryRecordLength];
  std::fill(file.entry.begin() + cbm::kEntrySideTrack, file.entry.end(), 0);
  if (slot.FileType() == cbm::kTypeRel) {
    file.structure = Structure::kRelative;
    file.entry[kEntryRecordLength] = record_length;
  }
  return read;
}

}  // namespace containers
