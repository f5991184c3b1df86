// Each kind of image through the library: its blank layout, its maps (counts, bits,
// the order blocks are handed out in, the sectors a change writes) and its directory.

#include <gtest/gtest.h>

#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/dir_store.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/format.h"
#include "cbmdisk/fs/holdings.h"
#include "tests/kind_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

cbm::MemoryDisk Blank(const cbm::Kind& kind) {
  return cbm::MemoryDisk(*kind.geometry, cbm::FormattedImage(kind, "DISK", "ID"));
}

// The tests read through this pointer only while they still hold the image it came from.
const uint8_t* At(const cbm::MemoryDisk& image, uint8_t track, uint8_t sector) {
  return image.Sector({track, sector});
}

// Error bytes add one byte for each sector of 256: a D64 has 174848 / 256 = 683 sectors, so 174848
// + 683 = 175531. The last length, 91648, is 358 sectors, an image cut right after 18/0, and is
// still taken as a D64.
TEST(ImageKinds, EveryLengthResolvesToItsKind) {
  const struct {
    uint64_t length;
    const cbm::Kind* kind;
    bool error_bytes;
  } cases[] = {
      {174848, &cbm::kKindD64, false},         {175531, &cbm::kKindD64, true},
      {196608, &cbm::kKindD64Forty, false},    {197376, &cbm::kKindD64Forty, true},
      {205312, &cbm::kKindD64FortyTwo, false}, {206114, &cbm::kKindD64FortyTwo, true},
      {349696, &cbm::kKindD71, false},         {351062, &cbm::kKindD71, true},
      {819200, &cbm::kKindD81, false},         {822400, &cbm::kKindD81, true},
      {91648, &cbm::kKindD64, false},
  };
  for (const auto& c : cases) {
    std::optional<cbm::ImageShape> shape = cbm::ShapeOfLength(c.length);
    ASSERT_TRUE(shape.has_value()) << c.length;
    EXPECT_EQ(shape->kind, c.kind) << c.length;
    EXPECT_EQ(shape->geometry, c.kind->geometry) << c.length;
    EXPECT_EQ(shape->error_bytes, c.error_bytes) << c.length;
  }
  // None of these is a whole number of sectors, and none is a known length with its error bytes;
  // the first three are one byte past a full D64, D71 and D81.
  for (uint64_t length : {174849ull, 349697ull, 819201ull, 1000000ull}) {
    EXPECT_FALSE(cbm::ShapeOfLength(length).has_value()) << length;
  }
  // A D71's header says its sides by the top bit of byte 3, as the drive reads it;
  // another kind is itself whatever the byte holds.
  for (const auto& [sides, kind] :
       std::vector<std::pair<uint8_t, const cbm::Kind*>>{{0x80, &cbm::kKindD71},
                                                         {0xC1, &cbm::kKindD71},
                                                         {0x00, &cbm::kKindD71OneSide},
                                                         {0x01, &cbm::kKindD71OneSide}}) {
    uint8_t header[256] = {};
    header[3] = sides;
    // Addresses are compared, so the result must be the named constant itself and not an equal
    // copy. 0xC1 and 0x01 carry other bits too, which a test of the whole byte would trip over.
    EXPECT_EQ(&cbm::KindByHeader(cbm::kKindD71, header), kind) << int{sides};
    EXPECT_EQ(&cbm::KindByHeader(cbm::kKindD64, header), &cbm::kKindD64) << int{sides};
  }
}

