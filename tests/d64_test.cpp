// Image geometry, sector transfer and the block availability map, on real image files.

#include <gtest/gtest.h>
#include <filesystem>

#include "cbmdisk/access/file_disk.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/dir_store.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/layout/geometry.h"
#include "tests/image_fixture.h"
#include "tests/scratch_dir.h"

namespace {

using testing_support::BlankImage;
using testing_support::Bytes;
using testing_support::kBamOffset;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::SectorOffset;
using testing_support::WriteFile;

// Each zone border is tried from both sides, because a wrong sectors-per-track count shifts each
// block number after it. Tracks 1 to 17 have 21 sectors and 18 to 24 have 19, so 25/0 must be 17 *
// 21 + 7 * 19 = 490.
TEST(Geometry, BlockNumbersAtEveryZoneBorderOfBothTrackCounts) {
  struct Case {
    int track, sector;
    int block35, block40;  // -1: no such sector
  };
  // The -1 rows include sectors that are valid only in a neighbouring zone: 18/19 without a range
  // check would come out as 357 + 19 = 376, which is really 19/0.
  const Case cases[] = {
      {1, 0, 0, 0},       {1, 20, 20, 20},    {2, 0, 21, 21},     {17, 20, 356, 356}, {18, 0, 357, 357},
      {18, 18, 375, 375}, {19, 0, 376, 376},  {24, 18, 489, 489}, {25, 0, 490, 490},  {30, 17, 597, 597},
      {31, 0, 598, 598},  {35, 16, 682, 682}, {36, 0, -1, 683},   {40, 16, -1, 767},  {18, 19, -1, -1},
      {18, 20, -1, -1},   {25, 18, -1, -1},   {30, 20, -1, -1},   {35, 17, -1, -1},   {35, 20, -1, -1},
      {40, 17, -1, -1},   {41, 0, -1, -1},    {0, 0, -1, -1},     {17, 21, -1, -1},
  };
  for (const Case& c : cases) {
    cbm::Block block{static_cast<uint8_t>(c.track), static_cast<uint8_t>(c.sector)};
    // A missing block number becomes 0xFFFF, far above the highest real one (767), so a single
    // comparison covers both hits and refusals.
    EXPECT_EQ(cbm::kD64.BlockNumber(block).value_or(0xFFFF), c.block35 < 0 ? 0xFFFF : c.block35)
        << c.track << "/" << c.sector;
    EXPECT_EQ(cbm::kD64FortyTracks.BlockNumber(block).value_or(0xFFFF), c.block40 < 0 ? 0xFFFF : c.block40)
        << c.track << "/" << c.sector;
  }
  const std::pair<int, int> max_sectors[] = {{1, 20},  {17, 20}, {18, 18}, {24, 18}, {25, 17},
                                             {30, 17}, {31, 16}, {35, 16}, {36, 16}, {40, 16}};
  for (auto [track, max] : max_sectors)
    EXPECT_EQ(cbm::kD64FortyTracks.MaxSector(static_cast<uint8_t>(track)), max);
  EXPECT_EQ(cbm::kD64.ImageSize(), 174848u);
  EXPECT_EQ(cbm::kD64FortyTracks.ImageSize(), 196608u);
  // After sector 0 the directory order steps by three in three passes, from 1 to 16, from 2 to 17
  // and from 3 to 18, so each of the 19 sectors comes up once.
  const uint8_t order[] = {0, 1, 4, 7, 10, 13, 16, 2, 5, 8, 11, 14, 17, 3, 6, 9, 12, 15, 18};
  for (int i = 0; i <= 18; ++i) EXPECT_EQ(cbm::kFiveQuarterDirOrder[i], order[i]) << i;
}

// Gives each test its own folder with a blank image. Tests change the file through Use() and look
// at the raw result through Image(), so the expected bytes don't depend on the disk object under
// test.
class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(BlankImage()); }
  void Use(const Bytes& bytes) { WriteFile(path(), bytes); }
  std::string path() const { return dir / "image.d64"; }
  Bytes Image() const { return ReadFile(path()); }
  // Must stay declared before disk, whose initializer calls path() and so needs the folder's name.
  ScratchDir dir;
  // Built before SetUp() writes the image, and tests replace the file while it lives, so the disk
  // has to work from the file as it is at each call.
  cbm::FileDisk disk{cbm::kKindD64, path()};
};

