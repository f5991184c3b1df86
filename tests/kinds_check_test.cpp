// IMGDIR, IMGGET and IMGCHECK (and --fix) on every kind of disk, from images built in
// code: 35, 40 and 42 tracks, the double-sided D71 and the 3.5" D81 with a partition.

#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "tests/companion_test.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 19 + i * 7 + i / 90);
  return b;
}

// A disk of the kind with two files: NEAR on its first tracks and FAR on its last
// mapped ones (on a D71 one chain runs over both sides; on a D80 and a D82 over every
// zone, side and map sector), and on a 42-track disk EDGE
// on track 42, which has no map.
struct Disk {
  KindImage image;
  std::vector<std::pair<std::string, Bytes>> files;
  int used = 0;  // the blocks the files take on mapped tracks
};

Disk DiskOf(DiskKind kind) {
  Disk disk{KindImage(kind, "KIND DISK", "KD"), {}, 0};
  KindImage& image = disk.image;
  const int last = kind == DiskKind::kD64FortyTwo ? 40 : image.Tracks();
  const int top = image.SectorsOf(last) - 1;
  image.PutEntry(image.DirectoryTrack() == 40 ? 3 : 1, 0, 0x82, 1, 0, "NEAR", 2);
  image.PutChain({{1, 0}, {1, 1}}, Data(300, 1));
  // FAR: two blocks on the last track, then one on track 36 of a D71's second side
  // and one on track 1.
  std::vector<std::pair<int, int>> far = {{last, top}, {last, top - 1}, {1, 2}};
  if (kind == DiskKind::kD71) far.insert(far.begin() + 2, {36, 0});
  // On a D80 every zone and the rest of track 38 (a D82: both sides and every map).
  if (kind == DiskKind::kD80 || kind == DiskKind::kD82)
    far.insert(far.begin() + 2, {{60, 5}, {45, 26}, {38, 1}});
  if (kind == DiskKind::kD82) far.insert(far.begin() + 2, {{151, 0}, {120, 3}, {101, 0}, {100, 24}, {78, 0}});
  image.PutEntry(image.DirectoryTrack() == 40 ? 3 : 1, 1, 0x81, last, top, "FAR",
                 static_cast<int>(far.size()));
  image.PutChain(far, Data(254 * (far.size() - 1) + 9, 2));
  disk.files = {{"NEAR.prg", Data(300, 1)}, {"FAR.seq", Data(254 * (far.size() - 1) + 9, 2)}};
  disk.used = 2 + static_cast<int>(far.size());
  if (kind == DiskKind::kD64FortyTwo) {
    image.PutEntry(1, 2, 0x82, 42, 16, "EDGE", 1);
    image.PutChain({{42, 16}}, Data(40, 3));
    disk.files.emplace_back("EDGE.prg", Data(40, 3));
  }
  return disk;
}

const struct {
  const char* name;
  DiskKind kind;
  const char* dos_type;
} kKinds[] = {
    {"D64", DiskKind::kD64, "2A"},
    {"D64, 40 tracks", DiskKind::kD64Forty, "2A"},
    {"D64, 42 tracks", DiskKind::kD64FortyTwo, "2A"},
    {"D71", DiskKind::kD71, "2A"},
    {"D81", DiskKind::kD81, "3D"},
    {"D80", DiskKind::kD80, "2C"},
    {"D82", DiskKind::kD82, "2C"},
};

class Kinds : public CompanionTest {};

TEST_F(Kinds, EveryKindIsListedExtractedAndFoundSound) {
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.name);
    Disk disk = DiskOf(k.kind);
    WriteFile(dir / "disk.img", disk.image.bytes);
    ToolRun list = Run("IMGDIR", {"-q", "disk.img"});
    const std::string blocks = std::to_string(disk.used - 2);
    EXPECT_EQ(list.output, std::string("0 \"KIND DISK       \" KD ") + k.dos_type +
                               "\r\n"
                               "2    \"NEAR\"             PRG\r\n" +
                               blocks + std::string(5 - blocks.size(), ' ') + "\"FAR\"              SEQ\r\n" +
                               (disk.files.size() == 3 ? "1    \"EDGE\"             PRG\r\n" : "") +
                               std::to_string(disk.image.BlankFree() - disk.used) + " BLOCKS FREE.\r\n");
    EXPECT_EQ(list.status, 0) << list.errors;

    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    ToolRun get = Run("IMGGET", {"-q", "-d", "out", "disk.img"});
    EXPECT_EQ(get.status, 0) << get.output << get.errors;
    for (const auto& [name, bytes] : disk.files) EXPECT_EQ(ReadFile(dir / ("out/" + name)), bytes) << name;

    ToolRun check = Run("IMGCHECK", {"-q", "disk.img"});
    EXPECT_EQ(check.output, k.kind == DiskKind::kD64FortyTwo
                                ? "Note: Tracks 41 and 42 have no free map.\r\n0 problems, 1 note.\r\n"
                                : "0 problems, 0 notes.\r\n");
    EXPECT_EQ(check.status, 0);
  }
}

