// Image geometry, sector transfer and the block availability map, on real image files.

#include <gtest/gtest.h>
#include <filesystem>

#include "d64/bam.h"
#include "d64/directory.h"
#include "d64/geometry.h"
#include "d64/sector.h"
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

TEST(Geometry, BlockIndexAtEveryZoneBorder) {
  d64::BuildTables();
  struct Case {
    int track, sector;
    uint16_t block;
  };
  const Case cases[] = {
      {1, 0, 0},        {1, 20, 20},      {2, 0, 21},       {17, 20, 356},    {18, 0, 357},
      {18, 18, 375},    {19, 0, 376},     {24, 18, 489},    {25, 0, 490},     {30, 17, 597},
      {31, 0, 598},     {35, 16, 682},    {18, 19, 0xFFFF}, {18, 20, 0xFFFF}, {25, 18, 0xFFFF},
      {30, 20, 0xFFFF}, {35, 17, 0xFFFF}, {35, 20, 0xFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(d64::BlockIndex[c.track][c.sector], c.block) << c.track << "/" << c.sector;
  const std::pair<int, int> max_sectors[] = {{1, 20},  {17, 20}, {18, 18}, {24, 18},
                                             {25, 17}, {30, 17}, {31, 16}, {35, 16}};
  for (auto [track, max] : max_sectors) {
    EXPECT_EQ(d64::MaxSector[track], max);
    EXPECT_EQ(d64::ZoneMaxSector(static_cast<uint8_t>(track)), max);
  }
  const uint8_t order[] = {0, 1, 4, 7, 10, 13, 16, 2, 5, 8, 11, 14, 17, 3, 6, 9, 12, 15, 18};
  for (int i = 0; i <= 18; ++i) EXPECT_EQ(d64::DirSectorOrder[i], order[i]) << i;
}

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d64::BuildTables();
    Use(BlankImage());
  }
  void Use(const Bytes& bytes) {
    WriteFile(path(), bytes);
    d64::SetImageFile(path());
  }
  std::string path() const { return dir / "image.d64"; }
  Bytes Image() const { return ReadFile(path()); }
  ScratchDir dir;
};

TEST_F(ImageFileTest, EveryBlockReadsAndWritesBackUnchanged) {
  Bytes image(testing_support::kImageSize);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 256);
  image.insert(image.end(), {'t', 'a', 'i', 'l'});  // bytes beyond the 683 blocks
  Use(image);
  for (uint8_t t = 1; t <= 35; ++t) {
    for (uint8_t s = 0; s <= d64::MaxSector[t]; ++s) {
      d64::SectorBuffer buffer;
      d64::ReadSector(t, s, buffer);
      ASSERT_TRUE(std::equal(buffer.begin(), buffer.end(), image.begin() + SectorOffset(t, s)));
      d64::WriteSector(t, s, buffer);
    }
  }
  EXPECT_EQ(Image(), image);
}

TEST_F(ImageFileTest, WriteLandsAtTheBlockOffset) {
  d64::SectorBuffer buffer;
  buffer.fill(0x5A);
  d64::WriteSector(25, 3, buffer);
  Bytes expected = BlankImage();
  std::fill_n(expected.begin() + (490 + 3) * 256, 256, 0x5A);
  EXPECT_EQ(Image(), expected);
}

