// What holds the blocks of an image, and the map's repair, on images built in memory:
// GEOS files told from ordinary ones, REL side sectors, the map of tracks 36 to 40,
// error bytes, and a repair that reaches its fixed point in one run.

#include <gtest/gtest.h>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/holdings.h"
#include "tests/image_fixture.h"

namespace {

using namespace testing_support;

cbm::MemoryDisk Disk(const Bytes& bytes) {
  return cbm::MemoryDisk(bytes.size() > kImageSize ? cbm::kD64FortyTracks : cbm::kD64, bytes);
}

uint8_t* Entry(Bytes& image, int slot) {
  return image.data() + SectorOffset(18, 1) + 32 * slot;
}

TEST(Holdings, AFileIsGeosOnlyWithItsBytesAndItsInfoBlock) {
  // Bytes 21 to 24 of an entry: info block track and sector, structure, GEOS type.
  struct Case {
    const char* what;
    uint8_t info_track, info_sector, structure, geos_type;
    bool geos;
  };
  const Case cases[] = {
      {"sequential GEOS file", 35, 15, 0, 6, true},
      {"VLIR file", 35, 15, 1, 7, true},
      {"a long name spilling into bytes 21-24", 'E', 'R', 'S', '!', false},
      {"structure neither 0 nor 1", 35, 15, 2, 6, false},
      {"GEOS type 0", 35, 15, 0, 0, false},
      {"GEOS type above 15", 35, 15, 0, 0x20, false},
      {"an info block that does not exist", 69, 82, 0, 6, false},
      {"no info block", 0, 0, 1, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = BlankImage();
    PutEntry(image, 1, 0, 0x83, 35, 16, "FILE", 1);
    PutChain(image, {{35, 16}}, Bytes(10, 1));
    PutChain(image, {{35, 15}}, Bytes(253, 2));
    uint8_t* e = Entry(image, 0);
    e[21] = c.info_track, e[22] = c.info_sector, e[23] = c.structure, e[24] = c.geos_type;
    cbm::MemoryDisk disk = Disk(image);
    cbm::Holdings holdings(disk);
    EXPECT_EQ(cbm::IsGeosFile(disk, holdings.entries().at(0).entry), c.geos);
    // Only a GEOS file holds its info block.
    EXPECT_EQ(holdings.Held({35, 15}), c.geos);
    EXPECT_TRUE(holdings.Whole());
  }
}

TEST(Holdings, ARelFileHoldsItsSideSectors) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x84, 35, 16, "RECORDS", 3);
  PutChain(image, {{35, 16}, {35, 15}}, Bytes(400, 1));
  PutChain(image, {{35, 10}}, Bytes(20, 2));  // the side sector
  Entry(image, 0)[21] = 35, Entry(image, 0)[22] = 10, Entry(image, 0)[23] = 64;
  cbm::MemoryDisk disk = Disk(image);
  cbm::Holdings holdings(disk);
  EXPECT_EQ(holdings.HolderOf({35, 10}), cbm::Holdings::kFirstEntry);
  EXPECT_EQ(holdings.entries().at(0).taken.size(), 3u);
  // The map calling it free is repaired like any held block.
  image[kBamOffset + 4 * 35 + 2] |= 0x04;
  image[kBamOffset + 4 * 35] += 1;
  cbm::MemoryDisk stale = Disk(image);
  cbm::MapRepair repair = cbm::RepairMap(stale, true);
  EXPECT_EQ(repair.marked_in_use, 1u);
  EXPECT_EQ(repair.freed_unheld, 0u);
  EXPECT_FALSE(cbm::MarkedFree(stale.Bam(), {35, 10}));
}

TEST(Holdings, TheDirectoryChainNeverTakesTheBamForADirectorySector) {
  // 18/1 links back to 18/0: the BAM's map bytes read as entries would change with
  // every repair of the map.
  Bytes image = BlankImage();
  image[SectorOffset(18, 1)] = 18;
  image[SectorOffset(18, 1) + 1] = 0;
  cbm::MemoryDisk disk = Disk(image);
  cbm::Holdings holdings(disk);
  EXPECT_EQ(holdings.directory().sectors, std::vector<cbm::Block>{cbm::kKindD64.FirstDirectory()});
  EXPECT_EQ(holdings.directory().chain.end, cbm::ChainEnd::kLoop);
  EXPECT_TRUE(holdings.entries().empty());
  EXPECT_FALSE(holdings.Whole());
}

