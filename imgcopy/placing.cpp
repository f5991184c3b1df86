#include "imgcopy/placing.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/rel_file.h"

namespace imgcopy {
namespace {

using cbm::Block;
using cbm::kDataPerBlock;
using cbm::SectorBuffer;
using containers::C64File;
using containers::ChainData;
using containers::Structure;

// A relative file's side sector: the link, its number, the record length, the six
// side sectors' places, then the data blocks it lists.
constexpr unsigned kSideSectors = 4;
constexpr unsigned kSideDataBlocks = 16;

// A block with no next block that is not a file's last: an info or record block.
constexpr uint8_t kNoNext = 0xFF;

SectorBuffer CopyOf(const uint8_t* sector) {
  SectorBuffer buffer;
  std::copy_n(sector, cbm::kSectorSize, buffer.begin());
  return buffer;
}

void Link(SectorBuffer& block, Block next) {
  block[cbm::kLinkTrack] = next.track;
  block[cbm::kLinkSector] = next.sector;
}

// The blocks a file may take, in IMGPUT's order for the kind (from the last mapped
// track down, passing by the tracks the disk keeps, each from its highest sector down):
// free in the map and held by nothing.
std::vector<Block> FreeBlocks(const cbm::BlockMap& map, const cbm::BlockSet& held) {
  const cbm::Kind& kind = map.kind();
  const cbm::Geometry& geometry = *kind.geometry;
  std::vector<Block> free;
  for (int t = geometry.Tracks(); t >= 1; --t) {
    auto track = static_cast<uint8_t>(t);
    if (kind.SystemTrack(track) || !map.Mapped(track)) continue;
    for (int s = geometry.MaxSector(track); s >= 0; --s) {
      const Block block{track, static_cast<uint8_t>(s)};
      if (map.IsFree(block) && !held.Has(block)) free.push_back(block);
    }
  }
  return free;
}

// Where the entry goes: a free slot of a directory sector, or slot 0 of a sector the
// directory grows by, linked from its last sector.
struct EntryPlace {
  // cppcheck-suppress unusedStructMember ; read as place->slot, which it does not follow
  cbm::SlotPlace slot;
  std::optional<Block> grown_from;  // the last directory sector, when the directory grows
};

std::optional<EntryPlace> FreeSlot(const cbm::MemoryDisk& image, const cbm::Directory& directory,
                                   const cbm::BlockMap& map, const cbm::BlockSet& held) {
  for (Block sector : directory.sectors) {
    const uint8_t* bytes = image.Sector(sector);
    for (uint8_t slot = 0; slot < cbm::kSlotsPerSector; ++slot) {
      if (bytes[size_t{slot} * cbm::kSlotSize + cbm::kEntryType] == 0)
        return EntryPlace{{sector.sector, slot}, {}};
    }
  }
  const cbm::Kind& kind = image.kind();
  for (uint8_t sector : kind.directory_order.subspan(1)) {
    const Block block{kind.directory_track, sector};
    if (map.IsFree(block) && !held.Has(block)) {
      return EntryPlace{{sector, 0}, directory.sectors.back()};
    }
  }
  return std::nullopt;
}

// The blocks of a file, built before any is written.
class Layout {
 public:
  explicit Layout(std::vector<Block> blocks) : free_(std::move(blocks)) {}

  // A chain of the data over the next free blocks; its first block.
  Block Chain(const ChainData& chain) {
    Block first = free_[next_];
    for (uint32_t n = 0; n < chain.blocks; ++n) {
      Block here = Take();
      SectorBuffer block{};
      size_t from = size_t{n} * kDataPerBlock;
      size_t size =
          chain.bytes.size() > from ? std::min<size_t>(kDataPerBlock, chain.bytes.size() - from) : 0;
      std::copy_n(chain.bytes.begin() + static_cast<std::ptrdiff_t>(from), size,
                  block.begin() + cbm::kBlockData);
      if (n + 1 < chain.blocks) {
        Link(block, free_[next_]);
      } else {
        block[cbm::kLinkTrack] = 0;
        block[cbm::kLinkSector] = static_cast<uint8_t>(size + 1);  // the position of the last data byte
      }
      written_.emplace_back(here, block);
    }
    return first;
  }