// The free counts leave out the tracks a disk keeps: 683 - 19 = 664 for a D64, twice that for a
// D71, and 3200 - 40 = 3160 for a D81. Five more tracks of 17 sectors make 749, with 42 tracks as
// with 40, because 41 and 42 are not mapped.
TEST(ImageKinds, BlankDisksOfEveryKind) {
  const struct {
    const cbm::Kind* kind;
    unsigned free_blocks;
  } cases[] = {{&cbm::kKindD64, 664},
               {&cbm::kKindD64Forty, 749},
               {&cbm::kKindD64FortyTwo, 749},
               {&cbm::kKindD71, 1328},
               {&cbm::kKindD81, 3160}};
  for (const auto& c : cases) {
    cbm::MemoryDisk image = Blank(*c.kind);
    EXPECT_EQ(image.Bytes().size(), c.kind->geometry->ImageSize());
    cbm::BlockMap map = cbm::ReadMap(image);
    EXPECT_EQ(map.FreeBlocks(), c.free_blocks) << c.kind->geometry->Tracks();
    // The count of a track and its bits are separate bytes in the map, so a layout could get one
    // right and the other wrong.
    for (uint8_t track = 1; track <= c.kind->geometry->Tracks(); ++track) {
      EXPECT_EQ(map.Count(track), map.FreeBits(track)) << int{track};
    }
    // What the disk keeps and its first directory sector are in use.
    for (cbm::Block block : cbm::OwnBlocks(*c.kind)) EXPECT_FALSE(map.IsFree(block));
    EXPECT_FALSE(map.IsFree(c.kind->FirstDirectory()));
    EXPECT_EQ(At(image, c.kind->FirstDirectory().track, c.kind->FirstDirectory().sector)[1], 0xFF);
  }
  // A 42-track disk maps 36 to 40 only; a D71 keeps track 53; the D81's own sectors.
  EXPECT_FALSE(cbm::ReadMap(Blank(cbm::kKindD64FortyTwo)).Mapped(41));
  cbm::MemoryDisk d71 = Blank(cbm::kKindD71);
  EXPECT_EQ(At(d71, 18, 0)[3], 0x80);
  // The counts of the second side lie in 18/0, one byte a track from 0xDD on; track 53 is 17
  // further and has nothing free.
  EXPECT_EQ(At(d71, 18, 0)[0xDD], 21);      // track 36
  EXPECT_EQ(At(d71, 18, 0)[0xDD + 17], 0);  // track 53
  const uint8_t* second_side = At(d71, 53, 0);
  // 53/0 holds only bits, three bytes a track: 21 free sectors are FF FF 1F, shown here for tracks
  // 36 and 37. Track 53 starts at 17 * 3 = 51.
  EXPECT_EQ(Bytes(second_side, second_side + 6), (Bytes{0xFF, 0xFF, 0x1F, 0xFF, 0xFF, 0x1F}));
  EXPECT_EQ(Bytes(second_side + 51, second_side + 54), (Bytes{0, 0, 0}));  // track 53
  cbm::MemoryDisk d81 = Blank(cbm::kKindD81);
  const uint8_t* header = At(d81, 40, 0);
  EXPECT_EQ(Bytes(header, header + 4), (Bytes{40, 3, 'D', 0}));
  EXPECT_EQ(Bytes(header + 4, header + 9), (Bytes{'D', 'I', 'S', 'K', 0xA0}));
  EXPECT_EQ(Bytes(header + 0x14, header + 0x1E),
            (Bytes{0xA0, 0xA0, 'I', 'D', 0xA0, '3', 'D', 0xA0, 0xA0, 0}));
  // The two map sectors differ in their links: 40/1 leads to 40/2, which ends the chain. 0xBB is
  // the complement of 'D' (0x44).
  EXPECT_EQ(Bytes(At(d81, 40, 1), At(d81, 40, 1) + 8), (Bytes{40, 2, 'D', 0xBB, 'I', 'D', 0xC0, 0}));
  EXPECT_EQ(Bytes(At(d81, 40, 2), At(d81, 40, 2) + 8), (Bytes{0, 0xFF, 'D', 0xBB, 'I', 'D', 0xC0, 0}));
  // An entry is a count and five bytes of bits, so track 40 is the 40th group of six. Sectors 0 to
  // 3 are in use, which leaves 36 free and the low four bits of the first byte clear.
  EXPECT_EQ(Bytes(At(d81, 40, 1) + 0x10 + 6 * 39, At(d81, 40, 1) + 0x10 + 6 * 40),
            (Bytes{36, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF}));  // track 40
}

// The expected images come from the fixture's own builder, so a mistake in the library's layout is
// not compared with itself. Names go in as small letters on one side and capitals on the other,
// and must give the same bytes.
TEST(ImageKinds, BlankLayoutsAgreeWithTheTestsOwn) {
  const Bytes d71 = cbm::FormattedImage(cbm::kKindD71, "disk", "id");
  const Bytes d81 = cbm::FormattedImage(cbm::kKindD81, "disk", "id");
  using testing_support::DiskKind;
  EXPECT_TRUE(d71 == testing_support::KindImage(DiskKind::kD71, "DISK", "ID").bytes);
  EXPECT_TRUE(d81 == testing_support::KindImage(DiskKind::kD81, "DISK", "ID").bytes);
  EXPECT_TRUE(cbm::FormattedImage(cbm::kKindD80, "disk", "id") ==
              testing_support::KindImage(DiskKind::kD80, "DISK", "ID").bytes);
  EXPECT_TRUE(cbm::FormattedImage(cbm::kKindD82, "disk", "id") ==
              testing_support::KindImage(DiskKind::kD82, "DISK", "ID").bytes);
}

