#pragma once
// The block availability map of an image, over every map sector its kind has. For
// every mapped track it holds a free count and a free map in which bit (s mod 8) of
// byte s div 8 is set while sector s is free:
//   D64  18/0: track t's count at 4t, its three map bytes at 4t + 1 (tracks 1-35);
//        40 and 42 tracks: tracks 36-40 in the same form at $C0 or $AC, where one of
//        them is well formed (each count its map's set bits, no bit above sector 16,
//        not all zero); tracks 41 and 42 have no map.
//   D71  tracks 1-35 as a D64; tracks 36-70: the count at $DD + (t - 36) of 18/0, the
//        three map bytes at 3 (t - 36) of 53/0.
//   D81  40/1 tracks 1-40, 40/2 tracks 41-80: the count at $10 + 6 (t - first) and
//        five map bytes after it. A sub-directory's maps lie in the same form in the
//        two sectors after its header, and map only the sub-directory's own tracks.
//   D80  38/0 tracks 1-50, 38/3 tracks 51-77 (a D82: 51-100, then 38/6 101-150 and
//        38/9 151-154): the count at 6 + 5 (t - first) and four map bytes after it.
// A BlockMap is a copy of the map sectors: it is read from an image, changed in
// memory, and the sectors it changed are written back, each in one write, the
// sectors that hold map bits before those that hold only counts (so a block is taken
// in its bits before any count promises otherwise).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cbmdisk/access/disk.h"
#include "cbmdisk/layout/bam_layout.h"
#include "cbmdisk/layout/block.h"
#include "cbmdisk/layout/kind.h"

namespace cbm {

class MemoryDisk;

// Where one track's entry lies in the map sectors.
struct TrackEntry {
  Block count_sector;
  unsigned count_offset = 0;
  Block bits_sector;
  unsigned bits_offset = 0;
};

// The map of tracks 36 to 40 in a D64's 18/0: the offset of the first one that is well
// formed, or none.
[[nodiscard]] std::optional<unsigned> ExtraMapOffset(const uint8_t* bam);

class BlockMap {
 public:
  // The map over copies of its sectors, given in MapSectors order. A sector marked
  // absent (past the end of a short image) maps none of its tracks. With
  // full_extra_map, a 40-track disk's 20 zero bytes at $C0 are its map of tracks 36 to
  // 40 with every block in use, not the absence of one.
  BlockMap(const Kind& kind, std::vector<SectorBuffer> sectors, std::vector<bool> present = {},
           bool full_extra_map = false);

  const Kind& kind() const { return *kind_; }
  // The entry of a track, or none for a track without a map.
  std::optional<TrackEntry> EntryOf(uint8_t track) const;
  bool Mapped(uint8_t track) const { return LocatedOf(track) != nullptr; }

  bool IsFree(Block block) const;
  unsigned Count(uint8_t track) const;
  // The set bits of a track's map, over its existing sectors.
  unsigned FreeBits(uint8_t track) const;
  // The free blocks the counts give, on every mapped track the disk does not keep
  // for itself (the map is not consulted).
  unsigned FreeBlocks() const;

  // Clears a block's bit and lowers its track's count (a count already 0 stays 0):
  // true. False when the block was in use, or has no map.
  bool Take(Block block);
  // Sets a block's bit and raises its track's count (up to 255): true. False when the
  // block was free, or has no map.
  bool Give(Block block);
  void SetCount(uint8_t track, unsigned count);

  // The sectors as they stand, and which of them changed.
  std::span<const Block> Sectors() const { return blocks_; }
  const SectorBuffer& SectorAt(size_t i) const { return sectors_[i]; }
  SectorBuffer& SectorAt(size_t i) { return sectors_[i]; }
  bool ChangedAt(size_t i) const { return changed_[i]; }
  bool Changed() const;
  // After the changed sectors were written: none changed. The map keeps what it was
  // read as (a full map of a 40-track disk's tracks 36 to 40 stays one).
  void MarkWritten() { changed_.assign(changed_.size(), false); }
  // True on a 40-track disk whose tracks 36 to 40 have a map with every block in use:
  // twenty zero bytes, which are that map only while files hold every block there.
  bool ExtraTracksFull() const;
  // The index of a map sector, or none.
  std::optional<size_t> IndexOf(Block block) const;

 private:
  // A mapped track's entry with the indices of its sectors, worked out once: the
  // placing code asks for them at every block it looks at.
  struct Located {
    TrackEntry entry;
    size_t count_index = 0;
    size_t bits_index = 0;
  };
  const Located* LocatedOf(uint8_t track) const {
    return track < located_.size() && located_[track] ? &*located_[track] : nullptr;
  }
  std::optional<TrackEntry> LaidOut(uint8_t track) const;
  uint8_t& CountByte(const Located& at);
  uint8_t& BitsByte(const Located& at, uint8_t sector);
  uint8_t CountByte(const Located& at) const;
  uint8_t BitsByte(const Located& at, uint8_t sector) const;

  const Kind* kind_;
  std::vector<Block> blocks_;
  std::vector<SectorBuffer> sectors_;
  std::vector<bool> changed_;
  std::vector<bool> present_;
  std::optional<unsigned> extra_offset_;
  std::vector<std::optional<Located>> located_;  // by track; none for a track without a map
};

// The map of an image held in memory (a map sector past the end of a short image maps
// nothing). On a 40-track disk, twenty zero bytes at $C0 (and no map at $AC) are a
// full map of tracks 36 to 40 where the directory's files hold every block there, and
// no map otherwise: a map that filled up keeps its tracks, so they come back when the
// files are scratched. A scratched entry whose chains are still whole and its own holds
// its blocks for this as a file does: a writer scratches an entry before it gives the
// blocks back (and the placing library writes entries scratched before the map takes
// their blocks), so a kill in between leaves the map full and its blocks held by that
// entry alone, where they would otherwise be lost with the map.
BlockMap ReadMap(const MemoryDisk& image);
// True when the entries of an image (its files, and scratched entries as above) hold
// every block of tracks 36 to 40: where twenty zero bytes there are a full map.
bool ExtraTracksHeld(const MemoryDisk& image);
// The map of an image read sector by sector, each sector its own transfer; with held
// the reads go through the open that the caller holds.
BlockMap ReadMap(Disk& disk, const host::Site* held = nullptr);
// Writes the changed sectors back, each in one write; nothing when nothing changed.
void WriteMap(Disk& disk, const BlockMap& map);

}  // namespace cbm
