#include "cbmdisk/fs/block_map.h"

#include <algorithm>
#include <bit>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/c64_file.h"
#include "cbmdisk/fs/chain.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/layout/dir_entry.h"

namespace cbm {
namespace {

// D71: the counts of tracks 36 to 70 in 18/0, their bits in 53/0.
constexpr unsigned kSecondSideCounts = 0xDD;
constexpr uint8_t kSecondSideFirst = 36;
// D81: a count and five map bytes a track from $10 of 40/1 (tracks 1-40) and 40/2; a
// sub-directory's maps are the two sectors after its header in the same form.
constexpr unsigned kThreeAndHalfEntries = 0x10;
constexpr unsigned kThreeAndHalfEntrySize = 6;
constexpr uint8_t kTracksPerThreeAndHalfMap = 40;
// D80, D82: a count and four map bytes a track from $06 of each map sector.
constexpr unsigned kTrackRunEntries = 0x06;
constexpr unsigned kTrackRunEntrySize = 5;

// The twenty bytes of a map of tracks 36 to 40 all zero: what a BAM holds there when
// nothing wrote a map, and a map with every block in use.
bool ExtraMapBlank(const uint8_t* map) {
  return std::all_of(map, map + kExtraMapBytes, [](uint8_t b) { return b == 0; });
}

}  // namespace

std::optional<unsigned> ExtraMapOffset(const uint8_t* bam) {
  for (unsigned offset : kExtraMapOffsets) {
    // Twenty zero bytes are what a BAM holds there when nothing wrote a map (ExtraMapBlank).
    bool well_formed =
        std::any_of(bam + offset, bam + offset + kExtraMapBytes, [](uint8_t b) { return b != 0; });
    for (uint8_t track = kFirstExtraTrack; track <= kLastExtraTrack && well_formed; ++track) {
      const uint8_t* entry = bam + offset + size_t{4} * (track - kFirstExtraTrack);
      uint32_t bits = entry[1] | (entry[2] << 8) | (uint32_t{entry[3]} << 16);
      well_formed = (bits >> (kD64FortyTracks.MaxSector(track) + 1)) == 0 &&
                    static_cast<unsigned>(std::popcount(bits)) == entry[0];
    }
    if (well_formed) return offset;
  }
  return std::nullopt;
}

BlockMap::BlockMap(const Kind& kind, std::vector<SectorBuffer> sectors, std::vector<bool> present,
                   bool full_extra_map)
    : kind_(&kind),
      blocks_(MapSectors(kind)),
      sectors_(std::move(sectors)),
      changed_(blocks_.size(), false),
      present_(std::move(present)) {
  sectors_.resize(blocks_.size(), SectorBuffer{});
  present_.resize(blocks_.size(), true);
  if (kind.map == MapLayout::kD64ExtraMap) {
    extra_offset_ = ExtraMapOffset(sectors_[0].data());
    if (!extra_offset_ && full_extra_map) extra_offset_ = kExtraMapOffsets[0];
  }
  located_.resize(kind.geometry->Tracks() + 1u);
  for (uint8_t track = 1; track <= kind.geometry->Tracks(); ++track) {
    std::optional<TrackEntry> entry = LaidOut(track);
    if (!entry) continue;
    const size_t count_index = *IndexOf(entry->count_sector);
    const size_t bits_index = *IndexOf(entry->bits_sector);
    if (present_[count_index] && present_[bits_index])
      located_[track] = Located{*entry, count_index, bits_index};
  }
}

std::optional<TrackEntry> BlockMap::EntryOf(uint8_t track) const {
  const Located* located = LocatedOf(track);
  if (located == nullptr) return std::nullopt;
  return located->entry;
}

std::optional<TrackEntry> BlockMap::LaidOut(uint8_t track) const {
  if (track < 1 || track > kind_->geometry->Tracks() || !kind_->InArea(track)) return std::nullopt;
  switch (kind_->map) {
    case MapLayout::kD64:
    case MapLayout::kD64ExtraMap:
      if (track <= kBamTracks)
        return TrackEntry{kind_->header, BamFreeCount(track), kind_->header, 4u * track + 1};
      if (!extra_offset_ || track > kLastExtraTrack) return std::nullopt;
      {
        unsigned at = *extra_offset_ + 4u * (track - kFirstExtraTrack);
        return TrackEntry{kind_->header, at, kind_->header, at + 1};
      }
    case MapLayout::kDoubleSided:
      if (track <= kBamTracks)
        return TrackEntry{kind_->header, BamFreeCount(track), kind_->header, 4u * track + 1};
      return TrackEntry{kind_->header, kSecondSideCounts + (track - kSecondSideFirst), kSecondSideMap,
                        3u * (track - kSecondSideFirst)};
    case MapLayout::kThreeAndHalf: {
      const unsigned half = (track - 1u) / kTracksPerThreeAndHalfMap;
      unsigned at =
          kThreeAndHalfEntries + kThreeAndHalfEntrySize * ((track - 1u) % kTracksPerThreeAndHalfMap);
      const Block map{kind_->header.track, kThreeAndHalfMapSectors[half]};
      return TrackEntry{map, at, map, at + 1};
    }
    case MapLayout::kTrackRuns:
      for (const MapRun& run : kind_->map_runs) {
        if (track < run.first || track > run.last) continue;
        unsigned at = kTrackRunEntries + kTrackRunEntrySize * (track - run.first);
        return TrackEntry{run.sector, at, run.sector, at + 1};
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<size_t> BlockMap::IndexOf(Block block) const {
  auto at = std::find(blocks_.begin(), blocks_.end(), block);
  if (at == blocks_.end()) return std::nullopt;
  return static_cast<size_t>(at - blocks_.begin());
}

uint8_t& BlockMap::CountByte(const Located& at) {
  return sectors_[at.count_index][at.entry.count_offset];
}
uint8_t& BlockMap::BitsByte(const Located& at, uint8_t sector) {
  return sectors_[at.bits_index][at.entry.bits_offset + sector / 8u];
}
uint8_t BlockMap::CountByte(const Located& at) const {
  return sectors_[at.count_index][at.entry.count_offset];
}
uint8_t BlockMap::BitsByte(const Located& at, uint8_t sector) const {
  return sectors_[at.bits_index][at.entry.bits_offset + sector / 8u];
}

bool BlockMap::IsFree(Block block) const {
  if (!kind_->geometry->Exists(block)) return false;
  const Located* at = LocatedOf(block.track);
  return at != nullptr && (BitsByte(*at, block.sector) & BamBit(block.sector)) != 0;
}

unsigned BlockMap::Count(uint8_t track) const {
  const Located* at = LocatedOf(track);
  return at != nullptr ? CountByte(*at) : 0;
}

unsigned BlockMap::FreeBits(uint8_t track) const {
  unsigned bits = 0;
  if (!Mapped(track)) return 0;
  for (uint8_t sector = 0; sector <= kind_->geometry->MaxSector(track); ++sector) {
    bits += IsFree({track, sector}) ? 1 : 0;
  }
  return bits;
}

unsigned BlockMap::FreeBlocks() const {
  unsigned sum = 0;
  for (uint8_t track = 1; track <= kind_->geometry->Tracks(); ++track) {
    if (!kind_->SystemTrack(track)) sum += Count(track);
  }
  return sum;
}

bool BlockMap::Take(Block block) {
  if (!IsFree(block)) return false;
  const Located& at = *LocatedOf(block.track);
  uint8_t& bits = BitsByte(at, block.sector);
  bits = static_cast<uint8_t>(bits & ~BamBit(block.sector));
  changed_[at.bits_index] = true;
  // A count already at 0 disagrees with its map; it stays 0 rather than wrapping to
  // 255, which would promise space the track does not have.
  uint8_t& count = CountByte(at);
  if (count > 0) {
    --count;
    changed_[at.count_index] = true;
  }
  return true;
}

bool BlockMap::Give(Block block) {
  const Located* at = LocatedOf(block.track);
  if (at == nullptr || !kind_->geometry->Exists(block) || IsFree(block)) return false;
  BitsByte(*at, block.sector) |= BamBit(block.sector);
  changed_[at->bits_index] = true;
  uint8_t& count = CountByte(*at);
  if (count < 0xFF) {
    ++count;
    changed_[at->count_index] = true;
  }
  return true;
}

void BlockMap::SetCount(uint8_t track, unsigned count) {
  const Located* at = LocatedOf(track);
  if (at == nullptr || CountByte(*at) == count) return;
  CountByte(*at) = static_cast<uint8_t>(count);
  changed_[at->count_index] = true;
}

bool BlockMap::ExtraTracksFull() const {
  if (kind_->map != MapLayout::kD64ExtraMap || !extra_offset_ || !present_[0]) return false;
  return ExtraMapBlank(sectors_[0].data() + *extra_offset_);
}

bool BlockMap::Changed() const {
  return std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

namespace {

// A scratched entry (type byte 0) keeps the rest of its bytes, its first block and its
// block count, as the drive leaves them: the type it had is read back from them, so
// its chains can be walked as the file's were (a GEOS file's by its GEOS bytes, a REL
// file's side sectors by their link in bytes 21 and 22).
DirEntry AsItWas(const uint8_t* scratched) {
  DirEntry entry;
  std::copy_n(scratched, kSlotSize, entry.begin());
  entry[kEntryType] = kClosedBit | kTypePrg;
  if (!IsGeosEntry(entry) && entry[kEntrySideTrack] != 0) entry[kEntryType] = kClosedBit | kTypeRel;
  return entry;
}

// The blocks a scratched entry's chains still hold as the file it was: walked to their
// ends, as many as its count says (one block either way), none that something else
// holds. None when they are not that file any more.
std::vector<Block> StillItsBlocks(const MemoryDisk& image, const Holdings& holdings, SlotPlace place,
                                  const uint8_t* scratched) {
  const DirEntry entry = AsItWas(scratched);
  const DirSlot was{place, entry.data()};
  std::vector<Block> blocks;
  BlockSet its_own(image.geometry());
  for (const HeldChain& chain : ChainsOf(image, was)) {
    bool whole = true;
    const ChainResult walk = WalkChain(image, chain.start, [&](Block block, const uint8_t*) {
      whole = !holdings.Held(block) && !its_own.Has(block);
      if (whole) {
        blocks.push_back(block);
        its_own.Add(block);
      }
      return whole;
    });
    if (!whole || walk.end != ChainEnd::kComplete) return {};
  }
  const size_t counted = was.Blocks();
  if (blocks.size() + 1 < counted || blocks.size() > counted + 1) return {};
  return blocks;
}

}  // namespace

// The directory's files hold every block of tracks 36 to 40 where the map there filled
// up, rather than never was. So do the chains of a scratched entry that are still the
// file it was (StillItsBlocks). A writer scratches an entry before it gives its blocks
// back, and a kill between the two writes leaves the map full and the blocks held by
// that entry alone; a map that was never there has no file's chain on those tracks to
// be scratched. (Two scratched entries may both name a chain: a file scratched twice
// over, or its blocks reused by one scratched since.)
bool ExtraTracksHeld(const MemoryDisk& image) {
  const Geometry& geometry = image.geometry();
  const Holdings holdings(image);
  BlockSet held(geometry);
  for (uint8_t track = kFirstExtraTrack; track <= kLastExtraTrack; ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      const size_t holder = holdings.HolderOf({track, sector});
      if (holder != Holdings::kNobody && !Holdings::IsTheDisks(holder)) held.Add({track, sector});
    }
  }
  for (Block directory_sector : holdings.directory().sectors) {
    for (uint8_t slot = 0; slot < kSlotsPerSector; ++slot) {
      const uint8_t* scratched = image.Sector(directory_sector) + SlotOffset(slot);
      if (scratched[kEntryType] != 0 || scratched[kEntryFirstTrack] == 0) continue;
      const SlotPlace place{directory_sector.sector, slot};
      for (Block block : StillItsBlocks(image, holdings, place, scratched)) held.Add(block);
    }
  }
  for (uint8_t track = kFirstExtraTrack; track <= kLastExtraTrack; ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      if (!held.Has({track, sector})) return false;
    }
  }
  return true;
}

BlockMap ReadMap(const MemoryDisk& image) {
  const Kind& kind = image.kind();
  std::vector<SectorBuffer> sectors;
  std::vector<bool> present;
  for (Block block : MapSectors(kind)) {
    SectorBuffer buffer{};
    const uint8_t* bytes = image.Sector(block);
    if (bytes != nullptr) std::copy_n(bytes, kSectorSize, buffer.begin());
    sectors.push_back(buffer);
    present.push_back(bytes != nullptr);
  }
  bool full_extra_map = false;
  if (kind.map == MapLayout::kD64ExtraMap && present[0] && !ExtraMapOffset(sectors[0].data())) {
    full_extra_map = ExtraMapBlank(sectors[0].data() + kExtraMapOffsets[0]) && ExtraTracksHeld(image);
  }
  return {kind, std::move(sectors), std::move(present), full_extra_map};
}

BlockMap ReadMap(Disk& disk, const host::Site* held) {
  const Kind& kind = disk.kind();
  std::vector<SectorBuffer> sectors;
  for (Block block : MapSectors(kind)) {
    SectorBuffer buffer;
    if (held != nullptr) {
      disk.ReadHeld(block, buffer, *held);
    } else {
      disk.ReadSector(block, buffer);
    }
    sectors.push_back(buffer);
  }
  return {kind, std::move(sectors)};
}

void WriteMap(Disk& disk, const BlockMap& map) {
  for (size_t i = 0; i < map.Sectors().size(); ++i) {
    if (map.ChangedAt(i)) disk.WriteSector(map.Sectors()[i], map.SectorAt(i));
  }
}

}  // namespace cbm
