#include "cbmdisk/fs/placing.h"

#include <algorithm>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/layout/side_sector.h"

namespace cbm {
namespace {

// A block with no next block that is not a file's last: an info or record block, and
// a directory sector that ends the chain.
constexpr uint8_t kNoNext = 0xFF;

void Link(SectorBuffer& block, Block next) {
  block[kLinkTrack] = next.track;
  block[kLinkSector] = next.sector;
}

void AddOnce(std::vector<Block>& blocks, Block block) {
  if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
}

bool SameName(const DirSlot& slot, const DirEntry& entry) {
  return std::equal(slot.bytes + kEntryName, slot.bytes + kEntryName + kEntryNameLength,
                    entry.begin() + kEntryName);
}

// The blocks of one file, taken from the taker one by one and built in memory before
// any is written. A placement that cannot be met marks the layout failed.
class Layout {
 public:
  Layout(BlockTaker& taker, const Placement& placement) : taker_(taker), placement_(placement) {}

  bool Failed() const { return failed_; }
  const std::vector<std::pair<Block, SectorBuffer>>& Written() const { return written_; }

  // A chain of the data over the next blocks; its first block.
  Block Chain(const ChainData& chain) {
    std::vector<Block> blocks;
    for (uint32_t n = 0; n < chain.blocks; ++n) blocks.push_back(Take());
    for (uint32_t n = 0; n < chain.blocks; ++n) {
      SectorBuffer block{};
      size_t from = size_t{n} * kDataPerBlock;
      size_t size =
          chain.bytes.size() > from ? std::min<size_t>(kDataPerBlock, chain.bytes.size() - from) : 0;
      std::copy_n(chain.bytes.begin() + static_cast<std::ptrdiff_t>(from), size, block.begin() + kBlockData);
      if (n + 1 < chain.blocks) {
        Link(block, blocks[n + 1]);
      } else {
        block[kLinkTrack] = 0;
        block[kLinkSector] = static_cast<uint8_t>(size + 1);  // the position of the last data byte
      }
      written_.emplace_back(blocks[n], block);
    }
    last_chain_ = blocks;
    return blocks.front();
  }
  // The data blocks of the last chain, in chain order.
  const std::vector<Block>& LastChain() const { return last_chain_; }

  // A block of its own with no next block (an info or record block), its bytes 2 on
  // given later.
  Block Single() { return Take(); }
  void Put(Block block, const SectorBuffer& bytes) { written_.emplace_back(block, bytes); }

  // The side sectors of a relative file whose data blocks are the given ones, with a
  // super side sector before them where the kind has one; the block the entry names.
  Block SideSectors(const std::vector<Block>& data, uint8_t record_length, bool super) {
    const size_t count = (data.size() + kSideSectorBlocks - 1) / kSideSectorBlocks;
    std::optional<Block> super_side;
    if (super) super_side = Take();
    std::vector<Block> sides;
    for (size_t n = 0; n < count; ++n) sides.push_back(Take());
    for (size_t n = 0; n < count; ++n) {
      SectorBuffer side{};
      std::span<const Block> listed = std::span<const Block>(data).subspan(n * kSideSectorBlocks);
      listed = listed.first(std::min<size_t>(listed.size(), kSideSectorBlocks));
      if (n + 1 < count) {
        Link(side, sides[n + 1]);
      } else {
        side[kLinkTrack] = 0;
        side[kLinkSector] = static_cast<uint8_t>(kSideDataList + 2 * listed.size() - 1);
      }
      const size_t group = n / kSideSectorsPerGroup;
      side[kSideSectorNumber] = static_cast<uint8_t>(n % kSideSectorsPerGroup);
      side[kSideRecordLength] = record_length;
      for (size_t k = group * kSideSectorsPerGroup; k < count && k < (group + 1) * kSideSectorsPerGroup;
           ++k) {
        const size_t at = kSideSectorList + 2 * (k - group * kSideSectorsPerGroup);
        side[at] = sides[k].track;
        side[at + 1] = sides[k].sector;
      }
      for (size_t k = 0; k < listed.size(); ++k) {
        side[kSideDataList + 2 * k] = listed[k].track;
        side[kSideDataList + 2 * k + 1] = listed[k].sector;
      }
      written_.emplace_back(sides[n], side);
    }
    if (!super_side) return sides.front();
    SectorBuffer listing{};
    Link(listing, sides.front());
    listing[kSuperSideMark] = kSuperSideMarkByte;
    for (size_t group = 0; group * kSideSectorsPerGroup < count; ++group) {
      listing[kSuperSideGroups + 2 * group] = sides[group * kSideSectorsPerGroup].track;
      listing[kSuperSideGroups + 2 * group + 1] = sides[group * kSideSectorsPerGroup].sector;
    }
    written_.emplace_back(*super_side, listing);
    return *super_side;
  }

