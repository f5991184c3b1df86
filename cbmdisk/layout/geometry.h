#pragma once
// Geometry of a disk image as a value: tracks in zones of equal sector counts, every
// sector numbered as a block in track order. The disks the image kinds hold (see
// kind.h) are constants; nothing needs building before use. Where a disk keeps its
// header, maps and directory is its Kind's, never a geometry's.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "cbmdisk/layout/block.h"

namespace cbm {

// A sector by track and sector number.
struct Block {
  uint8_t track = 0;
  uint8_t sector = 0;
  friend constexpr bool operator==(const Block&, const Block&) = default;
};

// A block as the tools name it in their lines: track and sector, "18/1".
inline std::string BlockText(Block block) {
  return std::to_string(block.track) + "/" + std::to_string(block.sector);
}

struct Zone {
  uint8_t first_track;
  uint8_t last_track;
  uint8_t max_sector;
};

inline constexpr uint8_t kMaxSectorsPerTrack = 21;  // on a 5.25" disk; a 3.5" track has 40

class Geometry {
 public:
  static constexpr size_t kMostZones = 8;

  template <size_t N>
  constexpr Geometry(uint8_t tracks, const Zone (&zones)[N]) : tracks_(tracks), zone_count_(N) {
    static_assert(N <= kMostZones);
    for (size_t i = 0; i < N; ++i) zones_[i] = zones[i];
  }

  constexpr uint8_t Tracks() const { return tracks_; }

  // The highest sector number of a track (1 to Tracks()) by its zone.
  constexpr uint8_t MaxSector(uint8_t track) const { return ZoneOf(track).max_sector; }
  constexpr bool Exists(Block block) const {
    return block.track >= 1 && block.track <= tracks_ && block.sector <= MaxSector(block.track);
  }

  // The block number of an existing sector: its position in the image in sectors.
  constexpr std::optional<uint16_t> BlockNumber(Block block) const {
    if (!Exists(block)) return std::nullopt;
    unsigned number = 0;
    for (size_t i = 0; i < zone_count_; ++i) {
      const Zone& zone = zones_[i];
      if (block.track <= zone.last_track) {
        return static_cast<uint16_t>(number + (block.track - zone.first_track) * (zone.max_sector + 1u) +
                                     block.sector);
      }
      number += (zone.last_track - zone.first_track + 1u) * (zone.max_sector + 1u);
    }
    return std::nullopt;
  }
  // The byte offset of an existing sector.
  constexpr std::optional<uint32_t> SectorOffset(Block block) const {
    std::optional<uint16_t> number = BlockNumber(block);
    if (!number) return std::nullopt;
    return uint32_t{*number} * kSectorSize;
  }

  constexpr uint16_t Blocks() const {
    return static_cast<uint16_t>(*BlockNumber({tracks_, MaxSector(tracks_)}) + 1u);
  }
  constexpr uint32_t ImageSize() const { return uint32_t{Blocks()} * kSectorSize; }

 private:
  constexpr const Zone& ZoneOf(uint8_t track) const {
    for (size_t i = 0; i < zone_count_; ++i) {
      if (track <= zones_[i].last_track) return zones_[i];
    }
    return zones_[zone_count_ - 1];
  }

  uint8_t tracks_;
  size_t zone_count_;
  std::array<Zone, kMostZones> zones_{};
};

inline constexpr Geometry kD64{35, {{1, 17, 20}, {18, 24, 18}, {25, 30, 17}, {31, 35, 16}}};
inline constexpr Geometry kD64FortyTracks{40, {{1, 17, 20}, {18, 24, 18}, {25, 30, 17}, {31, 40, 16}}};
inline constexpr Geometry kD64FortyTwoTracks{42, {{1, 17, 20}, {18, 24, 18}, {25, 30, 17}, {31, 42, 16}}};
// Both sides of a double-sided 5.25" disk: tracks 36 to 70 are the zones of 1 to 35 again.
inline constexpr Geometry kD71{70,
                               {{1, 17, 20},
                                {18, 24, 18},
                                {25, 30, 17},
                                {31, 35, 16},
                                {36, 52, 20},
                                {53, 59, 18},
                                {60, 65, 17},
                                {66, 70, 16}}};
// A 3.5" disk: 80 tracks of 40 sectors.
inline constexpr Geometry kD81{80, {{1, 80, 39}}};
// The 77 tracks of a D80 disk in four zones, and the two sides of a D82: tracks 78 to
// 154 are the zones of 1 to 77 again.
inline constexpr Geometry kD80{77, {{1, 39, 28}, {40, 53, 26}, {54, 64, 24}, {65, 77, 22}}};
inline constexpr Geometry kD82{154,
                               {{1, 39, 28},
                                {40, 53, 26},
                                {54, 64, 24},
                                {65, 77, 22},
                                {78, 116, 28},
                                {117, 130, 26},
                                {131, 141, 24},
                                {142, 154, 22}}};

static_assert(kD64.Blocks() == 683 && kD64.ImageSize() == 174848);
static_assert(kD64FortyTracks.Blocks() == 768 && kD64FortyTracks.ImageSize() == 196608);
static_assert(kD64FortyTwoTracks.Blocks() == 802 && kD64FortyTwoTracks.ImageSize() == 205312);
static_assert(kD71.Blocks() == 1366 && kD71.ImageSize() == 349696);
static_assert(kD81.Blocks() == 3200 && kD81.ImageSize() == 819200);
static_assert(kD80.Blocks() == 2083 && kD80.ImageSize() == 533248);
static_assert(kD82.Blocks() == 4166 && kD82.ImageSize() == 1066496);

}  // namespace cbm