TEST_F(ImageFileTest, EveryBlockReadsAndWritesBackUnchanged) {
  Bytes image(testing_support::kImageSize);
  // i * 7 repeats every 256 bytes, so i / 256 is what sets neighbouring blocks apart: block 0
  // starts with 0, block 1 with 1. A transfer that is one block off therefore fails.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 256);
  image.insert(image.end(), {'t', 'a', 'i', 'l'});  // bytes beyond the 683 blocks
  Use(image);
  for (uint8_t t = 1; t <= 35; ++t) {
    for (uint8_t s = 0; s <= cbm::kD64.MaxSector(t); ++s) {
      cbm::SectorBuffer buffer;
      disk.ReadSector({t, s}, buffer);
      ASSERT_TRUE(std::equal(buffer.begin(), buffer.end(), image.begin() + SectorOffset(t, s)));
      disk.WriteSector({t, s}, buffer);
    }
  }
  EXPECT_EQ(Image(), image);
}

TEST_F(ImageFileTest, WriteLandsAtTheBlockOffset) {
  cbm::SectorBuffer buffer;
  buffer.fill(0x5A);
  disk.WriteSector({25, 3}, buffer);
  Bytes expected = BlankImage();
  // The offset is worked out by hand: 25/0 is block 490, so 25/3 is block 493 and starts at byte
  // 126,208.
  std::fill_n(expected.begin() + (490 + 3) * 256, 256, 0x5A);
  EXPECT_EQ(Image(), expected);
}

