#pragma once
// Geometry of a D64 image as a value: tracks in zones of equal sector counts, every
// sector numbered as a block in track order, the BAM and the directory on track 18.
// The 35-track disk and the 40-track disk (tracks 36 to 40 with 17 sectors each) are
// constants; nothing needs building before use.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

#include "d64/block.h"

namespace d64 {

// A sector by track and sector number.
struct Block {
  uint8_t track = 0;
  uint8_t sector = 0;
  friend constexpr bool operator==(const Block&, const Block&) = default;
};

struct Zone {
  uint8_t first_track;
  uint8_t last_track;
  uint8_t max_sector;
};

inline constexpr uint8_t kDirectoryTrack = 18;
inline constexpr uint8_t kBamSector = 0;
inline constexpr uint8_t kDirectorySectors = 18;  // sectors 1 to 18 of track 18
inline constexpr uint8_t kMaxSectorsPerTrack = 21;
inline constexpr Block kBamBlock{kDirectoryTrack, kBamSector};
inline constexpr Block kFirstDirBlock{kDirectoryTrack, 1};

class Geometry {
 public:
  static constexpr size_t kMostZones = 4;

  constexpr Geometry(uint8_t tracks, std::array<Zone, kMostZones> zones) : tracks_(tracks), zones_(zones) {}

  constexpr uint8_t Tracks() const { return tracks_; }
  constexpr const std::array<Zone, kMostZones>& Zones() const { return zones_; }

  // The highest sector number of a track (1 to Tracks()) by its zone.
  constexpr uint8_t MaxSector(uint8_t track) const { return ZoneOf(track).max_sector; }
  constexpr bool Exists(Block block) const {
    return block.track >= 1 && block.track <= tracks_ && block.sector <= MaxSector(block.track);
  }

  // The block number of an existing sector: its position in the image in sectors.
  constexpr std::optional<uint16_t> BlockNumber(Block block) const {
    if (!Exists(block)) return std::nullopt;
    unsigned number = 0;
    for (const Zone& zone : zones_) {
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
    for (const Zone& zone : zones_) {
      if (track <= zone.last_track) return zone;
    }
    return zones_.back();
  }

  uint8_t tracks_;
  std::array<Zone, kMostZones> zones_;
};

inline constexpr Geometry kD64{35, {{{1, 17, 20}, {18, 24, 18}, {25, 30, 17}, {31, 35, 16}}}};
inline constexpr Geometry kD64FortyTracks{40, {{{1, 17, 20}, {18, 24, 18}, {25, 30, 17}, {31, 40, 16}}}};
inline constexpr Geometry kD64FortyTwoTracks{42, {{{1, 17, 20}, {18, 24, 18}, {25, 30, 17}, {31, 42, 16}}}};

// The directory sectors in the order they are used, after the BAM at index 0: three
// runs of sectors three apart, 1 to 16, then 2 to 17, then 3 to 18.
inline constexpr std::array<uint8_t, kDirectorySectors + 1> kDirSectorOrder = [] {
  std::array<uint8_t, kDirectorySectors + 1> order{};
  order[0] = kBamSector;
  for (unsigned i = 0; i <= 5; ++i) {
    order[1 + i] = static_cast<uint8_t>(3 * i + 1);
    order[7 + i] = static_cast<uint8_t>(3 * i + 2);
    order[13 + i] = static_cast<uint8_t>(3 * i + 3);
  }
  return order;
}();

static_assert(kD64.Blocks() == 683 && kD64.ImageSize() == 174848);
static_assert(kD64FortyTracks.Blocks() == 768 && kD64FortyTracks.ImageSize() == 196608);
static_assert(kD64FortyTwoTracks.Blocks() == 802 && kD64FortyTwoTracks.ImageSize() == 205312);

}  // namespace d64
