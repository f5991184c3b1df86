/*
 * Sorts the blocks of an image into classes for a block map and words what a legend says of its
 * files. ClassifyBlocks notes the faults that the walks met and gives each file with blocks an
 * index, then visits every sector to add the map's word and the error byte and to pick the class.
 * That order matters: the sector pass looks up the file indexes, and the first problem noted in a
 * cell stays. The small functions turn a file's index into its letter, swatch or count, with
 * kLettered as the limit.
 */
#include "cbmdisk/picture/block_classes.h"

#include <algorithm>
#include <optional>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/layout/dir_entry.h"
#include "cbmdisk/layout/disk_header.h"

namespace cbm {
namespace {

// What of the disk's own a block is: the header (with the map of tracks 1 to 35 on a
// 5.25" disk, the BAM), a map sector, or a sector of a track the disk keeps.
OwnPart OwnPartOf(const cbm::Kind& kind, const cbm::BlockMap& map, cbm::Block block) {
  // A header that is itself a map sector counts as the BAM, so kHeader is left for a header
  // outside the map.
  const bool in_map = map.IndexOf(block).has_value();
  if (block == kind.header) return in_map ? OwnPart::kBam : OwnPart::kHeader;
  return in_map ? OwnPart::kBam : OwnPart::kKept;
}

// The order decides: a problem hides who holds the block, a holder hides an error byte, and the
// map's word comes last. A track without a map gives no value, which counts as free.
CellClass ClassOf(const Cell& cell, size_t holder, std::optional<bool> free) {
  if (cell.problem != Problem::kNone) return CellClass::kProblem;
  if (cbm::Holdings::IsTheDisks(holder)) return CellClass::kOwn;
  if (holder != cbm::Holdings::kNobody) return CellClass::kFile;
  if (cell.error != 0) return CellClass::kUnheldError;
  return free.value_or(true) ? CellClass::kFree : CellClass::kUnheld;
}

}  // namespace

unsigned BlockClasses::MostSectors() const {
  unsigned most = 0;
  for (uint8_t track = 1; track <= Tracks(); ++track) most = std::max(most, SectorsOf(track));
  return most;
}

char FileLetter(size_t index) {
  if (index < 26) return static_cast<char>('A' + index);
  if (index < 52) return static_cast<char>('a' + (index - 26));
  if (index < kLettered) return static_cast<char>('0' + (index - 52));
  return '#';
}

size_t LetteredFiles(const BlockClasses& map) {
  return std::min(map.files.size(), kLettered);
}

std::string PastTheLettered(const BlockClasses& map) {
  if (map.files.size() <= kLettered) return {};
  const size_t more = map.files.size() - kLettered;
  size_t blocks = 0;
  for (size_t n = kLettered; n < map.files.size(); ++n) blocks += map.files[n].blocks;
  return std::to_string(more) + (more == 1 ? " more file, " : " more files, ") + BlocksText(blocks);
}

// The other fields keep their defaults, so the swatch shows the file's plain fill with no problem
// or error.
Cell FileCell(size_t index) {
  Cell cell;
  cell.cls = CellClass::kFile;
  cell.file = static_cast<uint16_t>(index);
  return cell;
}

std::string BlocksText(size_t n) {
  return std::to_string(n) + (n == 1 ? " block" : " blocks");
}

BlockClasses ClassifyBlocks(const cbm::MemoryDisk& image, const cbm::Holdings& holdings,
                            const std::vector<uint8_t>& errors) {
  const cbm::Geometry& geometry = image.geometry();
  const cbm::Kind& kind = image.kind();
  BlockClasses map;
  // A pointer, not a copy: the result can be used only as long as this geometry lives.
  map.geometry = &geometry;
  map.cells.resize(geometry.Blocks());
  const uint8_t* header = image.Header();
  map.disk_name.assign(reinterpret_cast<const char*>(header + kind.header_layout.name),
                       cbm::kHeaderDiskNameLength);
  // A name without padding makes find return npos, and min then keeps the full length.
  map.disk_name.resize(
      std::min(map.disk_name.size(), map.disk_name.find(static_cast<char>(cbm::kNamePadding))));
  map.disk_id.assign(reinterpret_cast<const char*>(header + kind.header_layout.id), cbm::kHeaderDiskIdLength);

  auto cell_of = [&](cbm::Block block) -> Cell& { return map.cells[*geometry.BlockNumber(block)]; };
  // A block keeps the first problem the walks met there.
  auto note = [&](cbm::Block block, Problem problem) {
    Problem& noted = cell_of(block).problem;
    if (noted == Problem::kNone) noted = problem;
  };
  const cbm::Directory& directory = holdings.directory();
  if (directory.chain.end != cbm::ChainEnd::kComplete && !directory.sectors.empty()) {
    note(directory.sectors.back(), Problem::kBrokenLink);
  }

  // Letters go to the files that took blocks, in directory order. A block's place in
  // its file is where the file's chains first took it; a chain that met another
  // holder's block marks it, and a broken one the block whose link broke.
  std::vector<uint16_t> file_of(holdings.entries().size(), Cell::kNoFile);
  for (const cbm::EntryHolding& holding : holdings.entries()) {
    uint16_t placed = 0;
    for (cbm::Block block : holding.taken) {
      Cell& cell = cell_of(block);
      // A place of 0 means not yet numbered, so a block met again keeps its first place and does
      // not raise the count that becomes held.
      if (cell.place == 0) cell.place = ++placed;
    }
    // A fault with neither another holder nor a last block marks no cell.
    for (const cbm::ChainFault& fault : holding.faults) {
      if (fault.other != cbm::Holdings::kNobody) {
        note(fault.chain.stop, Problem::kSecondChain);
      } else if (fault.last) {
        note(*fault.last, Problem::kBrokenLink);
      }
    }
    if (placed == 0) continue;
    // The index is the size before the push below, so this has to come first. Entries skipped
    // above keep kNoFile.
    file_of[cbm::Holdings::HolderOfEntry(holding) - cbm::Holdings::kFirstEntry] =
        static_cast<uint16_t>(map.files.size());
    map.files.push_back(MapFile{holding.entry.Name(), holding.entry.Type(),
                                cbm::EntryTypeName(kind, holding.entry), holding.entry.Blocks(), placed});
  }

  const cbm::BlockMap block_map = cbm::ReadMap(image);
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      const cbm::Block block{track, sector};
      const size_t number = *geometry.BlockNumber(block);
      Cell& cell = map.cells[number];
      const size_t holder = holdings.HolderOf(block);
      const bool held = holder != cbm::Holdings::kNobody;
      if (holder == cbm::Holdings::kTheDisk) cell.own = OwnPartOf(kind, block_map, block);
      if (holder == cbm::Holdings::kTheDirectory) cell.own = OwnPart::kDirectory;
      // No value means the track has no map; its blocks are then neither marked free nor marked in
      // use.
      const std::optional<bool> free =
          block_map.Mapped(track) ? std::optional<bool>(block_map.IsFree(block)) : std::nullopt;
      if (held && free.value_or(false)) note(block, Problem::kMarkedFree);
      cell.marked_in_use = free.has_value() && !*free;
      if (number < errors.size()) {
        if (std::optional<int> error = cbm::DriveError(errors[number]))
          cell.error = static_cast<uint8_t>(*error);
      }
      // In a block that nothing holds, the error leads to kUnheldError instead. The number stays
      // in the cell even where an earlier problem was kept.
      if (held && cell.error != 0) note(block, Problem::kReadError);
      if (held && !cbm::Holdings::IsTheDisks(holder)) {
        cell.file = file_of[holder - cbm::Holdings::kFirstEntry];
      }
      // Comes last because it reads the problem and error set above.
      cell.cls = ClassOf(cell, holder, free);
    }
  }
  return map;
}

}  // namespace cbm