TEST_F(ImageFileTest, ShortImageReadsUpToItsEndAndGrowsWhenWrittenPastIt) {
  Bytes image = BlankImage();
  image.resize(91648);  // ends after track 18 sector 0
  Use(image);
  cbm::SectorBuffer bam;
  disk.ReadSector({18, 0}, bam);
  EXPECT_EQ(bam[0], 18);
  // The exit happens in a child process, so the test goes on with the same disk afterwards. The
  // empty pattern accepts whatever is written to standard error.
  EXPECT_EXIT(disk.ReadSector({18, 1}, bam), ::testing::ExitedWithCode(100), "");
  cbm::SectorBuffer last;
  last.fill(0xEE);
  // 35/16 is the last of the 683 blocks, so this one write must bring the file to full length,
  // with zeros between the old end and the new block.
  disk.WriteSector({35, 16}, last);
  Bytes grown = Image();
  ASSERT_EQ(grown.size(), testing_support::kImageSize);
  EXPECT_TRUE(std::all_of(grown.begin() + 91648, grown.end() - 256, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(grown.back(), 0xEE);
}

TEST_F(ImageFileTest, ReadOnlyImageIsRefusedEvenForReading) {
  // Only the write permission goes; the read permission stays, so status 5 comes from the image
  // not being writable.
  std::filesystem::permissions(path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  cbm::SectorBuffer buffer;
  EXPECT_EXIT(disk.ReadSector({18, 0}, buffer), ::testing::ExitedWithCode(5), "");
}

TEST_F(ImageFileTest, SectorThatDoesNotExistNeverReachesTheImage) {
  cbm::SectorBuffer buffer{};
  // Unchecked arithmetic would put 18/19 on top of 19/0, and 36/0 right behind the end of a
  // 35-track image. The file is shared with the child process, so the comparison below would show
  // such a write.
  EXPECT_EXIT(disk.WriteSector({18, 19}, buffer), ::testing::ExitedWithCode(158), "");
  EXPECT_EXIT(disk.WriteSector({36, 0}, buffer), ::testing::ExitedWithCode(158), "");
  EXPECT_EQ(Image(), BlankImage());
}

TEST_F(ImageFileTest, BlankImageHas664FreeBlocksHandedOutFromTheEnd) {
  // 683 blocks less the 19 of track 18, which are not counted as free.
  EXPECT_EQ(cbm::BlocksFree(disk), 664);
  EXPECT_EQ(cbm::FindFreeBlock(disk), (cbm::Block{35, 16}));
  ASSERT_TRUE(cbm::AllocateBlock(disk, {35, 16}));
  Bytes image = Image();
  // A track's entry is four bytes at 4 * track: the free count, then three map bytes with sector 0
  // in bit 0 of the first. For track 35 the count is at 140, and sector 16 is the only one in byte
  // 143, so that byte drops to zero.
  EXPECT_EQ(image[kBamOffset + 143], 0x00);  // bit 0 of the third map byte cleared
  EXPECT_EQ(image[kBamOffset + 140], 16);
  EXPECT_EQ(cbm::FindFreeBlock(disk), (cbm::Block{35, 15}));
  EXPECT_EQ(cbm::BlocksFree(disk), 663);
}

TEST_F(ImageFileTest, AllocateClearsTheRightBitAndKeepsEveryOtherByte) {
  Bytes image = BlankImage();
  // The last track entry ends at byte 143. Filling what follows, and bytes 2 and 3 before the
  // first entry, with distinct values exposes an update that rebuilds the sector instead of
  // changing it in place.
  for (int i = 144; i < 256; ++i) image[kBamOffset + i] = static_cast<uint8_t>(i);
  image[kBamOffset + 2] = 0x77;
  image[kBamOffset + 3] = 0x88;
  Use(image);
  ASSERT_TRUE(cbm::AllocateBlock(disk, {17, 20}));
  ASSERT_TRUE(cbm::AllocateBlock(disk, {1, 8}));
  // Sector 20 is bit 20 % 8 = 4 of map byte 20 / 8 = 2, hence 68 + 1 + 2 = 71 and mask 0x10.
  // Sector 8 of track 1 is bit 0 of its second map byte, 4 + 1 + 1 = 6.
  image[kBamOffset + 71] &= static_cast<uint8_t>(~0x10);
  image[kBamOffset + 68] -= 1;
  image[kBamOffset + 6] &= static_cast<uint8_t>(~0x01);
  image[kBamOffset + 4] -= 1;
  EXPECT_EQ(Image(), image);
}

TEST_F(ImageFileTest, FreeingGivesBackTheBitsAndTheCounts) {
  // Two of the blocks share track 35, so its count has to rise twice, from 15 back to 17.
  const cbm::Block taken[] = {{35, 16}, {35, 15}, {1, 0}, {17, 20}};
  for (cbm::Block block : taken) ASSERT_TRUE(cbm::AllocateBlock(disk, block));
  cbm::FreeBlocks(disk, taken);
  EXPECT_EQ(Image(), BlankImage());
  // A block already free stays free, its count unraised.
  cbm::FreeBlocks(disk, taken);
  EXPECT_EQ(Image(), BlankImage());
}

TEST_F(ImageFileTest, AllocatingABlockInUseChangesNothing) {
  ASSERT_TRUE(cbm::AllocateBlock(disk, {35, 16}));
  // Equal bytes alone would not reveal a sector rewritten with the same contents; the file time
  // does.
  auto before = std::filesystem::last_write_time(path());
  Bytes image = Image();
  EXPECT_FALSE(cbm::AllocateBlock(disk, {35, 16}));
  EXPECT_FALSE(cbm::AllocateBlock(disk, {18, 5}));  // the directory track is never handed out
  EXPECT_EQ(Image(), image);
  EXPECT_EQ(std::filesystem::last_write_time(path()), before);
}

TEST_F(ImageFileTest, CountAlreadyZeroStaysZero) {
  Bytes image = BlankImage();
  image[kBamOffset + 4 * 20] = 0;  // track 20: map says free, count says none
  Use(image);
  ASSERT_TRUE(cbm::AllocateBlock(disk, {20, 0}));
  // An unguarded decrement of the count byte would wrap from 0 to 255.
  EXPECT_EQ(Image()[kBamOffset + 4 * 20], 0);
}

TEST_F(ImageFileTest, FindFreeBlockFollowsTheMapsAlone) {
  Bytes image = BlankImage();
  for (int t = 19; t <= 35; ++t) {
    for (int b = 1; b <= 3; ++b) image[kBamOffset + 4 * t + b] = 0;  // counts left as they are
  }
  Use(image);
  // With the maps of 19 to 35 empty, the search from the end has to pass over track 18 and carry
  // on at the top of track 17, although the counts above still promise free blocks.
  EXPECT_EQ(cbm::FindFreeBlock(disk), (cbm::Block{17, 20}));
  EXPECT_EQ(cbm::BlocksFree(disk), 664);  // counts are added even where maps disagree

  for (int tr = 1; tr <= 17; ++tr) {
    for (int b = 1; b <= 3; ++b) image[kBamOffset + 4 * tr + b] = 0;
  }
  Use(image);  // only track 18 still shows free blocks
  EXPECT_EQ(cbm::FindFreeBlock(disk), std::nullopt);
}

}  // namespace

namespace {

TEST(DirEntryLayout, NameSizeAndPadding) {
  // The name field is 16 bytes from offset 5, and the block count is stored low byte first: 300 =
  // 0x012C gives 0x2C, 0x01.
  cbm::DirEntry entry = cbm::BuildDirEntry(35, 16, "ab.c5", 300);
  const uint8_t expected[32] = {0,    0,    0x82, 35,   16,   'A',  'B',  '.',  'C',  '5',  0xA0,
                                0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0,
                                0,    0,    0,    0,    0,    0,    0,    0,    0x2C, 0x01};
  EXPECT_TRUE(std::equal(entry.begin(), entry.end(), expected));
  // Bytes above $7F stay as they are; a name longer than the field is cut.
  entry = cbm::BuildDirEntry(0, 0, "\xe9xyzxyzxyzxyzxyzxyz", 0);
  EXPECT_EQ(entry[5], 0xE9);
  // The name has 19 characters. The 16 kept are the 0xE9 byte and five times "xyz", so the field
  // ends in an upper-cased Z and byte 21 is not overrun.
  EXPECT_EQ(entry[20], 'Z');
  EXPECT_EQ(entry[21], 0);
}

TEST_F(ImageFileTest, FullDirectoryHasNoFreeSlotButItsLastSlotCounts) {
  Bytes image = BlankImage();
  for (int s = 1; s <= 18; ++s) {
    // Byte 2 of a 32-byte slot is the file type, and a nonzero one is enough to make the slot
    // taken. This fills all 18 * 8 = 144 slots.
    for (int slot = 0; slot < 8; ++slot) image[SectorOffset(18, s) + 32 * slot + 2] = 0x82;
  }
  Use(image);
  EXPECT_FALSE(cbm::FindFreeDirSlot(disk).has_value());
  image[SectorOffset(18, 18) + 32 * 7 + 2] = 0;  // the very last slot in the order
  Use(image);
  std::optional<cbm::SlotPlace> place = cbm::FindFreeDirSlot(disk);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->sector, 18);
  EXPECT_EQ(place->slot, 7);
}

TEST_F(ImageFileTest, StoringInSectorOneLinksItFromTheBamAndKeepsTheRest) {
  Bytes image = BlankImage();
  for (int i = 144; i < 256; ++i) image[kBamOffset + i] = static_cast<uint8_t>(i);
  // With the link in the map sector wiped, storing an entry has to put 18/1 back there as well.
  image[kBamOffset] = 0;
  image[kBamOffset + 1] = 0;
  Use(image);
  cbm::StoreDirEntry(disk, {1, 0}, cbm::BuildDirEntry(35, 16, "X", 1));
  Bytes after = Image();
  image[kBamOffset] = 18;
  image[kBamOffset + 1] = 1;
  // Takes over the entry's own 30 bytes, so the comparison is about everything around them. Bytes
  // 0 and 1 are left out on purpose: in slot 0 they are the sector's link, which the zeros at the
  // start of a built entry must not overwrite.
  std::copy_n(after.begin() + SectorOffset(18, 1) + 2, 30, image.begin() + SectorOffset(18, 1) + 2);
  EXPECT_EQ(after, image);
  EXPECT_EQ(after[SectorOffset(18, 1) + 1], 0xFF);  // the sector's own link stays
}

}  // namespace