 private:
  Block Take() {
    std::optional<Block> block = taker_.Next(placement_, last_);
    if (!block) {
      failed_ = true;
      return Block{};
    }
    taker_.Take(*block);
    last_ = block;
    return *block;
  }

  BlockTaker& taker_;
  const Placement& placement_;
  std::optional<Block> last_;
  std::vector<Block> last_chain_;
  bool failed_ = false;
  std::vector<std::pair<Block, SectorBuffer>> written_;
};

}  // namespace

unsigned MostRelBlocks(const Kind& kind) {
  return kind.super_side_sector ? kGroupBlocks * kMostGroups : kGroupBlocks;
}

uint32_t BlocksOnDisk(const Kind& kind, const C64File& file) {
  const uint32_t blocks = file.Blocks();
  return file.structure == Structure::kRelative && kind.super_side_sector ? blocks + 1 : blocks;
}

BlockSet UnreadableBlocks(const Geometry& geometry, std::span<const uint8_t> errors) {
  BlockSet unreadable(geometry);
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      const Block block{track, sector};
      const size_t number = *geometry.BlockNumber(block);
      if (number < errors.size() && DriveError(errors[number])) unreadable.Add(block);
    }
  }
  return unreadable;
}

BlockSet PassedByBlocks(const MemoryDisk& image, std::span<const uint8_t> errors) {
  BlockSet passed_by = HeldBlocks(image);
  const Geometry& geometry = image.geometry();
  const BlockSet unreadable = UnreadableBlocks(geometry, errors);
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      if (unreadable.Has({track, sector})) passed_by.Add({track, sector});
    }
  }
  return passed_by;
}

Placer::Placer(MemoryDisk& image, std::span<const uint8_t> errors)
    : image_(image),
      unreadable_(UnreadableBlocks(image.geometry(), errors)),
      map_(ReadMap(image)),
      medium_map_(map_),
      taker_(map_, PassedByBlocks(image, errors)) {}

std::optional<Placer::EntryPlace> Placer::FreeSlot(const Directory& directory) {
  for (Block sector : directory.sectors) {
    const uint8_t* bytes = image_.Sector(sector);
    for (uint8_t slot = 0; slot < kSlotsPerSector; ++slot) {
      const SlotPlace place{sector.sector, slot};
      const bool keeps_a_copy = std::find(kept_.begin(), kept_.end(), place) != kept_.end();
      if (bytes[SlotOffset(slot) + kEntryType] == 0 && !keeps_a_copy) return EntryPlace{place, {}};
    }
  }
  const Kind& kind = image_.kind();
  for (uint8_t sector : kind.directory_order.subspan(1)) {
    const Block block{kind.directory_track, sector};
    if (taker_.Usable(block)) return EntryPlace{{sector, 0}, directory.sectors.back()};
  }
  return std::nullopt;
}