TEST(ImageKinds, BlocksGoFromTheEndOfTheDiskDownPassingTheKeptTracks) {
  const struct {
    const cbm::Kind* kind;
    std::vector<cbm::Block> firsts;  // the first block of each new track, in turn
  } cases[] = {
      {&cbm::kKindD64, {{35, 16}, {34, 16}}},   {&cbm::kKindD71, {{70, 16}, {69, 16}}},
      {&cbm::kKindD81, {{80, 39}, {79, 39}}},   {&cbm::kKindD80, {{77, 22}, {76, 22}}},
      {&cbm::kKindD82, {{154, 22}, {153, 22}}},
  };
  for (const auto& c : cases) {
    cbm::MemoryDisk image = Blank(*c.kind);
    std::vector<cbm::Block> order;
    // Each block found must be allocated before the next search, or the same one would be found
    // again and the loop would not end.
    for (std::optional<cbm::Block> block; (block = cbm::FindFreeBlock(image)).has_value();) {
      ASSERT_TRUE(cbm::AllocateBlock(image, *block));
      order.push_back(*block);
    }
    cbm::BlockMap map = cbm::ReadMap(image);
    EXPECT_EQ(map.FreeBlocks(), 0u);
    // With nothing left free, a length equal to the blank disk's count means that no block was
    // handed out twice.
    EXPECT_EQ(order.size(), cbm::ReadMap(Blank(*c.kind)).FreeBlocks());
    for (cbm::Block own : cbm::MapSectors(*c.kind)) {
      EXPECT_EQ(std::find(order.begin(), order.end(), own), order.end());
    }
    EXPECT_EQ(order[0], c.firsts[0]);
    // One whole track further on, the next must begin: track 35 of a D64 takes places 0 to 16, so
    // place 17 is 34/16.
    EXPECT_EQ(order[c.kind->geometry->MaxSector(order[0].track) + 1u], c.firsts[1]);
    for (cbm::Block block : order) EXPECT_FALSE(c.kind->SystemTrack(block.track));
    // The tracks next to the directory go last: track 1's last sector, after track 19
    // (D64, D71) or 41 (D81).
    EXPECT_EQ(order.back(), (cbm::Block{1, 0}));
    auto after = std::find_if(order.begin(), order.end(),
                              [&](cbm::Block b) { return b.track < c.kind->directory_track; });
    // Stepping back one is valid because the first block of each kind here lies above the
    // directory track.
    EXPECT_EQ((after - 1)->track, c.kind->directory_track + 1);
    // Freed again, every block is free as on the blank disk.
    cbm::FreeBlocks(image, order);
    // std::equal takes its length from the first range alone, so the sizes are compared
    // separately.
    EXPECT_EQ(image.Bytes().size(), Blank(*c.kind).Bytes().size());
    EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), Blank(*c.kind).Bytes().begin()));
  }
}

TEST(ImageKinds, AShortImageWithoutAMapSectorIsNeverGrownByAChange) {
  // A D71 cut before 53/0: the second side has no map to repair or free into.
  Bytes bytes = cbm::FormattedImage(cbm::kKindD71, "CUT", "01");
  // 53/0 would begin at sector 683 + 17 * 21 = 1040, byte 266240; this cut falls before it, inside
  // a sector of track 42.
  bytes.resize(210908);
  cbm::MemoryDisk image(cbm::kD71, bytes);
  // The count of track 36 is still there in 18/0, but its bits were in 53/0, so the track is not
  // mapped.
  EXPECT_FALSE(cbm::ReadMap(image).Mapped(36));
  EXPECT_TRUE(cbm::ReadMap(image).Mapped(35));
  (void)cbm::RepairMap(image, true);
  EXPECT_EQ(image.Bytes().size(), bytes.size());
}

// Sectors 3 to 39 of track 40 are 37 sectors of 8 slots, 296 entries in all. They fill in rising
// order, so entry 8 is the first in 40/4.
TEST(ImageKinds, AD81DirectoryRunsThroughTrack40AndEndsEachNewSector) {
  cbm::MemoryDisk image = Blank(cbm::kKindD81);
  std::vector<cbm::Block> chain = {{40, 3}};
  cbm::BlockSet none(cbm::kD81);
  for (unsigned n = 0; n < 296; ++n) {
    std::optional<cbm::SlotPlace> place = cbm::FindFreeDirSlot(image);
    ASSERT_TRUE(place.has_value()) << n;
    EXPECT_EQ(place->sector, 3 + n / 8) << n;
    const cbm::Block sector{40, place->sector};
    const bool in_chain = std::find(chain.begin(), chain.end(), sector) != chain.end();
    // The linking sector is worked out from the chain as it stands before the new sector joins it,
    // so chain grows only after the entry is stored.
    const cbm::Block from = cbm::LinkingSector(cbm::kKindD81, place->sector, chain, none);
    cbm::StoreDirEntry(image, *place, cbm::BuildDirEntry(1, 0, "F" + std::to_string(n), 0), from, !in_chain);
    if (!in_chain) chain.push_back(sector);
  }
  EXPECT_FALSE(cbm::FindFreeDirSlot(image).has_value());
  cbm::Directory directory = cbm::ReadDirectory(image);
  EXPECT_EQ(directory.entries.size(), 296u);
  EXPECT_EQ(directory.chain.end, cbm::ChainEnd::kComplete);
  EXPECT_EQ(directory.sectors.size(), 37u);
  EXPECT_EQ(At(image, 40, 39)[0], 0);
  EXPECT_EQ(At(image, 40, 39)[1], 0xFF);
  // Every directory sector is in use in the map of tracks 1 to 40.
  cbm::BlockMap map = cbm::ReadMap(image);
  EXPECT_EQ(map.Count(40), 0u);
  // The total is that of the blank disk, although track 40 lost its 36 free blocks: the
  // directory's track is not counted in it.
  EXPECT_EQ(map.FreeBlocks(), 3160u);
}

}  // namespace