TEST_F(Kinds, APartitionIsListedPassedByAndHoldsItsBlocks) {
  // 80 blocks from 20/0 on, tracks 20 and 21 of a D81, held with no chain.
  KindImage image(DiskKind::kD81);
  image.PutEntry(3, 0, 0x85, 20, 0, "PART", 80);
  for (int t = 20; t <= 21; ++t) {
    for (int s = 0; s < 40; ++s) image.MarkUsed(t, s);
  }
  image.PutEntry(3, 1, 0x82, 22, 0, "FILE", 1);
  image.PutChain({{22, 0}}, Data(20, 1));
  WriteFile(dir / "disk.img", image.bytes);
  EXPECT_EQ(Run("IMGDIR", {"-q", "disk.img"}).output,
            "0 \"BLANK           \" 01 3D\r\n"
            "80   \"PART\"             CBM\r\n"
            "1    \"FILE\"             PRG\r\n"
            "3079 BLOCKS FREE.\r\n");
  ToolRun get = Run("IMGGET", {"-q", "disk.img"});
  EXPECT_EQ(get.output,
            "   PART - skipped: a partition is an area of the disk, not a file\r\n"
            "   FILE.prg - 1 block...   Copied\r\n");
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.img"}).output, "0 problems, 0 notes.\r\n");

  // A partition block marked free, and a file whose chain runs into the partition.
  image.MarkFree(21, 39);
  image.Sector(22, 0)[0] = 20, image.Sector(22, 0)[1] = 5;
  WriteFile(dir / "disk.img", image.bytes);
  ToolRun check = Run("IMGCHECK", {"-q", "disk.img"});
  EXPECT_EQ(check.output,
            "Block 20/5 is in both \"PART\" (entry 1) and \"FILE\" (entry 2).\r\n"
            "Block 21/39 of \"PART\" (entry 1) is marked free in the map.\r\n"
            "2 problems, 0 notes.\r\n");
  EXPECT_EQ(check.status, 1);
}