std::vector<std::pair<Block, SectorBuffer>> Placer::LayOut(const C64File& file, const Placement& placement,
                                                           DirEntry& entry) {
  Layout layout(taker_, placement);
  Block first;
  switch (file.structure) {
    case Structure::kPlain:
      first = layout.Chain(file.data);
      break;
    case Structure::kRelative: {
      first = layout.Chain(file.data);
      Block side = layout.SideSectors(layout.LastChain(), file.entry[kEntryRecordLength],
                                      image_.kind().super_side_sector);
      entry[kEntrySideTrack] = side.track;
      entry[kEntrySideSector] = side.sector;
      break;
    }
    case Structure::kGeosSequential:
    case Structure::kGeosVlir: {
      Block info = layout.Single();
      SectorBuffer info_block{};
      info_block[kLinkSector] = kNoNext;
      std::copy(file.info.begin(), file.info.end(), info_block.begin() + kBlockData);
      layout.Put(info, info_block);
      entry[kEntrySideTrack] = info.track;
      entry[kEntrySideSector] = info.sector;
      if (file.structure == Structure::kGeosSequential) {
        first = layout.Chain(file.data);
        break;
      }
      first = layout.Single();
      SectorBuffer record_block{};
      record_block[kLinkSector] = kNoNext;
      for (size_t n = 0; n < file.records.size() && n < kVlirPairs; ++n) {
        const VlirRecord& record = file.records[n];
        Block start = record.chain ? layout.Chain(*record.chain) : Block{0, record.absent};
        record_block[kBlockData + 2 * n] = start.track;
        record_block[kBlockData + 2 * n + 1] = start.sector;
      }
      layout.Put(first, record_block);
      break;
    }
  }
  entry[kEntryFirstTrack] = first.track;
  entry[kEntryFirstSector] = first.sector;
  if (layout.Failed()) return {};
  return layout.Written();
}

void Placer::StageDirectory(Block block, const SectorBuffer& bytes) {
  image_.Stage(block, bytes);
  if (std::find(new_sectors_.begin(), new_sectors_.end(), block) == new_sectors_.end())
    AddOnce(entries_, block);
}

Outcome Placer::Place(const C64File& file, const FilePlacing& placing) {
  const Directory directory = ReadDirectory(image_);
  if (directory.chain.end != ChainEnd::kComplete) return Outcome::kBrokenDirectory;
  std::optional<DirSlot> old;
  for (const DirSlot& slot : directory.entries) {
    if (SameName(slot, file.entry)) {
      old = slot;
      break;
    }
  }
  if (old && !placing.replace) return Outcome::kNameExists;
  if (file.structure == Structure::kRelative && file.data.blocks > MostRelBlocks(image_.kind())) {
    return Outcome::kTooLarge;
  }
  if (file.structure == Structure::kRelative && file.entry[kEntryRecordLength] == 0) {
    return Outcome::kNoRecordLength;
  }
  const uint32_t blocks = BlocksOf(file);
  if (blocks > taker_.Left()) return Outcome::kNoSpace;
  std::optional<EntryPlace> place;
  if (old) {
    place = EntryPlace{old->place, {}};
  } else {
    place = FreeSlot(directory);
    if (!place) return Outcome::kDirectoryFull;
  }

  DirEntry entry = file.entry;
  entry[kEntryBlocksLow] = static_cast<uint8_t>(blocks & 0xFF);
  entry[kEntryBlocksHigh] = static_cast<uint8_t>(blocks >> 8);
  const BlockMap map_before = map_;
  const BlockTaker taker_before = taker_;
  // A sector the directory grows by is no file's block, also when a file is placed on
  // the directory track.
  if (place->grown_from) taker_.Take({image_.kind().directory_track, place->slot.sector});
  std::vector<std::pair<Block, SectorBuffer>> unreached = LayOut(file, placing.placement, entry);
  if (unreached.empty()) {
    map_ = map_before;
    taker_ = taker_before;
    return Outcome::kNoPlace;
  }
  std::optional<DirEntry> replaced;
  if (old) {
    for (Block block : cbm::BlocksOf(image_, *old)) replaced_.push_back(block);
    replaced.emplace();
    std::copy_n(old->bytes, kSlotSize, replaced->begin());
  }

  // The file's blocks, reachable from nothing yet, are written at Commit before the
  // map; their order among themselves does not matter.
  for (const auto& [block, bytes] : unreached) {
    image_.Stage(block, bytes);
    unwritten_.push_back(block);
    placing.block_written();
  }
  Enter(entry, *place, replaced);
  return Outcome::kCopied;
}