TEST(Holdings, ArtInTheDirectorysOwnBlocksHoldsNothing) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 18, 0, "ART", 0);
  PutEntry(image, 1, 1, 0x82, 18, 1, "ART", 0);
  PutEntry(image, 1, 2, 0x82, 35, 16, "GAME", 1);
  PutChain(image, {{35, 16}}, Bytes(10, 1));
  PutEntry(image, 1, 3, 0x80, 35, 16, "GAME AGAIN", 0);
  cbm::MemoryDisk disk = Disk(image);
  cbm::Holdings holdings(disk);
  const cbm::EntryRole roles[] = {cbm::EntryRole::kDirectoryArt, cbm::EntryRole::kDirectoryArt,
                                  cbm::EntryRole::kFile, cbm::EntryRole::kAlias};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(holdings.entries().at(i).role, roles[i]) << i;
  EXPECT_EQ(holdings.entries().at(3).shows, cbm::Holdings::kFirstEntry + 2);
  EXPECT_TRUE(holdings.Whole());
}

// Only an entry of no blocks that starts at 0/0 is a separator line of art (a DEL
// entry at track 0 is art by its type); one with a count, or that starts at 0/5, is a
// file whose chain breaks at once.
TEST(Holdings, OnlyAnEntryOfNoBlocksAtZeroZeroIsASeparator) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x81, 0, 0, "LINE", 0);
  PutEntry(image, 1, 1, 0x82, 0, 0, "COUNTED", 3);
  PutEntry(image, 1, 2, 0x83, 0, 5, "AT 0/5", 0);
  PutEntry(image, 1, 3, 0x80, 0, 7, "DEL ART", 2);
  cbm::MemoryDisk disk = Disk(image);
  cbm::Holdings holdings(disk);
  const struct {
    cbm::EntryRole role;
    bool broken;
  } expected[] = {{cbm::EntryRole::kArt, false},
                  {cbm::EntryRole::kFile, true},
                  {cbm::EntryRole::kFile, true},
                  {cbm::EntryRole::kArt, false}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(holdings.entries().at(i).role, expected[i].role) << i;
    EXPECT_EQ(holdings.entries().at(i).faults.empty(), !expected[i].broken) << i;
  }
}

