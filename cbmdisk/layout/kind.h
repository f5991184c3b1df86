#pragma once
// The kinds of disk an image holds, each one value that every tool asks: its geometry,
// where its maps lie (see block_map.h), its header, its directory's place and the
// order its directory sectors are used in, and the tracks the disk keeps for itself.
//   D64  35, 40 or 42 tracks of a 5.25" disk; header, map and directory on track 18
//        (40 and 42 tracks: the map of tracks 36-40 at $C0 or $AC of 18/0).
//   D71  both sides of a 5.25" disk: track 18 as on a D64 (byte $03 $80, the counts of
//        tracks 36-70 at $DD), the map of tracks 36-70 in 53/0; track 53 is kept.
//   D81  80 tracks of a 3.5" disk: the header in 40/0, the maps of tracks 1-40 and
//        41-80 in 40/1 and 40/2, the directory from 40/3 on; track 40 is kept.
//   D80  77 tracks (a D82 both sides, 154): the header in 39/0, which links to the first
//        map sector on track 38; the map sectors link on to each other and the last of
//        them to the directory's first sector, 39/1. Track 39 is the directory's.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cbmdisk/layout/geometry.h"

namespace cbm {

enum class MapLayout {
  kD64,           // 18/0, tracks 1 to 35
  kD64ExtraMap,   // 18/0, tracks 1 to 35; tracks 36 to 40 at $C0 or $AC where one is there
  kDoubleSided,   // 18/0 tracks 1 to 35 and the counts of 36 to 70; 53/0 the bits of 36 to 70
  kThreeAndHalf,  // 40/1 tracks 1 to 40, 40/2 tracks 41 to 80: a count and five map bytes each
  kTrackRuns,     // map sectors of a run of tracks each (D80, D82): a count and four map bytes
};

// A map sector of the kTrackRuns layout and the tracks it maps, first to last.
struct MapRun {
  Block sector;
  uint8_t first;
  uint8_t last;
};
inline constexpr MapRun kD80MapRuns[] = {{{38, 0}, 1, 50}, {{38, 3}, 51, 77}};
inline constexpr MapRun kD82MapRuns[] = {
    {{38, 0}, 1, 50}, {{38, 3}, 51, 100}, {{38, 6}, 101, 150}, {{38, 9}, 151, 154}};

// The place of a disk's name and id in its header sector. A listing shows the five
// bytes from the id: the id, a padding byte and the DOS type.
struct HeaderLayout {
  unsigned name;  // 16 bytes, padded with $A0
  unsigned id;    // 2 bytes
  unsigned dos_type;
};

// The directory sectors after the header, in the order they are used: on a 5.25" disk
// three runs of sectors three apart (1 to 16, then 2 to 17, then 3 to 18), on a 3.5"
// disk 3 to 39 in turn. Index 0 is the header sector, whose link names the first.
inline constexpr std::array<uint8_t, 19> kFiveQuarterDirOrder = [] {
  std::array<uint8_t, 19> order{};
  for (unsigned i = 0; i <= 5; ++i) {
    order[1 + i] = static_cast<uint8_t>(3 * i + 1);
    order[7 + i] = static_cast<uint8_t>(3 * i + 2);
    order[13 + i] = static_cast<uint8_t>(3 * i + 3);
  }
  return order;
}();
inline constexpr std::array<uint8_t, 38> kThreeAndHalfDirOrder = [] {
  std::array<uint8_t, 38> order{};
  for (unsigned i = 1; i != order.size(); ++i) order[i] = static_cast<uint8_t>(i + 2);
  return order;
}();
// A D80's or D82's directory: 39/1 to 39/28 in turn, the plainest order the track has.
inline constexpr std::array<uint8_t, 29> kD80DirOrder = [] {
  std::array<uint8_t, 29> order{};
  for (unsigned i = 1; i != order.size(); ++i) order[i] = static_cast<uint8_t>(i);
  return order;
}();

struct Kind {
  std::string_view name;  // "D64", "D71", "D80", "D81", "D82"
  const Geometry* geometry;
  MapLayout map;
  Block header;  // the disk's name and id; on a 5.25" disk also the map of tracks 1-35
  HeaderLayout header_layout;
  std::array<uint8_t, 2> dos_type;
  uint8_t directory_track;
  std::span<const uint8_t> directory_order;
  uint8_t kept_track;                     // a second track the disk keeps for itself (D71: 53), or 0
  bool partitions;                        // an entry of type 5 is a partition (D81)
  bool ends_new_sector;                   // a sector added to the directory gets the link 0/$FF (D81)
  std::span<const MapRun> map_runs = {};  // kTrackRuns: the map sectors in their chain's order
  // The sector whose link names the first directory sector when that is not the header
  // (a D80's last map sector); track 0 for the header.
  Block directory_link = {};
  // A sub-directory's tracks, first to last: its maps map only those. 0 for a whole disk.
  uint8_t area_first = 0;
  uint8_t area_last = 0;
  // A REL file's entry names a super side sector, which lists the groups of six side
  // sectors (D81; see side_sector.h); else it names the first side sector, and a file
  // has one group.
  bool super_side_sector = false;