Outcome Placer::AddEntry(const DirEntry& entry) {
  const Directory directory = ReadDirectory(image_);
  if (directory.chain.end != ChainEnd::kComplete) return Outcome::kBrokenDirectory;
  std::optional<EntryPlace> place = FreeSlot(directory);
  if (!place) return Outcome::kDirectoryFull;
  if (place->grown_from) taker_.Take({image_.kind().directory_track, place->slot.sector});
  Enter(entry, *place);
  return Outcome::kCopied;
}

void Placer::RecordEntered(SlotPlace slot, const std::optional<DirEntry>& replaced) {
  // A slot entered twice in a run held on the medium what it held before the first.
  if (std::any_of(entered_.begin(), entered_.end(),
                  [&](const Entered& entered) { return entered.slot == slot; })) {
    return;
  }
  entered_.push_back({slot, replaced});
}

void Placer::Enter(const DirEntry& entry, const EntryPlace& at, const std::optional<DirEntry>& replaced) {
  RecordEntered(at.slot, replaced);
  const EntryPlace* place = &at;
  // A new directory sector is written with the blocks at Commit; the entry, or the link
  // that brings the new sector in, waits for the map.
  const Block entry_sector{image_.kind().directory_track, place->slot.sector};
  if (place->grown_from) {
    SectorBuffer grown{};
    grown[kLinkSector] = kNoNext;
    image_.Stage(entry_sector, grown);
    new_sectors_.push_back(entry_sector);
    SectorBuffer last = SectorCopy(image_.Sector(*place->grown_from));
    Link(last, entry_sector);
    StageDirectory(*place->grown_from, last);
  }
  SectorBuffer sector = SectorCopy(image_.Sector(entry_sector));
  PutEntry(sector, place->slot.slot, entry);
  StageDirectory(entry_sector, sector);
}

namespace {

bool OnTheExtraTracks(Block block) {
  return block.track >= kFirstExtraTrack && block.track <= kLastExtraTrack;
}

}  // namespace

bool Placer::LeavesTheFullExtraMapUnnamed() const {
  if (!map_.ExtraTracksFull()) return false;
  if (std::any_of(unwritten_.begin(), unwritten_.end(), OnTheExtraTracks)) return true;
  return std::any_of(entered_.begin(), entered_.end(), [&](const Entered& entered) {
    if (!entered.replaced) return false;
    const std::vector<Block> blocks = cbm::BlocksOf(image_, DirSlot{entered.slot, entered.replaced->data()});
    return std::any_of(blocks.begin(), blocks.end(), OnTheExtraTracks);
  });
}

void Placer::KeepReplacedAsScratched() {
  const std::vector<Entered> entered = entered_;
  for (const Entered& one : entered) {
    if (!one.replaced) continue;
    // The blocks as the old entry held them on the medium: the run has written
    // nothing over them.
    const std::vector<Block> blocks = cbm::BlocksOf(image_, DirSlot{one.slot, one.replaced->data()});
    if (std::none_of(blocks.begin(), blocks.end(), OnTheExtraTracks)) continue;
    const std::optional<EntryPlace> place = FreeSlot(ReadDirectory(image_));
    if (!place) continue;
    if (place->grown_from) taker_.Take({image_.kind().directory_track, place->slot.sector});
    DirEntry scratched = *one.replaced;
    scratched[kEntryType] = 0;
    Enter(scratched, *place);
    kept_.push_back(place->slot);
  }
}

void Placer::StageBeforeTheMap(std::span<const Block> sectors) {
  for (Block sector : sectors) {
    SectorBuffer before = SectorCopy(image_.Sector(sector));
    for (const Entered& entered : entered_) {
      if (entered.slot.sector != sector.sector) continue;
      const size_t at = SlotOffset(entered.slot.slot);
      if (entered.replaced) {
        std::copy(entered.replaced->begin() + kEntryType, entered.replaced->end(),
                  before.begin() + static_cast<std::ptrdiff_t>(at + kEntryType));
      } else {
        before[at + kEntryType] = 0;
      }
    }
    image_.Stage(sector, before);
  }
}