  // A block of its own with no next block (an info or record block); where it goes.
  Block Single() { return Take(); }
  void Put(Block block, const SectorBuffer& bytes) { written_.emplace_back(block, bytes); }

  // The side sectors of a relative file whose data blocks are the given ones.
  Block SideSectors(std::span<const Block> data, uint8_t record_length) {
    const size_t count = (data.size() + containers::kSideSectorBlocks - 1) / containers::kSideSectorBlocks;
    std::vector<Block> sides;
    for (size_t n = 0; n < count; ++n) sides.push_back(Take());
    for (size_t n = 0; n < count; ++n) {
      SectorBuffer side{};
      std::span<const Block> listed = data.subspan(n * containers::kSideSectorBlocks);
      listed = listed.first(std::min<size_t>(listed.size(), containers::kSideSectorBlocks));
      if (n + 1 < count) {
        Link(side, sides[n + 1]);
      } else {
        side[cbm::kLinkTrack] = 0;
        side[cbm::kLinkSector] = static_cast<uint8_t>(kSideDataBlocks + 2 * listed.size() - 1);
      }
      side[cbm::kSideSectorNumber] = static_cast<uint8_t>(n);
      side[cbm::kSideRecordLength] = record_length;
      for (size_t k = 0; k < count; ++k) {
        side[kSideSectors + 2 * k] = sides[k].track;
        side[kSideSectors + 2 * k + 1] = sides[k].sector;
      }
      for (size_t k = 0; k < listed.size(); ++k) {
        side[kSideDataBlocks + 2 * k] = listed[k].track;
        side[kSideDataBlocks + 2 * k + 1] = listed[k].sector;
      }
      written_.emplace_back(sides[n], side);
    }
    return sides.front();
  }

  // The data blocks taken since a mark, in chain order.
  std::vector<Block> TakenSince(size_t mark) const {
    return {free_.begin() + static_cast<std::ptrdiff_t>(mark),
            free_.begin() + static_cast<std::ptrdiff_t>(next_)};
  }
  size_t Mark() const { return next_; }
  const std::vector<std::pair<Block, SectorBuffer>>& Written() const { return written_; }

 private:
  Block Take() { return free_[next_++]; }

