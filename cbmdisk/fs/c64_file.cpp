/*
 * Works out how many blocks a file's data and its extra sectors take, and builds and tests bare
 * directory entries.
 */
#include "cbmdisk/fs/c64_file.h"

#include <algorithm>

#include "cbmdisk/layout/side_sector.h"

namespace cbm {
namespace {

constexpr uint8_t kMostGeosType = 0x0F;

}  // namespace

uint32_t BlocksFor(size_t size) {
  // 254 bytes give 1 block and 255 give 2; max lifts the 0 of an empty file to 1.
  return std::max<uint32_t>(1, static_cast<uint32_t>((size + kDataPerBlock - 1) / kDataPerBlock));
}

ChainData AsChain(std::vector<uint8_t> bytes) {
  // Counted before the move, which takes the bytes away.
  uint32_t blocks = BlocksFor(bytes.size());
  return {std::move(bytes), blocks};
}

uint32_t C64File::Blocks() const {
  switch (structure) {
    case Structure::kPlain:
      return data.blocks;
    case Structure::kRelative:
      // One side sector for each group of kSideSectorBlocks data blocks, a started group counting
      // as whole.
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

DirEntry EntryFor(uint8_t type, const std::array<uint8_t, kEntryNameLength>& name) {
  DirEntry entry{};
  entry[kEntryType] = type;
  std::copy(name.begin(), name.end(), entry.begin() + kEntryName);
  return entry;
}

bool IsGeosEntry(const uint8_t* entry) {
  uint8_t geos_type = entry[kEntryGeosType];
  uint8_t structure = entry[kEntryGeosStructure];
  // In a relative file's entry the structure byte is the record length, so it says nothing about
  // GEOS.
  return geos_type != 0 && geos_type <= kMostGeosType && structure <= kGeosVlir &&
         (entry[kEntryType] & kTypeMask) != kTypeRel;
}

}  // namespace cbm
