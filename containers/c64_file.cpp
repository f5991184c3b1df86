#include "containers/c64_file.h"

#include <algorithm>

#include "cbmdisk/fs/holdings.h"

namespace containers {
namespace {

using d64::kDataPerBlock;

// A GEOS info block: no next block, and the 24 by 21 icon its bytes 2 to 4 announce
// (three bytes wide, 21 lines, 63 bytes of bitmap).
constexpr uint8_t kIconWidth = 3;
constexpr uint8_t kIconHeight = 21;
constexpr uint8_t kMostGeosType = 0x0F;

bool IsInfoBlock(const uint8_t* block) {
  return block != nullptr && block[d64::kLinkTrack] == 0 && block[d64::kBlockData] == kIconWidth &&
         block[d64::kBlockData + 1] == kIconHeight;
}

// Follows one chain; remembers the first break of the file.
ChainData ReadChain(const d64::MemoryDisk& image, d64::Block start, d64::ChainResult& broken) {
  d64::FileData data = d64::ReadFileData(image, start);
  if (data.chain.end != d64::ChainEnd::kComplete && broken.end == d64::ChainEnd::kComplete)
    broken = data.chain;
  return {std::move(data.bytes), std::max(1u, data.chain.blocks)};
}

}  // namespace

uint32_t BlocksFor(size_t size) {
  return std::max<uint32_t>(1, static_cast<uint32_t>((size + kDataPerBlock - 1) / kDataPerBlock));
}

ChainData AsChain(std::vector<uint8_t> bytes) {
  uint32_t blocks = BlocksFor(bytes.size());
  return {std::move(bytes), blocks};
}

uint32_t C64File::Blocks() const {
  switch (structure) {
    case Structure::kPlain:
      return data.blocks;
    case Structure::kRelative:
      return data.blocks + (data.blocks + kSideSectorBlocks - 1) / kSideSectorBlocks;
    case Structure::kGeosSequential:
      return 1 + data.blocks;
    case Structure::kGeosVlir: {
      uint32_t blocks = 2;  // the info block and the record block
      for (const VlirRecord& record : records) blocks += record.chain ? record.chain->blocks : 0;
      return blocks;
    }
  }
  return 0;
}

d64::DirEntry EntryFor(uint8_t type, const std::array<uint8_t, d64::kEntryNameLength>& name) {
  d64::DirEntry entry{};
  entry[d64::kEntryType] = type;
  std::copy(name.begin(), name.end(), entry.begin() + d64::kEntryName);
  return entry;
}

bool IsGeosEntry(const d64::DirEntry& entry) {
  uint8_t geos_type = entry[d64::kEntryGeosType];
  uint8_t structure = entry[d64::kEntryGeosStructure];
  return geos_type != 0 && geos_type <= kMostGeosType && structure <= d64::kGeosVlir &&
         (entry[d64::kEntryType] & d64::kTypeMask) != d64::kTypeRel;
}

FileFromImage ReadFromImage(const d64::MemoryDisk& image, const d64::DirSlot& slot) {
  FileFromImage read;
  C64File& file = read.file;
  std::copy_n(slot.bytes, d64::kSlotSize, file.entry.begin());
  file.entry[0] = file.entry[1] = 0;
  const uint8_t* info = image.Sector(slot.Side());
  const uint8_t* record_block = image.Sector(slot.First());
  bool geos = d64::IsGeosFile(image, slot) && IsInfoBlock(info);
  bool vlir = geos && file.entry[d64::kEntryGeosStructure] == d64::kGeosVlir;
  if (vlir && (record_block == nullptr || record_block[d64::kLinkTrack] != 0)) geos = vlir = false;
  if (vlir) {
    file.structure = Structure::kGeosVlir;
    std::copy_n(info + d64::kBlockData, kInfoBytes, file.info.begin());
    for (unsigned pair = 0; pair < kVlirPairs; ++pair) {
      const d64::Block first{record_block[d64::kBlockData + 2 * pair],
                             record_block[d64::kBlockData + 2 * pair + 1]};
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
    std::copy_n(info + d64::kBlockData, kInfoBytes, file.info.begin());
    return read;
  }
  // A plain file's entry keeps only its type and name; a relative file also its
  // record length. The rest (side sectors, a replacement's blocks) are the image's.
  uint8_t record_length = file.entry[kEntryRecordLength];
  std::fill(file.entry.begin() + d64::kEntrySideTrack, file.entry.end(), 0);
  if (slot.FileType() == d64::kTypeRel) {
    file.structure = Structure::kRelative;
    file.entry[kEntryRecordLength] = record_length;
  }
  return read;
}

}  // namespace containers
