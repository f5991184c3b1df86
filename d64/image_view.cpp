/*
 * Reads a D64 image held in memory without changing it. BlockNumber turns a track and sector into
 * a position, Sector turns that into a pointer or null, and the map, directory and file readers
 * build on these. ReadDirectory and ReadFileData gather what they need in callbacks that WalkChain
 * runs block by block, and keep its result beside the data, so a caller can tell a complete read
 * from a broken one.
 */
#include "d64/image_view.h"

#include "d64/bam.h"
#include "d64/directory.h"

namespace d64 {

// Whole zones before the track are added up, then whole tracks within its zone, then the sector.
// For 18/1, the 17 tracks of 21 sectors before it give 357, so the block is 358.
uint16_t BlockNumber(uint8_t track, uint8_t sector) {
  if (track < 1 || track > kTracks || sector > ZoneMaxSector(track)) return kNoBlock;
  uint16_t block = 0;
  for (const Zone& zone : kZones) {
    if (track <= zone.last_track) {
      return static_cast<uint16_t>(block + (track - zone.first_track) * (zone.max_sector + 1u) + sector);
    }
    block = static_cast<uint16_t>(block + (zone.last_track - zone.first_track + 1u) * (zone.max_sector + 1u));
  }
  return kNoBlock;
}

// Null means either that the disk has no such block or that the image ends before the sector does;
// a sector cut off partway counts as absent.
const uint8_t* ImageView::Sector(uint8_t track, uint8_t sector) const {
  uint16_t block = BlockNumber(track, sector);
  if (block == kNoBlock) return nullptr;
  size_t offset = size_t{block} * kSectorSize;
  if (offset + kSectorSize > bytes_.size()) return nullptr;
  return bytes_.data() + offset;
}

bool ImageView::HoldsDirectory() const {
  return Sector(kDirectoryTrack, kBamSector) != nullptr && Sector(kDirectoryTrack, 1) != nullptr;
}

// The stored counts are summed as they stand, not checked against the bits. The directory track is
// left out because its free blocks are not offered to files. The image must hold the BAM sector.
uint16_t ImageView::BlocksFree() const {
  const uint8_t* bam = Bam();
  uint16_t sum = 0;
  for (uint8_t track = 1; track <= kTracks; ++track) {
    if (track != kDirectoryTrack) sum = static_cast<uint16_t>(sum + bam[BamFreeCount(track)]);
  }
  return sum;
}

bool ImageView::MarkedFree(uint8_t track, uint8_t sector) const {
  return (Bam()[BamFreeMap(track, sector)] & BamBit(sector)) != 0;
}

std::string DescribeBreak(const ChainResult& result) {
  std::string where = std::to_string(result.track) + "/" + std::to_string(result.sector);
  switch (result.end) {
    case ChainEnd::kComplete:
      return "complete";
    case ChainEnd::kNoSuchBlock:
      return "links to block " + where + ", which does not exist";
    case ChainEnd::kLoop:
      return "loops back to block " + where;
    case ChainEnd::kMissingSector:
      return "links to block " + where + ", past the end of the image";
    case ChainEnd::kOffTrack18:
      return "leaves track 18 for block " + where;
  }
  return "";
}

// After a break, the bytes gathered so far are kept, so check chain before treating them as the
// whole file.
FileData ReadFileData(const ImageView& image, uint8_t track, uint8_t sector) {
  FileData data;
  data.chain = WalkChain(image, track, sector, [&](uint8_t, uint8_t, const uint8_t* block) {
    // The last block holds bytes 2 up to the position in its byte 1.
    size_t end = block[0] != 0 ? kSectorSize : size_t{block[1]} + 1;
    // A last block whose byte 1 is 5 gives end 6 and four bytes, 2 to 5. With 0 or 1 there it adds
    // nothing, and the test keeps the range from running backwards.
    if (end > 2) data.bytes.insert(data.bytes.end(), block + 2, block + end);
    return true;
  });
  return data;
}

uint8_t DirSlot::Type() const {
  return bytes[kEntryType];
}
uint8_t DirSlot::FirstTrack() const {
  return bytes[kEntryFirstTrack];
}
uint8_t DirSlot::FirstSector() const {
  return bytes[kEntryFirstSector];
}
uint16_t DirSlot::Blocks() const {
  return static_cast<uint16_t>(bytes[kEntryBlocksLow] | (bytes[kEntryBlocksHigh] << 8));
}

std::string DirSlot::Name() const {
  std::string name;
  for (unsigned i = 0; i < kEntryNameLength && bytes[kEntryName + i] != kNamePadding; ++i) {
    name += static_cast<char>(bytes[kEntryName + i]);
  }
  return name;
}

// The mask drops the flag bits above the type, such as closed and locked.
bool DirSlot::IsArt() const {
  return (Type() & 0x07) == kTypeDel && FirstTrack() == 0;
}

bool DirSlot::IsGeos() const {
  return bytes[kEntryGeosType] != 0 && (Type() & 0x07) != kTypeRel;
}

bool DirSlot::IsVlir() const {
  return IsGeos() && bytes[kEntryGeosStructure] == 1;
}

// The entries point into the image's bytes, so the image must outlive them. Slots of type 0 are
// skipped, and the rest keep chain order.
Directory ReadDirectory(const ImageView& image) {
  Directory directory;
  directory.chain = WalkChain(
      image, kDirectoryTrack, 1,
      [&](uint8_t track, uint8_t sector, const uint8_t* bytes) {
        directory.sectors.emplace_back(track, sector);
        for (uint8_t slot = 0; slot < kSlotsPerSector; ++slot) {
          const uint8_t* entry = bytes + size_t{slot} * kSlotSize;
          if (entry[kEntryType] != 0) directory.entries.push_back(DirSlot{sector, slot, entry});
        }
        return true;
      },
      /*directory=*/true);
  return directory;
}

const char* TypeName(uint8_t type) {
  static const char* const kNames[8] = {"DEL", "SEQ", "PRG", "USR", "REL", "???", "???", "???"};
  return kNames[type & 0x07];
}

}  // namespace d64