void Placer::WriteMapGroup(BlockMap& map) {
  std::vector<Block> sectors;
  for (size_t i = 0; i < map.Sectors().size(); ++i) {
    if (!map.ChangedAt(i)) continue;
    sectors.push_back(map.Sectors()[i]);
    image_.Stage(map.Sectors()[i], map.SectorAt(i));
  }
  image_.WriteStaged(sectors);
  // The map goes on as it was read, not read again from the image with the run's
  // entries staged in it: there a replaced file's blocks would be held by nothing, and a
  // full map of a 40-track disk's tracks 36 to 40 would read as none, so that the blocks
  // given back there went nowhere.
  map.MarkWritten();
  medium_map_ = map;
}

void Placer::Commit() {
  const bool scratched_first = LeavesTheFullExtraMapUnnamed();
  if (scratched_first) KeepReplacedAsScratched();
  // The directory sectors as the run leaves them, to stage again after the map.
  std::vector<std::pair<Block, SectorBuffer>> directory;
  for (const std::vector<Block>* sectors : {&new_sectors_, &entries_}) {
    for (Block block : *sectors) directory.emplace_back(block, SectorCopy(image_.Sector(block)));
  }
  // The directory sectors whose bytes the map comes between: with the entries scratched
  // first, those the scratching changed; else every one.
  std::vector<Block> after_the_map = entries_;
  if (scratched_first) {
    StageBeforeTheMap(new_sectors_);
    StageBeforeTheMap(entries_);
    after_the_map.clear();
    for (const auto& [block, bytes] : directory) {
      if (!std::equal(bytes.begin(), bytes.end(), image_.Sector(block))) after_the_map.push_back(block);
    }
  }
  // The new blocks and directory sectors in image order, so that those next to each
  // other go in one write; then the map, its sectors that hold bits before those that
  // hold only counts; one sync for both.
  std::vector<Block> blocks = std::move(unwritten_);
  blocks.insert(blocks.end(), new_sectors_.begin(), new_sectors_.end());
  unwritten_.clear();
  // Image order is track order, and sector order within a track.
  std::sort(blocks.begin(), blocks.end(),
            [](Block a, Block b) { return a.track != b.track ? a.track < b.track : a.sector < b.sector; });
  image_.WriteStaged(blocks);
  if (scratched_first) {
    // The entries scratched, on the medium before the map: with the directory's own
    // sectors first taken in a map of their own where it grows.
    if (!new_sectors_.empty()) {
      image_.Sync();
      BlockMap grown = medium_map_;
      for (Block sector : new_sectors_) (void)grown.Take(sector);
      WriteMapGroup(grown);
      image_.Sync();
    }
    image_.WriteStaged(entries_);
    image_.Sync();
    blocks.clear();
  }
  const bool map_changed = map_.Changed();
  WriteMapGroup(map_);
  if (map_changed || !blocks.empty()) image_.Sync();
  for (const auto& [block, bytes] : directory) image_.Stage(block, bytes);
  new_sectors_.clear();
  entries_.clear();
  entered_.clear();
  kept_.clear();
  if (!after_the_map.empty()) {
    image_.WriteStaged(after_the_map);
    image_.Sync();
  }
  if (!replaced_.empty()) {
    // The old files' blocks that nothing holds now go back to the map, and to the run.
    const BlockSet still_held = HeldBlocks(image_);
    for (Block block : replaced_) {
      if (still_held.Has(block) || !map_.Give(block)) continue;
      if (!unreadable_.Has(block)) taker_.Release(block);
    }
    replaced_.clear();
    if (map_.Changed()) {
      WriteMapGroup(map_);
      image_.Sync();
    }
  }
}

}  // namespace cbm