  std::vector<Block> free_;
  size_t next_ = 0;
  std::vector<std::pair<Block, SectorBuffer>> written_;
};

// Lays the file's blocks out and sets the entry's block addresses.
void LayOut(const C64File& file, Layout& layout, cbm::DirEntry& entry) {
  Block first;
  switch (file.structure) {
    case Structure::kPlain:
      first = layout.Chain(file.data);
      break;
    case Structure::kRelative: {
      size_t mark = layout.Mark();
      first = layout.Chain(file.data);
      Block side = layout.SideSectors(layout.TakenSince(mark), file.entry[containers::kEntryRecordLength]);
      entry[cbm::kEntrySideTrack] = side.track;
      entry[cbm::kEntrySideSector] = side.sector;
      break;
    }
    case Structure::kGeosSequential:
    case Structure::kGeosVlir: {
      Block info = layout.Single();
      SectorBuffer info_block{};
      info_block[cbm::kLinkSector] = kNoNext;
      std::copy(file.info.begin(), file.info.end(), info_block.begin() + cbm::kBlockData);
      layout.Put(info, info_block);
      entry[cbm::kEntrySideTrack] = info.track;
      entry[cbm::kEntrySideSector] = info.sector;
      if (file.structure == Structure::kGeosSequential) {
        first = layout.Chain(file.data);
        break;
      }
      first = layout.Single();
      SectorBuffer record_block{};
      record_block[cbm::kLinkSector] = kNoNext;
      for (size_t n = 0; n < file.records.size() && n < containers::kVlirPairs; ++n) {
        const containers::VlirRecord& record = file.records[n];
        Block start = record.chain ? layout.Chain(*record.chain) : Block{0, record.absent};
        record_block[cbm::kBlockData + 2 * n] = start.track;
        record_block[cbm::kBlockData + 2 * n + 1] = start.sector;
      }
      layout.Put(first, record_block);
      break;
    }
  }
  entry[cbm::kEntryFirstTrack] = first.track;
  entry[cbm::kEntryFirstSector] = first.sector;
}

bool SameName(const cbm::DirSlot& slot, const cbm::DirEntry& entry) {
  return std::equal(slot.bytes + cbm::kEntryName, slot.bytes + cbm::kEntryName + cbm::kEntryNameLength,
                    entry.begin() + cbm::kEntryName);
}

void WriteEntry(cbm::MemoryDisk& image, cbm::SlotPlace place, const cbm::DirEntry& entry) {
  const Block sector{image.kind().directory_track, place.sector};
  SectorBuffer buffer = CopyOf(image.Sector(sector));
  std::copy(entry.begin() + cbm::kEntryType, entry.end(),
            buffer.begin() + size_t{place.slot} * cbm::kSlotSize + cbm::kEntryType);
  image.WriteSector(sector, buffer);
}

}  // namespace

Outcome PlaceFile(cbm::MemoryDisk& image, const C64File& file, const Placing& placing) {
  const cbm::Directory directory = cbm::ReadDirectory(image);
  if (directory.chain.end != cbm::ChainEnd::kComplete) return Outcome::kBrokenDirectory;
  std::optional<cbm::DirSlot> old;
  for (const cbm::DirSlot& slot : directory.entries) {
    if (SameName(slot, file.entry)) {
      old = slot;
      break;
    }
  }
  if (old && !placing.replace) return Outcome::kNameExists;
  if (file.structure == Structure::kRelative &&
      file.data.blocks > containers::kSideSectorBlocks * containers::kMostSideSectors) {
    return Outcome::kTooLarge;
  }
  const cbm::BlockSet held = cbm::HeldBlocks(image);
  cbm::BlockMap map = cbm::ReadMap(image);
  std::vector<Block> free = FreeBlocks(map, held);
  const uint32_t blocks = file.Blocks();
  if (blocks > free.size()) return Outcome::kNoSpace;
  std::optional<EntryPlace> place;
  if (old) {
    place = EntryPlace{old->place, {}};
  } else {
    place = FreeSlot(image, directory, map, held);
    if (!place) return Outcome::kDirectoryFull;
  }

  cbm::DirEntry entry = file.entry;
  entry[cbm::kEntryBlocksLow] = static_cast<uint8_t>(blocks & 0xFF);
  entry[cbm::kEntryBlocksHigh] = static_cast<uint8_t>(blocks >> 8);
  Layout layout(std::move(free));
  LayOut(file, layout, entry);
  const std::vector<Block> old_blocks = old ? cbm::BlocksOf(image, *old) : std::vector<Block>{};

  // The file's blocks (and a new directory sector), reachable from nothing yet: their
  // order among themselves does not matter, only that all are there before the map.
  std::vector<std::pair<Block, SectorBuffer>> unreached = layout.Written();
  for (const auto& [block, bytes] : unreached) (void)map.Take(block);
  const Block entry_sector{image.kind().directory_track, place->slot.sector};
  if (place->grown_from) {
    SectorBuffer grown{};
    grown[cbm::kLinkSector] = kNoNext;
    std::copy(entry.begin() + cbm::kEntryType, entry.end(), grown.begin() + cbm::kEntryType);
    unreached.emplace_back(entry_sector, grown);
    (void)map.Take(entry_sector);
  }
  const size_t file_blocks = layout.Written().size();
  image.WriteGroup(unreached, [&](size_t n) {
    if (n < file_blocks) placing.block_written();
  });
  cbm::WriteMap(image, map);
  if (place->grown_from) {
    SectorBuffer last = CopyOf(image.Sector(*place->grown_from));
    Link(last, entry_sector);
    image.WriteSector(*place->grown_from, last);
  } else {
    WriteEntry(image, place->slot, entry);
  }
  if (old) {
    // The old file's blocks that nothing holds now go back to the map.
    const cbm::BlockSet still_held = cbm::HeldBlocks(image);
    cbm::BlockMap after = cbm::ReadMap(image);
    for (Block block : old_blocks) {
      if (!still_held.Has(block)) (void)after.Give(block);
    }
    cbm::WriteMap(image, after);
  }
  return Outcome::kCopied;
}

}  // namespace imgcopy
