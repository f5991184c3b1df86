#include "imgcheck/block_classes.h"

#include <algorithm>
#include <map>
#include <optional>

#include "d64/block_map.h"
#include "d64/dir_entry.h"
#include "d64/directory.h"
#include "d64/disk_header.h"
#include "d64/holdings.h"
#include "d64/image_file.h"

namespace imgcheck {
namespace {

constexpr uint16_t kNobody = UINT16_MAX;
constexpr uint16_t kTheDisk = 0;  // the holder of the disk's own blocks; files from 1

// Who holds each block while the walks go on: the disk or an entry's holder.
class Walks {
 public:
  Walks(const d64::MemoryDisk& image, BlockClasses& map)
      : image_(image), map_(map), holder_(image.geometry().Blocks(), kNobody) {}

  uint16_t& HolderOf(d64::Block block) { return holder_[*image_.geometry().BlockNumber(block)]; }
  Cell& CellOf(d64::Block block) { return map_.cells[*image_.geometry().BlockNumber(block)]; }

  void HoldOwn(d64::Block block, OwnPart part) {
    if (!image_.geometry().Exists(block) || HolderOf(block) != kNobody) return;
    HolderOf(block) = kTheDisk;
    CellOf(block).own = part;
  }

  // Takes a block for a holder as its next, counting from taken on: false when another
  // holder has it, which is a problem there.
  bool Take(uint16_t holder, d64::Block block, uint16_t& taken) {
    uint16_t& owner = HolderOf(block);
    if (owner != kNobody && owner != holder) {
      Note(block, Problem::kSecondChain);
      return false;
    }
    if (owner == kNobody) {
      owner = holder;
      CellOf(block).place = ++taken;
    }
    return true;
  }

  // Walks a chain for a holder. A block another holder has ends the walk there (the
  // rest of the chain is that holder's); a link that cannot be followed marks the
  // block that holds it.
  void Walk(uint16_t holder, d64::Block start, uint16_t& taken) {
    std::optional<d64::Block> last;
    d64::ChainResult chain = d64::WalkChain(image_, start, [&](d64::Block block, const uint8_t*) {
      if (!Take(holder, block, taken)) return false;
      last = block;
      return true;
    });
    if (chain.end != d64::ChainEnd::kComplete && last) Note(*last, Problem::kBrokenLink);
  }

  void Note(d64::Block block, Problem problem) {
    Problem& noted = CellOf(block).problem;
    if (noted == Problem::kNone) noted = problem;
  }

