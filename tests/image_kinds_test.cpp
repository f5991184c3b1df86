// Each kind of image through the library: its blank layout, its maps (counts, bits,
// the order blocks are handed out in, the sectors a change writes) and its directory.

#include <gtest/gtest.h>

#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/format.h"
#include "cbmdisk/fs/holdings.h"
#include "tests/kind_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

d64::MemoryDisk Blank(const d64::Kind& kind) {
  return d64::MemoryDisk(*kind.geometry, d64::FormattedImage(kind, "DISK", "ID"));
}

const uint8_t* At(const d64::MemoryDisk& image, uint8_t track, uint8_t sector) {
  return image.Sector({track, sector});
}

TEST(ImageKinds, EveryLengthResolvesToItsKind) {
  const struct {
    uint64_t length;
    const d64::Kind* kind;
    bool error_bytes;
  } cases[] = {
      {174848, &d64::kKindD64, false},         {175531, &d64::kKindD64, true},
      {196608, &d64::kKindD64Forty, false},    {197376, &d64::kKindD64Forty, true},
      {205312, &d64::kKindD64FortyTwo, false}, {206114, &d64::kKindD64FortyTwo, true},
      {349696, &d64::kKindD71, false},         {351062, &d64::kKindD71, true},
      {819200, &d64::kKindD81, false},         {822400, &d64::kKindD81, true},
      {91648, &d64::kKindD64, false},
  };
  for (const auto& c : cases) {
    std::optional<d64::ImageKind> kind = d64::KindOfLength(c.length);
    ASSERT_TRUE(kind.has_value()) << c.length;
    EXPECT_EQ(kind->kind, c.kind) << c.length;
    EXPECT_EQ(kind->geometry, c.kind->geometry) << c.length;
    EXPECT_EQ(kind->error_bytes, c.error_bytes) << c.length;
  }
  for (uint64_t length : {174849ull, 349697ull, 819201ull, 1000000ull}) {
    EXPECT_FALSE(d64::KindOfLength(length).has_value()) << length;
  }
}

TEST(ImageKinds, BlankDisksOfEveryKind) {
  const struct {
    const d64::Kind* kind;
    unsigned free_blocks;
  } cases[] = {{&d64::kKindD64, 664},
               {&d64::kKindD64Forty, 749},
               {&d64::kKindD64FortyTwo, 749},
               {&d64::kKindD71, 1328},
               {&d64::kKindD81, 3160}};
  for (const auto& c : cases) {
    d64::MemoryDisk image = Blank(*c.kind);
    EXPECT_EQ(image.Bytes().size(), c.kind->geometry->ImageSize());
    d64::BlockMap map = d64::ReadMap(image);
    EXPECT_EQ(map.FreeBlocks(), c.free_blocks) << c.kind->geometry->Tracks();
    for (uint8_t track = 1; track <= c.kind->geometry->Tracks(); ++track) {
      EXPECT_EQ(map.Count(track), map.FreeBits(track)) << int{track};
    }
    // What the disk keeps and its first directory sector are in use.
    for (d64::Block block : d64::OwnBlocks(*c.kind)) EXPECT_FALSE(map.IsFree(block));
    EXPECT_FALSE(map.IsFree(c.kind->FirstDirectory()));
    EXPECT_EQ(At(image, c.kind->FirstDirectory().track, c.kind->FirstDirectory().sector)[1], 0xFF);
  }
  // A 42-track disk maps 36 to 40 only; a D71 keeps track 53; the D81's own sectors.
  EXPECT_FALSE(d64::ReadMap(Blank(d64::kKindD64FortyTwo)).Mapped(41));
  d64::MemoryDisk d71 = Blank(d64::kKindD71);
  EXPECT_EQ(At(d71, 18, 0)[3], 0x80);
  EXPECT_EQ(At(d71, 18, 0)[0xDD], 21);      // track 36
  EXPECT_EQ(At(d71, 18, 0)[0xDD + 17], 0);  // track 53
  const uint8_t* second_side = At(d71, 53, 0);
  EXPECT_EQ(Bytes(second_side, second_side + 6), (Bytes{0xFF, 0xFF, 0x1F, 0xFF, 0xFF, 0x1F}));
  EXPECT_EQ(Bytes(second_side + 51, second_side + 54), (Bytes{0, 0, 0}));  // track 53
  d64::MemoryDisk d81 = Blank(d64::kKindD81);
  const uint8_t* header = At(d81, 40, 0);
  EXPECT_EQ(Bytes(header, header + 4), (Bytes{40, 3, 'D', 0}));
  EXPECT_EQ(Bytes(header + 4, header + 9), (Bytes{'D', 'I', 'S', 'K', 0xA0}));
  EXPECT_EQ(Bytes(header + 0x14, header + 0x1E),
            (Bytes{0xA0, 0xA0, 'I', 'D', 0xA0, '3', 'D', 0xA0, 0xA0, 0}));
  EXPECT_EQ(Bytes(At(d81, 40, 1), At(d81, 40, 1) + 8), (Bytes{40, 2, 'D', 0xBB, 'I', 'D', 0xC0, 0}));
  EXPECT_EQ(Bytes(At(d81, 40, 2), At(d81, 40, 2) + 8), (Bytes{0, 0xFF, 'D', 0xBB, 'I', 'D', 0xC0, 0}));
  EXPECT_EQ(Bytes(At(d81, 40, 1) + 0x10 + 6 * 39, At(d81, 40, 1) + 0x10 + 6 * 40),
            (Bytes{36, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF}));  // track 40
}