TEST_F(ImageFileTest, ShortImageReadsUpToItsEndAndGrowsWhenWrittenPastIt) {
  Bytes image = BlankImage();
  image.resize(91648);  // ends after track 18 sector 0
  Use(image);
  d64::SectorBuffer bam;
  d64::ReadSector(18, 0, bam);
  EXPECT_EQ(bam[0], 18);
  EXPECT_EXIT(d64::ReadSector(18, 1, bam), ::testing::ExitedWithCode(100), "");
  d64::SectorBuffer last;
  last.fill(0xEE);
  d64::WriteSector(35, 16, last);
  Bytes grown = Image();
  ASSERT_EQ(grown.size(), testing_support::kImageSize);
  EXPECT_TRUE(std::all_of(grown.begin() + 91648, grown.end() - 256, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(grown.back(), 0xEE);
}

TEST_F(ImageFileTest, ReadOnlyImageIsRefusedEvenForReading) {
  std::filesystem::permissions(path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  d64::SectorBuffer buffer;
  EXPECT_EXIT(d64::ReadSector(18, 0, buffer), ::testing::ExitedWithCode(5), "");
}

TEST_F(ImageFileTest, SectorThatDoesNotExistNeverReachesTheImage) {
  d64::SectorBuffer buffer{};
  EXPECT_EXIT(d64::WriteSector(18, 19, buffer), ::testing::ExitedWithCode(158), "");
  EXPECT_EXIT(d64::WriteSector(36, 0, buffer), ::testing::ExitedWithCode(158), "");
  EXPECT_EQ(Image(), BlankImage());
}

TEST_F(ImageFileTest, BlankImageHas664FreeBlocksHandedOutFromTheEnd) {
  EXPECT_EQ(d64::BlocksFree(), 664);
  uint8_t t = 0, s = 0;
  ASSERT_EQ(d64::FindFreeBlock(t, s), 0);
  EXPECT_EQ(t, 35);
  EXPECT_EQ(s, 16);
  ASSERT_EQ(d64::AllocateBlock(35, 16), 0);
  Bytes image = Image();
  EXPECT_EQ(image[kBamOffset + 143], 0x00);  // bit 0 of the third map byte cleared
  EXPECT_EQ(image[kBamOffset + 140], 16);
  ASSERT_EQ(d64::FindFreeBlock(t, s), 0);
  EXPECT_EQ(t, 35);
  EXPECT_EQ(s, 15);
  EXPECT_EQ(d64::BlocksFree(), 663);
}

TEST_F(ImageFileTest, AllocateClearsTheRightBitAndKeepsEveryOtherByte) {
  Bytes image = BlankImage();
  for (int i = 144; i < 256; ++i) image[kBamOffset + i] = static_cast<uint8_t>(i);
  image[kBamOffset + 2] = 0x77;
  image[kBamOffset + 3] = 0x88;
  Use(image);
  ASSERT_EQ(d64::AllocateBlock(17, 20), 0);
  ASSERT_EQ(d64::AllocateBlock(1, 8), 0);
  image[kBamOffset + 71] &= static_cast<uint8_t>(~0x10);
  image[kBamOffset + 68] -= 1;
  image[kBamOffset + 6] &= static_cast<uint8_t>(~0x01);
  image[kBamOffset + 4] -= 1;
  EXPECT_EQ(Image(), image);
}

TEST_F(ImageFileTest, AllocatingABlockInUseChangesNothing) {
  ASSERT_EQ(d64::AllocateBlock(35, 16), 0);
  auto before = std::filesystem::last_write_time(path());
  Bytes image = Image();
  EXPECT_EQ(d64::AllocateBlock(35, 16), -1);
  EXPECT_EQ(d64::AllocateBlock(18, 5), -1);  // the directory track is never handed out
  EXPECT_EQ(Image(), image);
  EXPECT_EQ(std::filesystem::last_write_time(path()), before);
}

TEST_F(ImageFileTest, CountAlreadyZeroStaysZero) {
  Bytes image = BlankImage();
  image[kBamOffset + 4 * 20] = 0;  // track 20: map says free, count says none
  Use(image);
  ASSERT_EQ(d64::AllocateBlock(20, 0), 0);
  EXPECT_EQ(Image()[kBamOffset + 4 * 20], 0);
}

TEST_F(ImageFileTest, FindFreeBlockFollowsTheMapsAlone) {
  Bytes image = BlankImage();
  for (int t = 19; t <= 35; ++t) {
    for (int b = 1; b <= 3; ++b) image[kBamOffset + 4 * t + b] = 0;  // counts left as they are
  }
  Use(image);
  uint8_t t = 9, s = 9;
  ASSERT_EQ(d64::FindFreeBlock(t, s), 0);
  EXPECT_EQ(t, 17);
  EXPECT_EQ(s, 20);
  EXPECT_EQ(d64::BlocksFree(), 664);  // counts are added even where maps disagree

  for (int tr = 1; tr <= 17; ++tr) {
    for (int b = 1; b <= 3; ++b) image[kBamOffset + 4 * tr + b] = 0;
  }
  Use(image);  // only track 18 still shows free blocks
  EXPECT_EQ(d64::FindFreeBlock(t, s), -1);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(s, 0);
}

}  // namespace

namespace {

TEST(DirEntryLayout, NameSizeAndPadding) {
  d64::DirEntry entry = d64::BuildDirEntry(35, 16, "ab.c5", 300);
  const uint8_t expected[32] = {0,    0,    0x82, 35,   16,   'A',  'B',  '.',  'C',  '5',  0xA0,
                                0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0,
                                0,    0,    0,    0,    0,    0,    0,    0,    0x2C, 0x01};
  EXPECT_TRUE(std::equal(entry.begin(), entry.end(), expected));
  // Bytes above $7F stay as they are; a name longer than the field is cut.
  entry = d64::BuildDirEntry(0, 0, "\xe9xyzxyzxyzxyzxyzxyz", 0);
  EXPECT_EQ(entry[5], 0xE9);
  EXPECT_EQ(entry[20], 'Z');
  EXPECT_EQ(entry[21], 0);
}

TEST_F(ImageFileTest, FullDirectoryReportsItsLastSlot) {
  Bytes image = BlankImage();
  for (int s = 1; s <= 18; ++s) {
    for (int slot = 0; slot < 8; ++slot) image[SectorOffset(18, s) + 32 * slot + 2] = 0x82;
  }
  Use(image);
  uint8_t t = 0, s = 0, slot = 0;
  EXPECT_EQ(d64::FindFreeDirSlot(t, s, slot), -1);
  EXPECT_EQ(t, 18);
  EXPECT_EQ(s, 18);
  EXPECT_EQ(slot, 7);
  image[SectorOffset(18, 18) + 32 * 7 + 2] = 0;  // the very last slot in the order
  Use(image);
  EXPECT_EQ(d64::FindFreeDirSlot(t, s, slot), 0);
  EXPECT_EQ(s, 18);
  EXPECT_EQ(slot, 7);
}

TEST_F(ImageFileTest, StoringInSectorOneLinksItFromTheBamAndKeepsTheRest) {
  Bytes image = BlankImage();
  for (int i = 144; i < 256; ++i) image[kBamOffset + i] = static_cast<uint8_t>(i);
  image[kBamOffset] = 0;
  image[kBamOffset + 1] = 0;
  Use(image);
  d64::StoreDirEntry(1, 0, d64::BuildDirEntry(35, 16, "X", 1));
  Bytes after = Image();
  image[kBamOffset] = 18;
  image[kBamOffset + 1] = 1;
  std::copy_n(after.begin() + SectorOffset(18, 1) + 2, 30, image.begin() + SectorOffset(18, 1) + 2);
  EXPECT_EQ(after, image);
  EXPECT_EQ(after[SectorOffset(18, 1) + 1], 0xFF);  // the sector's own link stays
}

}  // namespace