 private:
  const d64::MemoryDisk& image_;
  BlockClasses& map_;
  std::vector<uint16_t> holder_;
};

// What of the disk's own a block is: the header (with the map of tracks 1 to 35 on a
// 5.25" disk, the BAM), a map sector, or a sector of a track the disk keeps.
OwnPart OwnPartOf(const d64::Kind& kind, const d64::BlockMap& map, d64::Block block) {
  // Where the header is also a map sector the map wins and the answer is kBam; kHeader is left for
  // a header outside the map.
  const bool in_map = map.IndexOf(block).has_value();
  if (block == kind.header) return in_map ? OwnPart::kBam : OwnPart::kHeader;
  return in_map ? OwnPart::kBam : OwnPart::kKept;
}

CellClass ClassOf(const Cell& cell, uint16_t holder, std::optional<bool> free) {
  if (cell.problem != Problem::kNone) return CellClass::kProblem;
  if (holder == kTheDisk) return CellClass::kOwn;
  if (holder != kNobody) return CellClass::kFile;
  if (cell.error != 0) return CellClass::kUnheldError;
  return free.value_or(true) ? CellClass::kFree : CellClass::kUnheld;
}

}  // namespace

unsigned BlockClasses::MostSectors() const {
  unsigned most = 0;
  for (uint8_t track = 1; track <= Tracks(); ++track) most = std::max(most, SectorsOf(track));
  return most;
}

// Index 0 gives A, 26 gives a, 52 gives 0 and 61 gives 9.
char FileLetter(size_t index) {
  if (index < 26) return static_cast<char>('A' + index);
  if (index < 52) return static_cast<char>('a' + (index - 26));
  if (index < kLettered) return static_cast<char>('0' + (index - 52));
  return '#';
}

BlockClasses ClassifyBlocks(const d64::MemoryDisk& image, const std::vector<uint8_t>& errors) {
  const d64::Geometry& geometry = image.geometry();
  const d64::Kind& kind = image.kind();
  BlockClasses map;
  map.geometry = &geometry;
  map.cells.resize(geometry.Blocks());
  const uint8_t* header = image.Header();
  map.disk_name.assign(reinterpret_cast<const char*>(header + kind.header_layout.name),
                       d64::kHeaderDiskNameLength);
  map.disk_name.resize(
      std::min(map.disk_name.size(), map.disk_name.find(static_cast<char>(d64::kNamePadding))));
  map.disk_id.assign(reinterpret_cast<const char*>(header + kind.header_layout.id), d64::kHeaderDiskIdLength);

  const d64::BlockMap block_map = d64::ReadMap(image);
  Walks walks(image, map);
  for (d64::Block block : d64::OwnBlocks(kind)) walks.HoldOwn(block, OwnPartOf(kind, block_map, block));
  d64::Directory directory = d64::ReadDirectory(image);
  for (d64::Block sector : directory.sectors) walks.HoldOwn(sector, OwnPart::kDirectory);
  if (directory.chain.end != d64::ChainEnd::kComplete && !directory.sectors.empty()) {
    walks.Note(directory.sectors.back(), Problem::kBrokenLink);
  }

  // Each entry but art is a holder; one whose chain starts where an earlier entry's
  // does shows that file again and holds nothing of its own. A partition holds its
  // blocks in a row, with no chain.
  std::vector<MapFile> holders(1);
  std::map<uint16_t, uint16_t> starts;
  for (const d64::DirSlot& entry : directory.entries) {
    if (entry.IsArt()) continue;
    if (std::optional<uint16_t> start = geometry.BlockNumber(entry.First())) {
      if (!starts.try_emplace(*start, static_cast<uint16_t>(holders.size())).second) continue;
    }
    auto holder = static_cast<uint16_t>(holders.size());
    uint16_t taken = 0;
    if (d64::IsPartition(kind, entry)) {
      for (d64::Block block : d64::PartitionBlocks(image, entry)) (void)walks.Take(holder, block, taken);
    }
    for (const d64::HeldChain& chain : d64::ChainsOf(image, entry)) walks.Walk(holder, chain.start, taken);
    holders.push_back(MapFile{entry.Name(), entry.Type(), entry.Blocks(), taken});
  }

  // Letters go to the holders that took blocks, in directory order.
  std::vector<uint16_t> file_of(holders.size(), Cell::kNoFile);
  for (size_t holder = 1; holder < holders.size(); ++holder) {
    if (holders[holder].held == 0) continue;
    file_of[holder] = static_cast<uint16_t>(map.files.size());
    map.files.push_back(std::move(holders[holder]));
  }

  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      const d64::Block block{track, sector};
      const size_t number = *geometry.BlockNumber(block);
      Cell& cell = map.cells[number];
      const uint16_t holder = walks.HolderOf(block);
      const std::optional<bool> free =
          block_map.Mapped(track) ? std::optional<bool>(block_map.IsFree(block)) : std::nullopt;
      if (holder != kNobody && free.value_or(false)) walks.Note(block, Problem::kMarkedFree);
      cell.marked_in_use = free.has_value() && !*free;
      if (number < errors.size()) {
        if (std::optional<int> error = d64::DriveError(errors[number]))
          cell.error = static_cast<uint8_t>(*error);
      }
      if (holder != kNobody && cell.error != 0) walks.Note(block, Problem::kReadError);
      if (holder != kNobody && holder != kTheDisk) cell.file = file_of[holder];
      cell.cls = ClassOf(cell, holder, free);
    }
  }
  return map;
}

}  // namespace imgcheck