  Block FirstDirectory() const { return {directory_track, directory_order[1]}; }
  Block DirectoryLinker() const { return directory_link.track != 0 ? directory_link : header; }
  bool InArea(uint8_t track) const { return area_first == 0 || (track >= area_first && track <= area_last); }
  // The tracks no file block is ever taken from: the directory's and the kept one.
  bool SystemTrack(uint8_t track) const { return track == directory_track || track == kept_track; }
  unsigned DirectorySectors() const { return static_cast<unsigned>(directory_order.size() - 1); }
};

inline constexpr HeaderLayout kFiveQuarterHeader{0x90, 0xA2, 0xA5};
inline constexpr HeaderLayout kThreeAndHalfHeader{0x04, 0x16, 0x19};
inline constexpr HeaderLayout kD80Header{0x06, 0x18, 0x1B};

// The 5.25" kinds lay out track 18 alike; they differ in their tracks, their maps and
// the track a D71 keeps.
constexpr Kind FiveQuarterKind(std::string_view name, const Geometry* geometry, MapLayout map,
                               uint8_t kept_track = 0) {
  return {.name = name,
          .geometry = geometry,
          .map = map,
          .header = {18, 0},
          .header_layout = kFiveQuarterHeader,
          .dos_type = {'2', 'A'},
          .directory_track = 18,
          .directory_order = kFiveQuarterDirOrder,
          .kept_track = kept_track,
          .partitions = false,
          .ends_new_sector = false};
}

inline constexpr Kind kKindD64 = FiveQuarterKind("D64", &kD64, MapLayout::kD64);
inline constexpr Kind kKindD64Forty = FiveQuarterKind("D64", &kD64FortyTracks, MapLayout::kD64ExtraMap);
inline constexpr Kind kKindD64FortyTwo = FiveQuarterKind("D64", &kD64FortyTwoTracks, MapLayout::kD64ExtraMap);
inline constexpr Kind kKindD71 = FiveQuarterKind("D71", &kD71, MapLayout::kDoubleSided, 53);
// A D71 image whose header says the disk is single-sided (byte 3 without $80), as the
// drive takes it: a 1541 disk, tracks 1 to 35 mapped in 18/0, the second side unused.
inline constexpr Kind kKindD71OneSide = FiveQuarterKind("D71", &kD71, MapLayout::kD64);
inline constexpr Kind kKindD81{.name = "D81",
                               .geometry = &kD81,
                               .map = MapLayout::kThreeAndHalf,
                               .header = {40, 0},
                               .header_layout = kThreeAndHalfHeader,
                               .dos_type = {'3', 'D'},
                               .directory_track = 40,
                               .directory_order = kThreeAndHalfDirOrder,
                               .kept_track = 0,
                               .partitions = true,
                               .ends_new_sector = true,
                               .super_side_sector = true};

// A D80 and a D82 differ only in their tracks and their map sectors.
constexpr Kind TrackRunsKind(std::string_view name, const Geometry* geometry, std::span<const MapRun> runs) {
  return {.name = name,
          .geometry = geometry,
          .map = MapLayout::kTrackRuns,
          .header = {39, 0},
          .header_layout = kD80Header,
          .dos_type = {'2', 'C'},
          .directory_track = 39,
          .directory_order = kD80DirOrder,
          .kept_track = 0,
          .partitions = false,
          .ends_new_sector = true,
          .map_runs = runs,
          .directory_link = runs.back().sector};
}
inline constexpr Kind kKindD80 = TrackRunsKind("D80", &kD80, kD80MapRuns);
inline constexpr Kind kKindD82 = TrackRunsKind("D82", &kD82, kD82MapRuns);

inline constexpr const Kind* kKinds[] = {&kKindD64, &kKindD64Forty, &kKindD64FortyTwo, &kKindD71,
                                         &kKindD80, &kKindD81,      &kKindD82};

// The kind of a sub-directory from first to last track of a disk of the 3.5" layout
// (or of a sub-directory of one): its header on the first track's sector 0, its maps
// in sectors 1 and 2, its directory from sector 3 on, and the first track kept for the
// directory as track 40 is on the disk. Its maps map only its own tracks.
constexpr Kind SubdirectoryKind(const Kind& disk, uint8_t first_track, uint8_t last_track) {
  Kind kind = disk;
  kind.header = {first_track, 0};
  kind.directory_track = first_track;
  kind.directory_link = {};
  kind.area_first = first_track;
  kind.area_last = last_track;
  return kind;
}

// The places of the map sectors that are not the header: a D71's map of tracks 36 to 70
// (their counts are in the header), and a D81's two maps in the sectors after its
// header (a sub-directory's likewise after its own).
inline constexpr Block kSecondSideMap{53, 0};
inline constexpr uint8_t kThreeAndHalfMapSectors[] = {1, 2};

// The map sectors of a kind, in the order they are written.
std::vector<Block> MapSectors(const Kind& kind);

// The kind whose geometry has that many tracks; a geometry no kind has is taken as
// the 35-track D64's layout.
const Kind& KindOf(const Geometry& geometry);

// The kind a disk's header sector makes of an image of a kind: a D71 whose header
// says single-sided is kKindD71OneSide; every other kind is itself.
const Kind& KindByHeader(const Kind& kind, const uint8_t* header);

}  // namespace cbm