TEST_F(Kinds, EachKindsOwnBlocksAndMapsAreChecked) {
  struct Case {
    const char* what;
    DiskKind kind;
    void (*damage)(KindImage&);
    std::string finding;
  };
  const Case cases[] = {
      {"a D71's map track", DiskKind::kD71, [](KindImage& i) { i.MarkFree(53, 5); },
       "Block 53/5 of the disk itself is marked free in the map.\r\n"},
      {"a D71's second side miscounted", DiskKind::kD71, [](KindImage& i) { *i.CountOf(60) = 3; },
       "Track 60 counts 3 free blocks, its map 18.\r\n"},
      {"a D71 file block free", DiskKind::kD71, [](KindImage& i) { i.MarkFree(36, 0); },
       "Block 36/0 of \"FAR\" (entry 2) is marked free in the map.\r\n"},
      {"a file on a D71's map track", DiskKind::kD71,
       [](KindImage& i) { i.Sector(1, 1)[0] = 53, i.Sector(1, 1)[1] = 2; },
       "Block 53/2 is in both the disk itself and \"NEAR\" (entry 1).\r\n"},
      {"a D71 that calls itself single-sided", DiskKind::kD71, [](KindImage& i) { i.Sector(18, 0)[3] = 0; },
       "Note: The map says the disk is single-sided.\r\n"},
      {"a D71 whose side byte holds $80 among other bits is double-sided, its second side checked",
       DiskKind::kD71, [](KindImage& i) { i.Sector(18, 0)[3] = 0xC0, i.MarkFree(36, 0); },
       "Block 36/0 of \"FAR\" (entry 2) is marked free in the map.\r\n1 problem, 0 notes.\r\n"},
      {"a D81's header block free", DiskKind::kD81, [](KindImage& i) { i.MarkFree(40, 0); },
       "Block 40/0 of the disk itself is marked free in the map.\r\n"},
      {"a D81 file block free on the second map", DiskKind::kD81, [](KindImage& i) { i.MarkFree(80, 38); },
       "Block 80/38 of \"FAR\" (entry 2) is marked free in the map.\r\n"},
      {"a D81 map sector's link", DiskKind::kD81, [](KindImage& i) { i.Sector(40, 1)[1] = 9; },
       "The map sector 40/1 links to 40/9, not 40/2.\r\n"},
      {"a D81 map sector's end", DiskKind::kD81, [](KindImage& i) { i.Sector(40, 2)[1] = 0; },
       "The map sector 40/2 links to 0/0, not 0/255.\r\n"},
      {"a D81 map sector's mark", DiskKind::kD81, [](KindImage& i) { i.Sector(40, 2)[3] = 0xBA; },
       "The map sector 40/2 is marked $44 $BA, not $44 $BB.\r\n"},
      {"a D80's map sector free", DiskKind::kD80, [](KindImage& i) { i.MarkFree(38, 3); },
       "Block 38/3 of the disk itself is marked free in the map.\r\n"},
      {"a D82 file block free on the second side", DiskKind::kD82, [](KindImage& i) { i.MarkFree(120, 3); },
       "Block 120/3 of \"FAR\" (entry 2) is marked free in the map.\r\n"},
      {"a D82 map sector miscounted", DiskKind::kD82, [](KindImage& i) { *i.CountOf(154) = 20; },
       "Track 154 counts 20 free blocks, its map 21.\r\n"},
      {"a D80's header link", DiskKind::kD80, [](KindImage& i) { i.Sector(39, 0)[1] = 1; },
       "Note: The header links to 38/1, not 38/0.\r\n"},
      {"a D82's last map sector's link", DiskKind::kD82, [](KindImage& i) { i.Sector(38, 9)[0] = 0; },
       "Note: The map sector 38/9 links to 0/1, not 39/1.\r\n"},
      {"a D80 map sector's tracks", DiskKind::kD80, [](KindImage& i) { i.Sector(38, 3)[5] = 77; },
       "Note: The map sector 38/3 is marked $43 $33 $4D, not $43 $33 $4E.\r\n"},
      {"a 40-track disk's track 40 miscounted", DiskKind::kD64Forty,
       [](KindImage& i) { *i.CountOf(40) = 17; }, "Note: Tracks 36 to 40 have no free map.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk = DiskOf(c.kind);
    c.damage(disk.image);
    WriteFile(dir / "disk.img", disk.image.bytes);
    ToolRun check = Run("IMGCHECK", {"-q", "disk.img"});
    EXPECT_NE(check.output.find(c.finding), std::string::npos) << check.output;
    EXPECT_EQ(check.status, c.finding.starts_with("Note: ") ? 0 : 1) << check.output;
    // A map sector's link or mark is the user's to mend: --fix reports it and leaves
    // the bytes as they are.
    if (c.finding.starts_with("The map sector ")) {
      ToolRun fix = Run("IMGCHECK", {"-q", "--fix", "disk.img"});
      EXPECT_TRUE(fix.output.ends_with(c.finding + "1 problem, 0 notes.\r\n")) << fix.output;
      EXPECT_EQ(fix.status, 1);
      EXPECT_EQ(ReadFile(dir / "disk.img"), disk.image.bytes);
    }
  }
}

TEST_F(Kinds, FixRepairsEveryMapOfTheKindAndNothingElse) {
  struct Case {
    const char* what;
    DiskKind kind;
    std::vector<std::pair<int, int>> freed;  // held blocks the stale map calls free
    std::vector<int> miscounted;             // tracks whose count is off by 2
  };
  const Case cases[] = {
      {"40 tracks", DiskKind::kD64Forty, {{40, 16}, {1, 0}}, {3}},
      {"42 tracks", DiskKind::kD64FortyTwo, {{40, 15}}, {5}},
      {"D71", DiskKind::kD71, {{70, 15}, {36, 0}, {1, 1}}, {60, 10}},
      {"D81", DiskKind::kD81, {{80, 39}, {1, 0}, {40, 2}}, {41, 7}},
      {"D80", DiskKind::kD80, {{77, 22}, {38, 3}, {39, 1}, {38, 1}}, {51, 2}},
      {"D82", DiskKind::kD82, {{154, 22}, {38, 9}, {78, 0}, {101, 0}}, {151, 100, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk = DiskOf(c.kind);
    const Bytes sound = disk.image.bytes;
    for (auto [t, s] : c.freed) disk.image.MarkFree(t, s);
    for (int t : c.miscounted) *disk.image.CountOf(t) -= 2;
    WriteFile(dir / "disk.img", disk.image.bytes);
    ToolRun fix = Run("IMGCHECK", {"-q", "--fix", "disk.img"});
    const std::string marked = c.freed.size() == 1 ? "1 block" : std::to_string(c.freed.size()) + " blocks";
    EXPECT_NE(fix.output.find("Marked " + marked + " in use.\r\n"), std::string::npos) << fix.output;
    EXPECT_EQ(fix.status, 0) << fix.output;
    EXPECT_EQ(ReadFile(dir / "disk.img"), sound);  // every map sector back as it was
    EXPECT_NE(Run("IMGCHECK", {"-q", "--fix", "disk.img"}).output.find("The map needs no repair."),
              std::string::npos);
  }
}

TEST_F(Kinds, FixKilledBetweenItsMapWritesLeavesNoHeldBlockFree) {
  if (UnderWine() || ::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace runs Linux programs";
  // Stale maps in every map sector of a D71 and a D81: held blocks called free on
  // both sides, and a loader's block in use that --free-unheld frees.
  Disk d71 = DiskOf(DiskKind::kD71);
  for (auto [t, s] : {std::pair{70, 15}, {36, 0}, {1, 1}}) d71.image.MarkFree(t, s);
  d71.image.MarkUsed(20, 3);
  d71.image.MarkUsed(50, 3);
  Disk d81 = DiskOf(DiskKind::kD81);
  for (auto [t, s] : {std::pair{80, 39}, {1, 0}}) d81.image.MarkFree(t, s);
  d81.image.MarkUsed(20, 3);
  d81.image.MarkUsed(50, 3);
  // A D82's four map sectors: each holds the counts and the bits of its tracks.
  Disk d82 = DiskOf(DiskKind::kD82);
  for (auto [t, s] : {std::pair{154, 22}, {120, 3}, {78, 0}, {1, 0}}) d82.image.MarkFree(t, s);
  d82.image.MarkUsed(20, 3);
  d82.image.MarkUsed(110, 3);
  for (const Disk* disk : {&d71, &d81, &d82}) {
    const bool d71_disk = disk == &d71;
    SCOPED_TRACE(d71_disk ? "D71" : disk == &d81 ? "D81" : "D82");
    WriteFile(dir / "disk.img", disk->image.bytes);
    const std::set<std::string> before = Problems("disk.img");
    bool completed = false;
    for (int n = 1; !completed && n < 10; ++n) {
      SCOPED_TRACE("killed at write " + std::to_string(n));
      WriteFile(dir / "disk.img", disk->image.bytes);
      ToolRun run = RunCompanion("IMGCHECK", {"--fix", "--free-unheld", "disk.img"}, dir.path(),
                                 InjectedAt("pwrite64", n));
      completed = run.signal == 0;
      // A D71 keeps the counts of its second side in 18/0 and their bits in 53/0: the
      // bits go first, so between the two writes a count there may differ from its
      // map, but by then no held block there is free. Every other problem is an old one.
      const std::set<std::string> after = Problems("disk.img");
      bool second_side_counts = false;
      bool second_side_free = false;
      for (const std::string& problem : after) {
        const bool count = d71_disk && problem.starts_with("Track ") && std::stoi(problem.substr(6)) > 35;
        second_side_counts = second_side_counts || (count && !before.count(problem));
        second_side_free =
            second_side_free || problem.starts_with("Block 36/") || problem.starts_with("Block 70/");
        EXPECT_TRUE(before.count(problem) || count) << "new: " << problem;
      }
      EXPECT_FALSE(second_side_counts && second_side_free) << "the counts went before the bits";
    }
    EXPECT_TRUE(completed);
    EXPECT_TRUE(Problems("disk.img").empty());
  }
}

}  // namespace

namespace {

using namespace testing_support;

// A relative file of records of 40 bytes, laid out as the drive lays it out: its data
// chain, side sectors of 120 data blocks each (their number, the record length, the
// group's six places, the blocks they list), and on a 3.5" disk a super side sector
// first, which names the first side sector of each group.
struct RelFile {
  std::vector<std::pair<int, int>> data;
  std::vector<std::pair<int, int>> sides;
  std::optional<std::pair<int, int>> super;
};

void PutRelFile(KindImage& image, const RelFile& rel) {
  image.PutEntry(image.DirectoryTrack() == 40 ? 3 : 1, 0, 0x84, rel.data.front().first,
                 rel.data.front().second, "RECORDS",
                 static_cast<int>(rel.data.size() + rel.sides.size() + (rel.super ? 1 : 0)));
  uint8_t* entry = image.Sector(image.DirectoryTrack(), image.DirectoryTrack() == 40 ? 3 : 1) + 2;
  const std::pair<int, int> first_side = rel.super ? *rel.super : rel.sides.front();
  entry[19] = static_cast<uint8_t>(first_side.first);
  entry[20] = static_cast<uint8_t>(first_side.second);
  entry[21] = 40;
  image.PutChain(rel.data, Data(254 * rel.data.size() - 100, 4));
  std::vector<std::pair<int, int>> chain = rel.sides;
  if (rel.super) chain.insert(chain.begin(), *rel.super);
  for (size_t n = 0; n < chain.size(); ++n) {
    uint8_t* block = image.Sector(chain[n].first, chain[n].second);
    std::fill(block, block + 256, 0);
    if (n + 1 < chain.size()) {
      block[0] = static_cast<uint8_t>(chain[n + 1].first);
      block[1] = static_cast<uint8_t>(chain[n + 1].second);
    } else {
      block[1] = 0xFF;
    }
    image.MarkUsed(chain[n].first, chain[n].second);
  }
  if (rel.super) {
    uint8_t* super = image.Sector(rel.super->first, rel.super->second);
    super[2] = 0xFE;
    for (size_t g = 0; g * 6 < rel.sides.size(); ++g) {
      super[3 + 2 * g] = static_cast<uint8_t>(rel.sides[g * 6].first);
      super[4 + 2 * g] = static_cast<uint8_t>(rel.sides[g * 6].second);
    }
  }
  for (size_t k = 0; k < rel.sides.size(); ++k) {
    uint8_t* side = image.Sector(rel.sides[k].first, rel.sides[k].second);
    side[2] = static_cast<uint8_t>(k % 6);
    side[3] = 40;
    const size_t group = k / 6;
    for (size_t n = 0; n < 6 && group * 6 + n < rel.sides.size(); ++n) {
      side[4 + 2 * n] = static_cast<uint8_t>(rel.sides[group * 6 + n].first);
      side[5 + 2 * n] = static_cast<uint8_t>(rel.sides[group * 6 + n].second);
    }
    for (size_t n = 0; n < 120 && k * 120 + n < rel.data.size(); ++n) {
      side[16 + 2 * n] = static_cast<uint8_t>(rel.data[k * 120 + n].first);
      side[17 + 2 * n] = static_cast<uint8_t>(rel.data[k * 120 + n].second);
    }
  }
}

class SideSectors : public CompanionTest {};

// IMGCHECK reads every side sector against its layout and the file's chain: a sound
// file on each kind (a D81's with its super side sector and 2 groups) has no problem,
// and each byte a fault can change is found.
TEST_F(SideSectors, EveryByteOfTheLayoutIsCheckedAgainstTheChain) {
  const RelFile small{{{17, 0}, {17, 1}, {17, 2}}, {{16, 0}}, std::nullopt};
  RelFile big;  // on a D81: 800 data blocks, 7 side sectors in 2 groups, a super side sector
  for (int t = 1; t <= 21; ++t) {
    for (int s = 0; s < 40 && big.data.size() < 800; ++s) big.data.emplace_back(t, s);
  }
  for (int s = 0; s < 7; ++s) big.sides.emplace_back(30, s);
  big.super = std::pair<int, int>{31, 0};
  // 120 data blocks: one side sector lists them all; 121 want a second.
  RelFile full;
  for (int t = 1; full.data.size() < 121; ++t) {
    for (int s = 0; s < 21 && full.data.size() < 121; ++s) full.data.emplace_back(t, s);
  }
  full.sides = {{16, 0}};
  RelFile one_over = full;
  full.data.pop_back();
  RelFile two_sides = full;
  two_sides.sides = {{16, 0}, {16, 1}};
  RelFile seven_sides = small;  // a second group with no super side sector
  seven_sides.sides.clear();
  for (int s = 0; s < 7; ++s) seven_sides.sides.emplace_back(16, s);
  RelFile super_alone = small;
  super_alone.sides.clear();
  super_alone.super = std::pair<int, int>{16, 0};
  struct Case {
    std::string what;
    DiskKind kind;
    const RelFile* rel;
    std::function<void(KindImage&)> damage;
    std::string problem;  // empty: none
  };
  const Case cases[] = {
      {"sound on a D64", DiskKind::kD64, &small, nullptr, ""},
      {"sound on a D71", DiskKind::kD71, &small, nullptr, ""},
      {"sound on a D81, two groups", DiskKind::kD81, &big, nullptr, ""},
      {"a D81's file without its super side sector", DiskKind::kD81, &small, nullptr,
       "The side sectors of \"RECORDS\" (entry 1) have no super side sector, as a relative file on this kind "
       "of "
       "disk has."},
      {"its number", DiskKind::kD64, &small, [](KindImage& i) { i.Sector(16, 0)[2] = 1; },
       "The side sector 16/0 of \"RECORDS\" (entry 1) is numbered 1, not 0."},
      {"its record length", DiskKind::kD64, &small, [](KindImage& i) { i.Sector(16, 0)[3] = 30; },
       "The side sector 16/0 of \"RECORDS\" (entry 1) gives the record length 30, not the entry's 40."},
      {"its group's places", DiskKind::kD64, &small, [](KindImage& i) { i.Sector(16, 0)[5] = 9; },
       "The side sector 16/0 of \"RECORDS\" (entry 1) names 16/9 as side sector 0 of its group, not 16/0."},
      {"a data block it lists", DiskKind::kD64, &small, [](KindImage& i) { i.Sector(16, 0)[19] = 7; },
       "The side sector 16/0 of \"RECORDS\" (entry 1) lists 17/7 as data block 2; the chain has 17/1."},
      {"a block the chain lacks", DiskKind::kD64, &small,
       [](KindImage& i) {
         i.Sector(16, 0)[22] = 17;
         i.Sector(16, 0)[23] = 3;
       },
       "The side sector 16/0 of \"RECORDS\" (entry 1) lists 17/3 as data block 4; the chain has 3."},
      {"a group's first side sector in the super side sector", DiskKind::kD81, &big,
       [](KindImage& i) { i.Sector(31, 0)[6] = 5; },
       "The super side sector 31/0 of \"RECORDS\" (entry 1) names 30/5 as the first side sector of group 1, "
       "not "
       "30/6."},
      {"a second group the super side sector lacks", DiskKind::kD81, &big,
       [](KindImage& i) { i.Sector(31, 0)[5] = i.Sector(31, 0)[6] = 0; },
       "The super side sector 31/0 of \"RECORDS\" (entry 1) names 0/0 as the first side sector of group 1, "
       "not "
       "30/6."},
      {"a third group the super side sector names", DiskKind::kD81, &big,
       [](KindImage& i) {
         i.Sector(31, 0)[7] = 30;
         i.Sector(31, 0)[8] = 9;
       },
       "The super side sector 31/0 of \"RECORDS\" (entry 1) names 3 groups or more; its side sectors make "
       "2."},
      {"a super side sector alone", DiskKind::kD81, &super_alone, nullptr,
       "The side sectors of \"RECORDS\" (entry 1) list no data block."},
      {"seven side sectors with no super side sector", DiskKind::kD64, &seven_sides, nullptr,
       "The side sectors of \"RECORDS\" (entry 1) are 7, more than one group holds, with no super side "
       "sector."},
      {"120 data blocks in one side sector", DiskKind::kD64, &full, nullptr, ""},
      {"121 data blocks in one side sector", DiskKind::kD64, &one_over, nullptr,
       "The side sectors of \"RECORDS\" (entry 1) list 120 data blocks at most; the chain has 121."},
      {"120 data blocks in two side sectors", DiskKind::kD64, &two_sides, nullptr,
       "The side sectors of \"RECORDS\" (entry 1) are 2 for a chain of 120 data blocks."},
      {"a data block of the second group", DiskKind::kD81, &big,
       [](KindImage& i) { i.Sector(30, 6)[16] = 20; },
       "The side sector 30/6 of \"RECORDS\" (entry 1) lists 20/0 as data block 721; the chain has 19/0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KindImage image(c.kind);
    PutRelFile(image, *c.rel);
    if (c.damage) c.damage(image);
    WriteFile(dir / "disk.img", image.bytes);
    const std::string name = c.kind == DiskKind::kD81   ? "disk.d81"
                             : c.kind == DiskKind::kD71 ? "disk.d71"
                                                        : "disk.d64";
    std::filesystem::rename(dir / "disk.img", dir / name);
    std::set<std::string> expected;
    if (!c.problem.empty()) expected.insert(c.problem + "\r");
    EXPECT_EQ(Problems(name), expected);
  }
}

}  // namespace