TEST(Holdings, RepairFreesNothingUnheldWhileAChainIsBroken) {
  // Two files, a loader's block nobody holds, and a held block the map calls free.
  auto image_with = [](auto&& damage) {
    Bytes image = BlankImage();
    PutEntry(image, 1, 0, 0x82, 35, 16, "ONE", 2);
    PutChain(image, {{35, 16}, {35, 15}}, Bytes(300, 1));
    PutEntry(image, 1, 1, 0x82, 34, 16, "TWO", 2);
    PutChain(image, {{34, 16}, {34, 15}}, Bytes(300, 2));
    MarkUsed(image, 20, 0);
    image[kBamOffset + 4 * 35 + 3] |= 0x01;  // 35/16 free again
    image[kBamOffset + 4 * 35] += 1;
    damage(image);
    return image;
  };
  const struct {
    const char* what;
    void (*damage)(Bytes&);
    bool whole;
  } cases[] = {
      {"no damage", [](Bytes&) {}, true},
      {"a directory chain to 18/25",
       [](Bytes& b) { b[SectorOffset(18, 1)] = 18, b[SectorOffset(18, 1) + 1] = 25; }, false},
      {"a chain to a block that does not exist",
       [](Bytes& b) { b[SectorOffset(34, 16)] = 36, b[SectorOffset(34, 16) + 1] = 0; }, false},
      {"a chain into another file's",
       [](Bytes& b) { b[SectorOffset(34, 16)] = 35, b[SectorOffset(34, 16) + 1] = 15; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cbm::MemoryDisk disk = Disk(image_with(c.damage));
    cbm::MapRepair repair = cbm::RepairMap(disk, true);
    EXPECT_EQ(repair.free_withheld, !c.whole);
    // Held blocks go into use either way; the unheld ones (20/0, and 34/15 past a
    // break) are freed only when every chain is whole.
    EXPECT_FALSE(cbm::MarkedFree(disk.Bam(), {35, 16}));
    EXPECT_EQ(cbm::MarkedFree(disk.Bam(), {20, 0}), c.whole);
    EXPECT_FALSE(cbm::RepairMap(disk, true).Changed());
  }
}

TEST(Holdings, TheMapOfTracks36To40IsTakenOnlyWhenWellFormed) {
  Bytes bam(256, 0);
  auto put = [&](unsigned offset, int track, uint8_t count, uint32_t bits) {
    uint8_t* entry = bam.data() + offset + 4 * (track - 36);
    entry[0] = count, entry[1] = bits & 0xFF, entry[2] = (bits >> 8) & 0xFF, entry[3] = bits >> 16;
  };
  EXPECT_EQ(cbm::ExtraMapOffset(bam.data()), std::nullopt);  // all zero: no map
  for (int track = 36; track <= 40; ++track) put(0xC0, track, 17, 0x1FFFF);
  EXPECT_EQ(cbm::ExtraMapOffset(bam.data()), 0xC0u);
  EXPECT_EQ(cbm::ExtraFreeBlocks(bam.data(), 0xC0), 85u);
  EXPECT_TRUE(cbm::ExtraMarkedFree(bam.data(), 0xC0, {40, 16}));
  put(0xC0, 40, 16, 0x0FFFF);  // 40/16 in use
  EXPECT_FALSE(cbm::ExtraMarkedFree(bam.data(), 0xC0, {40, 16}));
  EXPECT_EQ(cbm::ExtraFreeBlocks(bam.data(), 0xC0), 84u);
  put(0xC0, 40, 17, 0x2FFFF);  // a bit above sector 16, the count still its bits
  EXPECT_EQ(cbm::ExtraMapOffset(bam.data()), std::nullopt);
  put(0xC0, 40, 16, 0x1FFFF);  // a count that is not its bits
  EXPECT_EQ(cbm::ExtraMapOffset(bam.data()), std::nullopt);
  for (int track = 36; track <= 40; ++track) put(0xAC, track, 1, 0x10000);
  EXPECT_EQ(cbm::ExtraMapOffset(bam.data()), 0xACu);
}

// A 40-track disk whose twenty bytes at $C0 are zero: a full map of tracks 36 to 40 only
// while entries hold every block there. A scratched entry counts with its chain as it
// stands: walked to its end, as long as its count says, sharing no block with a file.
TEST(Holdings, AZeroMapOfTracks36To40IsFullOnlyWhileEntriesHoldEveryBlockThere) {
  // Links blocks into a chain by their bytes alone (tracks 36 to 40 have no map bits here).
  auto chain = [](Bytes& image, const std::vector<std::pair<int, int>>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i) {
      uint8_t* b = image.data() + SectorOffset(blocks[i].first, blocks[i].second);
      b[0] = i + 1 < blocks.size() ? static_cast<uint8_t>(blocks[i + 1].first) : 0;
      b[1] = i + 1 < blocks.size() ? static_cast<uint8_t>(blocks[i + 1].second) : 255;
    }
  };
  auto tracks = [](int first, int last) {
    std::vector<std::pair<int, int>> blocks;
    for (int t = first; t <= last; ++t) {
      for (int s = 0; s < 17; ++s) blocks.emplace_back(t, s);
    }
    return blocks;
  };
  struct Case {
    const char* what;
    uint8_t scratched_type;         // 0: scratched
    int count;                      // the scratched entry's block count
    std::pair<int, int> last_link;  // where the chain over 39 and 40 ends: 0/255 its end
    bool full;
  };
  const Case cases[] = {
      {"a file on 36-38, a scratched entry's chain on 39-40", 0, 34, {0, 255}, true},
      {"its count one block off", 0, 35, {0, 255}, true},
      {"its count more than one block off", 0, 30, {0, 255}, false},
      {"its chain broken", 0, 34, {41, 0}, false},
      {"its chain running into the file's", 0, 34, {38, 16}, false},
      {"a second file on 39-40", 0x82, 34, {0, 255}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = BlankImage("FORTY", "40");
    image.resize(SectorOffset(41, 0), 0);
    PutEntry(image, 1, 0, 0x82, 36, 0, "FILE", 51);
    chain(image, tracks(36, 38));
    PutEntry(image, 1, 1, c.scratched_type, 39, 0, "GONE", c.count);
    chain(image, tracks(39, 40));
    image[SectorOffset(40, 16)] = static_cast<uint8_t>(c.last_link.first);
    image[SectorOffset(40, 16) + 1] = static_cast<uint8_t>(c.last_link.second);
    const cbm::MemoryDisk disk = Disk(image);
    const cbm::BlockMap map = cbm::ReadMap(disk);
    EXPECT_EQ(map.Mapped(36), c.full);
    EXPECT_EQ(map.Mapped(40), c.full);
    EXPECT_FALSE(map.IsFree({40, 16}));
    // With the chain on 39-40 scratched and gone, the zero bytes are no map, as before.
    Bytes no_entry = image;
    std::fill_n(Entry(no_entry, 1) + 2, 30, 0);
    EXPECT_FALSE(cbm::ReadMap(Disk(no_entry)).Mapped(36));
  }
  // Two files hold 36 to 40 but one block, on any track and at any sector; or every
  // block, under twenty bytes that are no map and not zero: no map either way. A
  // scratched REL file's side sector holds its block as its data blocks do.
  const struct {
    const char* what;
    std::pair<int, int> unheld;  // a block left out of the chain on 36-38; 0/0: none
    bool rel;                    // the scratched entry's last block its side sector
    uint8_t map_byte;            // at $C0
    bool full;
  } more[] = {
      {"36/5 held by nothing", {36, 5}, false, 0, false},
      {"37/0 held by nothing", {37, 0}, false, 0, false},
      {"every block held, the bytes at $C0 not zero", {0, 0}, false, 5, false},
      {"a scratched REL file's side sector on 40", {0, 0}, true, 0, true},
  };
  for (const auto& c : more) {
    SCOPED_TRACE(c.what);
    Bytes image = BlankImage("FORTY", "40");
    image.resize(SectorOffset(41, 0), 0);
    image[kBamOffset + 0xC0] = c.map_byte;
    std::vector<std::pair<int, int>> file = tracks(36, 38);
    std::erase(file, c.unheld);
    PutEntry(image, 1, 0, 0x82, file.front().first, file.front().second, "FILE",
             static_cast<int>(file.size()));
    chain(image, file);
    std::vector<std::pair<int, int>> gone = tracks(39, 40);
    if (c.rel) gone.pop_back();
    PutEntry(image, 1, 1, 0, 39, 0, "GONE", 34);
    chain(image, gone);
    if (c.rel) {
      chain(image, {{40, 16}});
      Entry(image, 1)[21] = 40;
      Entry(image, 1)[22] = 16;
      Entry(image, 1)[23] = 20;
    }
    EXPECT_EQ(cbm::ReadMap(Disk(image)).Mapped(36), c.full);
  }
}

// A repair that would fill tracks 36 to 40 of a 40-track disk leaves a held block there
// free while blocks there in use are held by nothing: the twenty zero bytes would be no
// map at all, and those blocks lost with it. Where a scratched entry holds them, or
// once --free-unheld frees them, the map fills or frees as any other.
TEST(Holdings, ARepairNeverTurnsTheMapOfTracks36To40IntoNone) {
  for (bool scratched_holds_the_rest : {false, true}) {
    SCOPED_TRACE(scratched_holds_the_rest ? "a scratched entry holds the rest" : "nothing holds the rest");
    Bytes image = BlankImage("FORTY", "40");
    image.resize(SectorOffset(41, 0), 0);
    // Every block of 36 to 40 in use but 40/16, which FILE holds.
    uint8_t* extra = image.data() + kBamOffset + 0xC0;
    std::fill_n(extra, 20, 0);
    extra[16] = 1, extra[19] = 0x01;
    PutEntry(image, 1, 0, 0x82, 40, 16, "FILE", 1);
    image[SectorOffset(40, 16) + 1] = 10;
    if (scratched_holds_the_rest) {
      PutEntry(image, 1, 1, 0x00, 36, 0, "GONE", 84);
      std::vector<std::pair<int, int>> rest;
      for (int t = 36; t <= 40; ++t) {
        for (int sector = 0; sector < 17; ++sector) {
          if (t != 40 || sector != 16) rest.emplace_back(t, sector);
        }
      }
      for (size_t i = 0; i + 1 < rest.size(); ++i) {
        image[SectorOffset(rest[i].first, rest[i].second)] = static_cast<uint8_t>(rest[i + 1].first);
        image[SectorOffset(rest[i].first, rest[i].second) + 1] = static_cast<uint8_t>(rest[i + 1].second);
      }
      image[SectorOffset(40, 15) + 1] = 255;
    }
    cbm::MemoryDisk disk = Disk(image);
    cbm::MapRepair repair = cbm::RepairMap(disk, false);
    cbm::BlockMap map = cbm::ReadMap(disk);
    EXPECT_TRUE(map.Mapped(36));
    EXPECT_EQ(map.IsFree({40, 16}), !scratched_holds_the_rest);
    EXPECT_EQ(repair.marked_in_use, scratched_holds_the_rest ? 1u : 0u);
    EXPECT_EQ(repair.left_free.has_value(), !scratched_holds_the_rest);
    EXPECT_TRUE(repair.left_free.value_or(cbm::Block{40, 16}) == (cbm::Block{40, 16}));
    EXPECT_FALSE(cbm::RepairMap(disk, false).Changed()) << "a second repair changes nothing";
    repair = cbm::RepairMap(disk, true);
    EXPECT_EQ(repair.freed_unheld, 84u);
    EXPECT_FALSE(repair.left_free.has_value());
    map = cbm::ReadMap(disk);
    EXPECT_FALSE(map.IsFree({40, 16}));
    EXPECT_EQ(map.FreeBits(36) + map.FreeBits(40), 33u);
  }
}

TEST(Holdings, ErrorBytesStandForTheDrivesErrors) {
  const std::pair<uint8_t, int> cases[] = {{0, 0},   {1, 0},   {2, 20},  {3, 21},  {5, 23},
                                           {11, 29}, {15, 74}, {16, 16}, {12, 12}, {0xFF, 255}};
  for (auto [byte, error] : cases) EXPECT_EQ(cbm::DriveError(byte).value_or(0), error) << int{byte};
}

}  // namespace