TEST(ImageKinds, BlankLayoutsAgreeWithTheTestsOwn) {
  const Bytes d71 = d64::FormattedImage(d64::kKindD71, "disk", "id");
  const Bytes d81 = d64::FormattedImage(d64::kKindD81, "disk", "id");
  using testing_support::DiskKind;
  EXPECT_TRUE(d71 == testing_support::KindImage(DiskKind::kD71, "DISK", "ID").bytes);
  EXPECT_TRUE(d81 == testing_support::KindImage(DiskKind::kD81, "DISK", "ID").bytes);
}

TEST(ImageKinds, BlocksGoFromTheEndOfTheDiskDownPassingTheKeptTracks) {
  const struct {
    const d64::Kind* kind;
    std::vector<d64::Block> firsts;  // the first block of each new track, in turn
  } cases[] = {
      {&d64::kKindD64, {{35, 16}, {34, 16}}},
      {&d64::kKindD71, {{70, 16}, {69, 16}}},
      {&d64::kKindD81, {{80, 39}, {79, 39}}},
  };
  for (const auto& c : cases) {
    d64::MemoryDisk image = Blank(*c.kind);
    std::vector<d64::Block> order;
    for (std::optional<d64::Block> block; (block = d64::FindFreeBlock(image)).has_value();) {
      ASSERT_TRUE(d64::AllocateBlock(image, *block));
      order.push_back(*block);
    }
    d64::BlockMap map = d64::ReadMap(image);
    EXPECT_EQ(map.FreeBlocks(), 0u);
    EXPECT_EQ(order.size(), c.kind == &d64::kKindD64 ? 664u : c.kind == &d64::kKindD71 ? 1328u : 3160u);
    EXPECT_EQ(order[0], c.firsts[0]);
    EXPECT_EQ(order[c.kind->geometry->MaxSector(order[0].track) + 1u], c.firsts[1]);
    for (d64::Block block : order) EXPECT_FALSE(c.kind->SystemTrack(block.track));
    // The tracks next to the directory go last: track 1's last sector, after track 19
    // (D64, D71) or 41 (D81).
    EXPECT_EQ(order.back(), (d64::Block{1, 0}));
    auto after = std::find_if(order.begin(), order.end(),
                              [&](d64::Block b) { return b.track < c.kind->directory_track; });
    EXPECT_EQ((after - 1)->track, c.kind->directory_track + 1);
    // Freed again, every block is free as on the blank disk.
    d64::FreeBlocks(image, order);
    EXPECT_EQ(image.Bytes().size(), Blank(*c.kind).Bytes().size());
    EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), Blank(*c.kind).Bytes().begin()));
  }
}

TEST(ImageKinds, AShortImageWithoutAMapSectorIsNeverGrownByAChange) {
  // A D71 cut before 53/0: the second side has no map to repair or free into.
  Bytes bytes = d64::FormattedImage(d64::kKindD71, "CUT", "01");
  bytes.resize(210908);
  d64::MemoryDisk image(d64::kD71, bytes);
  EXPECT_FALSE(d64::ReadMap(image).Mapped(36));
  EXPECT_TRUE(d64::ReadMap(image).Mapped(35));
  (void)d64::RepairMap(image, true);
  EXPECT_EQ(image.Bytes().size(), bytes.size());
}

TEST(ImageKinds, AD81DirectoryRunsThroughTrack40AndEndsEachNewSector) {
  d64::MemoryDisk image = Blank(d64::kKindD81);
  std::vector<d64::Block> chain = {{40, 3}};
  d64::BlockSet none(d64::kD81);
  for (unsigned n = 0; n < 296; ++n) {
    std::optional<d64::SlotPlace> place = d64::FindFreeDirSlot(image);
    ASSERT_TRUE(place.has_value()) << n;
    EXPECT_EQ(place->sector, 3 + n / 8) << n;
    const d64::Block sector{40, place->sector};
    const bool in_chain = std::find(chain.begin(), chain.end(), sector) != chain.end();
    const d64::Block from = d64::LinkingSector(d64::kKindD81, place->sector, chain, none);
    d64::StoreDirEntry(image, *place, d64::BuildDirEntry(1, 0, "F" + std::to_string(n), 0), from, !in_chain);
    if (!in_chain) chain.push_back(sector);
  }
  EXPECT_FALSE(d64::FindFreeDirSlot(image).has_value());
  d64::Directory directory = d64::ReadDirectory(image);
  EXPECT_EQ(directory.entries.size(), 296u);
  EXPECT_EQ(directory.chain.end, d64::ChainEnd::kComplete);
  EXPECT_EQ(directory.sectors.size(), 37u);
  EXPECT_EQ(At(image, 40, 39)[0], 0);
  EXPECT_EQ(At(image, 40, 39)[1], 0xFF);
  // Every directory sector is in use in the map of tracks 1 to 40.
  d64::BlockMap map = d64::ReadMap(image);
  EXPECT_EQ(map.Count(40), 0u);
  EXPECT_EQ(map.FreeBlocks(), 3160u);
}

}  // namespace
