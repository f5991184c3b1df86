// IMGPUT copying host files into images, run as the real binary and read back with
// the independent reader.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "tests/d64_reader.h"
#include "tests/image_fixture.h"
#include "tests/run_tool.h"
#include "tests/zipcode_encoder.h"

namespace {

using namespace testing_support;

Bytes Pattern(size_t size, uint8_t seed = 1) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7 + i / 254);
  return b;
}

std::string Report(int free_blocks, const std::string& image = "DISK.D64") {
  return "\r\nImgPut - Copy files to Retrox .D64 image\r\nDisk Image File: " + image + "\r\n     " +
         std::to_string(free_blocks) + " blocks free.\r\n";
}

std::string Copied(const std::string& name, int shown, int marks) {
  return "   " + name + " - " + std::to_string(shown) + " blocks... " +
         std::string(static_cast<size_t>(marks), 'o') + "  Copied\r\n";
}

std::string Refused(const std::string& name, uint32_t shown) {
  return "   " + name + " - " + std::to_string(shown) + " blocks...  Not enough disk space\r\n";
}

const uint8_t* At(const Bytes& image, int track, int sector) {
  return image.data() + SectorOffset(track, sector);
}

// An image whose directory slots are in use, sector by sector (byte 2 of each slot).
void FillDirSectors(Bytes& image, std::initializer_list<int> sectors) {
  for (int s : sectors) {
    for (int slot = 0; slot < 8; ++slot) image[SectorOffset(18, s) + 32 * slot + 2] = 0x81;
  }
}

// A BAM with only the given number of blocks free, the last ones of the disk order.
Bytes ImageWithFree(int free_blocks) {
  Bytes image = BlankImage();
  int keep = free_blocks;
  for (int t = 35; t >= 1; --t) {
    if (t == 18) continue;
    for (int s = MaxSectorOf(t); s >= 0; --s) {
      if (keep > 0) {
        --keep;
      } else {
        MarkUsed(image, t, s);
      }
    }
  }
  return image;
}

class ImgputCopy : public ::testing::Test {
 protected:
  void Put(const std::string& name, const Bytes& bytes) { WriteFile(dir / name, bytes); }
  ToolRun Run(const std::string& mask, const std::string& image = "DISK.D64") {
    return RunTool(ImgputBinary(), {image, mask}, dir.path());
  }
  Bytes Image() { return ReadFile(dir / "DISK.D64"); }
  ImageContents Contents() {
    ImageContents c = ReadImage(Image());
    for (const std::string& p : c.problems) ADD_FAILURE() << p;
    return c;
  }
  ScratchDir dir;
};

TEST_F(ImgputCopy, WorkedExampleByteForByte) {
  Put("DISK.D64", BlankImage());
  Bytes game = Pattern(600);
  Put("GAME.PRG", game);
  ToolRun run = Run("*.prg");
  EXPECT_EQ(run.output, Report(664) + "   GAME.PRG - 2 blocks... ooo  Copied\r\n");
  EXPECT_EQ(run.status, 0);

  Bytes image = Image();
  const uint8_t* entry = At(image, 18, 1);
  EXPECT_EQ(entry[0], 0);  // the sector's own link stays
  EXPECT_EQ(entry[1], 0xFF);
  const uint8_t expected_entry[30] = {0x82, 35,   16,   'G',  'A',  'M',  'E',  '.',  'P',  'R',
                                      'G',  0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    2,    0};
  EXPECT_TRUE(std::equal(expected_entry, expected_entry + 30, entry + 2));
  const uint8_t* bam = At(image, 18, 0);
  EXPECT_EQ(bam[0], 18);
  EXPECT_EQ(bam[1], 1);
  EXPECT_EQ(bam[140], 14);                     // track 35: three fewer free
  EXPECT_EQ(bam[143], 0x01 & ~0x01);           // sector 16 in use
  EXPECT_EQ(bam[142], 0xFF & ~(0x80 | 0x40));  // sectors 15 and 14 in use
  EXPECT_EQ(At(image, 35, 16)[0], 35);
  EXPECT_EQ(At(image, 35, 16)[1], 15);
  EXPECT_EQ(At(image, 35, 15)[0], 35);
  EXPECT_EQ(At(image, 35, 15)[1], 14);
  EXPECT_EQ(At(image, 35, 14)[0], 0);
  EXPECT_EQ(At(image, 35, 14)[1], 93);
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 1u);
  EXPECT_EQ(contents.files[0].data, game);
  // Only the entry, the BAM and the three blocks changed.
  Bytes expected = BlankImage();
  for (auto [t, s] : {std::pair{18, 0}, {18, 1}, {35, 16}, {35, 15}, {35, 14}}) {
    std::copy_n(At(image, t, s), 256, expected.begin() + SectorOffset(t, s));
  }
  EXPECT_EQ(image, expected);
}

TEST_F(ImgputCopy, WorkedSizes) {
  struct Case {
    uint32_t size;
    int shown, occupied, last_data, last_byte1;
  } cases[] = {{0, 0, 1, 0, 1},   {126, 0, 1, 126, 127}, {127, 1, 1, 127, 128}, {253, 1, 1, 253, 254},
               {254, 1, 2, 0, 1}, {381, 2, 2, 127, 128}, {600, 2, 3, 92, 93}};
  for (const Case& c : cases) {
    Put("DISK.D64", BlankImage());
    Bytes bytes = Pattern(c.size, static_cast<uint8_t>(c.size));
    Put("F.PRG", bytes);
    ToolRun run = Run("F.PRG");
    EXPECT_EQ(run.output, Report(664) + Copied("F.PRG", c.shown, c.occupied)) << c.size;
    ImageContents contents = Contents();
    ASSERT_EQ(contents.files.size(), 1u);
    const ImageFile& f = contents.files[0];
    EXPECT_EQ(f.blocks, c.shown) << c.size;
    ASSERT_EQ(f.chain.size(), static_cast<size_t>(c.occupied)) << c.size;
    Bytes image = Image();
    const uint8_t* last = At(image, f.chain.back().first, f.chain.back().second);
    EXPECT_EQ(last[1], c.last_byte1) << c.size;
    EXPECT_EQ(f.data, bytes) << c.size;
    EXPECT_EQ(static_cast<int>(f.data.size() - 254 * (f.chain.size() - 1)), c.last_data);
    std::filesystem::remove(dir / "F.PRG");
  }
}

TEST_F(ImgputCopy, DirectoryFillsSectorsInTheirOrderAndLinksThem) {
  Put("DISK.D64", BlankImage());
  for (int i = 1; i <= 9; ++i) Put("F" + std::to_string(i) + ".PRG", Pattern(10, static_cast<uint8_t>(i)));
  ToolRun run = Run("F?.PRG");
  ASSERT_EQ(run.status, 0);
  Bytes image = Image();
  EXPECT_EQ(At(image, 18, 1)[0], 18);
  EXPECT_EQ(At(image, 18, 1)[1], 4);  // sector 1 now links to 18/4
  EXPECT_EQ(At(image, 18, 4)[0], 0);  // 18/4 keeps the link bytes it had
  EXPECT_EQ(At(image, 18, 4)[1], 0);
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 9u);
  EXPECT_EQ(contents.files[8].name, "F9.PRG");
  EXPECT_EQ(contents.files[8].dir_sector, 4);
  EXPECT_EQ(contents.files[8].dir_slot, 0);
}

TEST_F(ImgputCopy, ASectorThatComesIntoTheDirectoryIsMarkedInUse) {
  Bytes image = BlankImage();
  FillDirSectors(image, {1});
  Put("DISK.D64", image);
  Put("A.PRG", Pattern(10));
  Put("B.PRG", Pattern(20));
  ASSERT_EQ(Run("A.PRG").status, 0);  // slot 0 of sector 4
  Bytes after = Image();
  const uint8_t* bam = At(after, 18, 0);
  EXPECT_EQ(bam[72], 16);            // track 18: 17 free before
  EXPECT_EQ(bam[73], 0xFF & ~0x13);  // sectors 0, 1 and now 4 in use
  EXPECT_EQ(bam[74], 0xFF);
  EXPECT_EQ(bam[75], 0x07);
  ASSERT_EQ(Run("B.PRG").status, 0);  // slot 1 of sector 4: the map stays
  EXPECT_TRUE(std::equal(bam + 72, bam + 76, At(Image(), 18, 0) + 72));
  // The free space reported never counts track 18.
  EXPECT_EQ(RunTool(ImgputBinary(), {"DISK.D64"}, dir.path()).output, Report(662));
}

TEST_F(ImgputCopy, EveryWordFromTheSecondOnIsAPattern) {
  // As a shell passes `*.prg` expanded: each word in turn, its matches in name order;
  // a word that finds nothing adds no line, a file named twice is copied twice.
  Put("DISK.D64", BlankImage());
  Put("B.PRG", Pattern(300, 2));
  Put("A.PRG", Pattern(10, 1));
  Put("C.SEQ", Pattern(600, 3));
  ToolRun run = RunTool(ImgputBinary(), {"DISK.D64", "b.prg", "NOTHING*", "*.seq", "?.PRG"}, dir.path());
  EXPECT_EQ(run.output, Report(664) + Copied("B.PRG", 1, 2) + Copied("C.SEQ", 2, 3) + Copied("A.PRG", 0, 1) +
                            Copied("B.PRG", 1, 2));
  EXPECT_EQ(run.status, 0);
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 4u);
  EXPECT_EQ(contents.files[0].data, Pattern(300, 2));
  EXPECT_EQ(contents.files[1].data, Pattern(600, 3));
  EXPECT_EQ(contents.files[2].data, Pattern(10, 1));
  EXPECT_EQ(contents.files[3].data, Pattern(300, 2));
  EXPECT_NE(contents.files[0].chain, contents.files[3].chain);
}

TEST_F(ImgputCopy, LongNamesAreUsedWhole) {
  // An image path over 255 bytes and a pattern over 79; files named by their first
  // 79 bytes are never touched.
  std::string deep = std::string(70, 'd') + "/" + std::string(70, 'e') + "/" + std::string(70, 'f') + "/";
  std::string other = std::string(70, 'x') + "/" + std::string(70, 'y') + "/";
  std::filesystem::create_directories(dir / deep);
  std::filesystem::create_directories(dir / other);
  std::string image = deep + std::string(100, 'i') + ".d64";
  std::string host = other + std::string(90, 'h') + ".prg";
  Put(image, BlankImage());
  Put(host, Pattern(400));
  Put(image.substr(0, 79), {7});  // these names lie in the first folder
  Put(host.substr(0, 79), {8});
  ToolRun run = RunTool(ImgputBinary(), {image, host}, dir.path());
  EXPECT_EQ(run.output,
            Report(664, std::string(100, 'i') + ".d64") + Copied(std::string(90, 'h') + ".prg", 2, 2));
  EXPECT_EQ(run.status, 0);
  ImageContents contents = ReadImage(ReadFile(dir / image));
  ASSERT_EQ(contents.files.size(), 1u);
  EXPECT_EQ(contents.files[0].data, Pattern(400));
  EXPECT_EQ(contents.files[0].name, std::string(16, 'H'));
  EXPECT_EQ(ReadFile(dir / image.substr(0, 79)), Bytes{7});
  EXPECT_EQ(ReadFile(dir / host.substr(0, 79)), Bytes{8});
  // A word that finds nothing is repeated whole.
  std::string missing = deep + std::string(200, 'm');
  EXPECT_EQ(RunTool(ImgputBinary(), {missing}, dir.path()).output,
            "\r\nImgPut - Copy files to Retrox .D64 image\r\nERROR: Unable to find " + missing + "\r\n\r\n");
}

TEST_F(ImgputCopy, CopiesNoMoreThanTheSizeItCounted) {
  // An image that ends after the directory's first sector matches its own mask, and
  // grows to full length while it is copied: the copy takes the 362 blocks it
  // counted for the 91,904 bytes the search saw.
  Bytes image = BlankImage();
  image.resize(SectorOffset(18, 2));
  Put("DISK.D64", image);
  ToolRun run = Run("DISK.D64");
  EXPECT_EQ(run.output, Report(664) + Copied("DISK.D64", 362, 362));
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 1u);
  EXPECT_EQ(contents.files[0].chain.size(), 362u);
  EXPECT_EQ(contents.files[0].data.size(), image.size());
}

TEST_F(ImgputCopy, HiddenFilesAreNoOrdinaryFiles) {
  // A name that starts with a dot is hidden, on Linux by its name, under wine by the
  // attribute it shows Windows.
  Put("DISK.D64", BlankImage());
  Put(".hidden.prg", Pattern(10));
  Put("shown.prg", Pattern(20));
  EXPECT_EQ(Run("*.prg").output, Report(664) + Copied("shown.prg", 0, 1));
}

TEST_F(ImgputCopy, SectorFiveComesAfterOneFourSevenTenThirteenSixteenAndTwo) {
  Bytes image = BlankImage();
  FillDirSectors(image, {1, 4, 7, 10, 13, 16, 2});
  Put("DISK.D64", image);
  Put("A.PRG", Pattern(10));
  ASSERT_EQ(Run("A.PRG").status, 0);
  Bytes after = Image();
  EXPECT_EQ(At(after, 18, 5)[2], 0x82);
  EXPECT_EQ(At(after, 18, 2)[0], 18);
  EXPECT_EQ(At(after, 18, 2)[1], 5);
}

TEST_F(ImgputCopy, DeletedSlotIsReused) {
  Bytes image = BlankImage();
  for (int slot = 0; slot < 4; ++slot) {
    for (int i = 0; i < 32; ++i) image[SectorOffset(18, 1) + 32 * slot + i] = 0x33;
  }
  image[SectorOffset(18, 1)] = 0;
  image[SectorOffset(18, 1) + 1] = 0xFF;
  image[SectorOffset(18, 1) + 32 * 3 + 2] = 0;  // slot 3: a deleted file
  image[kBamOffset + 0] = 0x44;                 // the BAM's link, rewritten on every store
  image[kBamOffset + 1] = 0x55;
  Put("DISK.D64", image);
  Put("A.PRG", Pattern(10));
  ASSERT_EQ(Run("A.PRG").status, 0);
  Bytes after = Image();
  const uint8_t* slot3 = At(after, 18, 1) + 96;
  EXPECT_EQ(slot3[0], 0x33);  // bytes 96 and 97 are not part of the entry
  EXPECT_EQ(slot3[1], 0x33);
  EXPECT_EQ(slot3[2], 0x82);
  EXPECT_EQ(slot3[21], 0);
  EXPECT_EQ(At(after, 18, 0)[0], 18);
  EXPECT_EQ(At(after, 18, 0)[1], 1);
  EXPECT_EQ(At(after, 18, 1)[32 * 4 + 2], 0);  // slot 4 still free
}

TEST_F(ImgputCopy, FullDirectoryEndsTheLineAfterTheSize) {
  Bytes image = BlankImage();
  FillDirSectors(image, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  Put("DISK.D64", image);
  Put("A.PRG", Pattern(300));
  Put("B.PRG", Pattern(10));
  ToolRun run = Run("*.PRG");
  EXPECT_EQ(run.output, Report(664) + "   A.PRG - 1 blocks... \r\n   B.PRG - 0 blocks... \r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Image(), image);
}

TEST_F(ImgputCopy, FreeSpaceTest) {
  struct Case {
    int free_blocks;
    uint32_t size;
    std::string line;
    int free_after;
  } cases[] = {
      {5, 4 * 254 + 10, Copied("F.PRG", 4, 5), 0},  // N equal to the free count: copied
      {4, 4 * 254 + 10, Refused("F.PRG", 4), 4},    // one fewer: refused
      {10, 2540, Refused("F.PRG", 10), 10},         // B = 10, N = 11
  };
  for (const Case& c : cases) {
    Bytes image = ImageWithFree(c.free_blocks);
    Put("DISK.D64", image);
    Put("F.PRG", Pattern(c.size));
    ToolRun run = Run("F.PRG");
    EXPECT_EQ(run.output, Report(c.free_blocks) + c.line);
    if (c.free_after == c.free_blocks) {
      EXPECT_EQ(Image(), image);
    }
    EXPECT_EQ(RunTool(ImgputBinary(), {"DISK.D64"}, dir.path()).output, Report(c.free_after));
  }
}

TEST_F(ImgputCopy, TwoFilesInOneRunSeeEachOthersBlocks) {
  Put("DISK.D64", ImageWithFree(6));
  Put("A.PRG", Pattern(3 * 254));  // four blocks
  Put("B.PRG", Pattern(3 * 254));
  ToolRun run = Run("*.PRG");
  EXPECT_EQ(run.output, Report(6) + Copied("A.PRG", 3, 4) + Refused("B.PRG", 3));
}

TEST_F(ImgputCopy, MaskMatchingTheImageItselfIsRefused) {
  Put("DISK.D64", BlankImage());
  ToolRun run = Run("*.D64");
  EXPECT_EQ(run.output, Report(664) + Refused("DISK.D64", 688));
  EXPECT_EQ(Image(), BlankImage());
}

TEST_F(ImgputCopy, HugeFileIsRefusedWithItsWholeSize) {
  Put("DISK.D64", BlankImage());
  Put("HUGE.PRG", {});
  std::filesystem::resize_file(dir / "HUGE.PRG", 5ull << 30);  // sparse; counts as 4294967295
  ToolRun run = Run("*.PRG");
  EXPECT_EQ(run.output, Report(664) + Refused("HUGE.PRG", 16909320));
}

TEST_F(ImgputCopy, NamesAreStoredInCapitalsAndCutTo16Bytes) {
  Put("DISK.D64", BlankImage());
  Put("game.prg", Pattern(5));
  Put("a-very-long-name-of-a-file.prg", Pattern(5));
  Put(".hidden.prg", Pattern(5));  // hidden files are not ordinary files
  ToolRun run = Run("*.prg");
  EXPECT_EQ(run.output,
            Report(664) + Copied("a-very-long-name-of-a-file.prg", 0, 1) + Copied("game.prg", 0, 1));
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 2u);
  EXPECT_EQ(contents.files[0].name, "A-VERY-LONG-NAME");
  EXPECT_EQ(contents.files[1].name, "GAME.PRG");
}

TEST_F(ImgputCopy, FilesAreTakenFromTheMasksFolder) {
  std::filesystem::create_directory(dir / "Sub");
  WriteFile(dir / "Sub/DISK.D64", BlankImage());
  WriteFile(dir / "Sub/one.prg", Pattern(300));
  Put("one.prg", Pattern(10));  // a file of the same name here is not the one found
  ToolRun run = RunTool(ImgputBinary(), {"Sub/disk.d64", "Sub/*.prg"}, dir.path());
  EXPECT_EQ(run.output, Report(664) + Copied("one.prg", 1, 2));
  ImageContents contents = ReadImage(ReadFile(dir / "Sub/DISK.D64"));
  ASSERT_EQ(contents.files.size(), 1u);
  EXPECT_EQ(contents.files[0].data, Pattern(300));
}

TEST_F(ImgputCopy, ReadOnlyHostFileEndsTheRunWithError5) {
  Put("DISK.D64", BlankImage());
  Put("A.PRG", Pattern(400));
  Put("B.PRG", Pattern(400));
  Put("C.PRG", Pattern(400));
  ::chmod((dir / "B.PRG").c_str(), 0444);
  ToolRun run = Run("*.PRG");
  EXPECT_EQ(run.output, Report(664) + Copied("A.PRG", 2, 2) +
                            "   B.PRG - 2 blocks... Runtime error 005 at 0020:0011.\r\n");
  EXPECT_EQ(run.status, 5);
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 1u);
  EXPECT_EQ(contents.files[0].name, "A.PRG");
}

TEST_F(ImgputCopy, MapPromisingMoreThanItHolds) {
  // Counts say 664 free, but the maps hold no free block: the first block is missing.
  Bytes image = BlankImage();
  for (int t = 1; t <= 35; ++t) {
    if (t != 18)
      image[kBamOffset + 4 * t + 1] = image[kBamOffset + 4 * t + 2] = image[kBamOffset + 4 * t + 3] = 0;
  }
  Put("DISK.D64", image);
  Put("A.PRG", Pattern(600));
  ToolRun run = Run("A.PRG");
  EXPECT_EQ(run.output, Report(664) + Refused("A.PRG", 2));
  EXPECT_EQ(Image(), image);

  // One free block in the maps: the file does not fit after its first block. It gets
  // no entry (a shorter file under its name would pass for the whole one), and its
  // block is free again, so the next file can have it.
  image[kBamOffset + 4 * 35 + 3] = 0x01;  // 35/16
  Put("DISK.D64", image);
  Put("B.PRG", Pattern(10));
  run = Run("*.PRG");
  EXPECT_EQ(run.output,
            Report(664) + "   A.PRG - 2 blocks... o Not enough disk space\r\n" + Copied("B.PRG", 0, 1));
  EXPECT_EQ(run.status, 0);
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 1u);
  EXPECT_EQ(contents.files[0].name, "B.PRG");
  EXPECT_EQ(contents.files[0].chain, (std::vector<std::pair<int, int>>{{35, 16}}));
  EXPECT_EQ(contents.files[0].data, Pattern(10));
}

TEST_F(ImgputCopy, FillsABlankImageToItsLastBlockAndLastSlot) {
  Put("DISK.D64", BlankImage());
  std::vector<Bytes> files;
  std::string expected = Report(664);
  for (int i = 0; i < 144; ++i) {
    // 143 files of one block, and one that takes the 521 blocks left.
    Bytes bytes = Pattern(i == 143 ? 520 * 254 + 200 : static_cast<size_t>(i), static_cast<uint8_t>(i));
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.PRG", i);
    Put(name, bytes);
    files.push_back(bytes);
    expected += i == 143 ? Copied(name, 521, 521) : Copied(name, i >= 127 ? 1 : 0, 1);
  }
  ToolRun run = Run("F*.PRG");
  ASSERT_EQ(run.output, expected);
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 144u);
  for (int i = 0; i < 144; ++i)
    EXPECT_EQ(contents.files[static_cast<size_t>(i)].data, files[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(RunTool(ImgputBinary(), {"DISK.D64"}, dir.path()).output, Report(0));
  // The directory is full now, and so is the disk.
  Put("G.PRG", Pattern(1));
  EXPECT_EQ(Run("G.PRG").output, Report(0) + Refused("G.PRG", 0));
}

}  // namespace

namespace {

using namespace testing_support;

class ImgputKeepsWhatIsThere : public ImgputCopy {};

TEST_F(ImgputKeepsWhatIsThere, TheImageNamedExactlyAsTypedWins) {
  // Two images whose names differ only in case: each run writes the one it names.
  Put("Game.d64", BlankImage());
  Put("game.d64", BlankImage());
  Put("A.PRG", Pattern(100));
  ToolRun run = Run("A.PRG", "game.d64");
  EXPECT_EQ(run.output, Report(664, "game.d64") + Copied("A.PRG", 0, 1));
  EXPECT_EQ(ReadFile(dir / "Game.d64"), BlankImage());
  EXPECT_EQ(ReadImage(ReadFile(dir / "game.d64")).files.size(), 1u);
  // A word that matches only without case still finds its image.
  std::filesystem::remove(dir / "game.d64");
  EXPECT_EQ(Run("A.PRG", "GAME.D64").output, Report(664, "Game.d64") + Copied("A.PRG", 0, 1));
}

TEST_F(ImgputKeepsWhatIsThere, StaleMapNeverHandsOutTheBlocksOfAFile) {
  // OLD's chain lies where IMGPUT would write first (35/16 down), and the map calls
  // its blocks free, as on real disks whose map went stale.
  Bytes image = BlankImage();
  Bytes old = Pattern(254 * 20 + 100, 7);
  std::vector<std::pair<int, int>> chain;
  for (int s = 16; s >= 0; --s) chain.push_back({35, s});
  for (int s = 16; s >= 13; --s) chain.push_back({34, s});
  PutChain(image, chain, old);
  PutEntry(image, 1, 0, 0x82, 35, 16, "OLD", 21);
  for (auto [t, s] : chain) image[kBamOffset + 4 * t + 1 + s / 8] |= static_cast<uint8_t>(1 << (s % 8));
  image[kBamOffset + 4 * 35] = 17;
  image[kBamOffset + 4 * 34] = 17;
  Put("DISK.D64", image);
  Bytes big = Pattern(254 * 60, 3);
  Put("BIG.PRG", big);
  ToolRun run = Run("BIG.PRG");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Copied"), std::string::npos);
  ImageContents contents = ReadImage(Image());
  ASSERT_EQ(contents.files.size(), 2u);
  EXPECT_EQ(contents.files[0].name, "OLD");
  EXPECT_EQ(contents.files[0].data, old);
  EXPECT_EQ(contents.files[1].data, big);
  EXPECT_EQ(contents.files[1].first_track, 34);  // the first block no chain holds
  EXPECT_EQ(contents.files[1].first_sector, 12);
}

TEST_F(ImgputKeepsWhatIsThere, RunsStartedTogetherTakeTurns) {
  Put("DISK.D64", BlankImage());
  std::vector<Bytes> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back(Pattern(254 * 30 + static_cast<size_t>(i), static_cast<uint8_t>(i + 1)));
    Put("F" + std::to_string(i) + ".PRG", files.back());
  }
  std::vector<std::thread> runs;
  std::vector<ToolRun> results(4);
  for (int i = 0; i < 4; ++i) {
    runs.emplace_back([&, i] { results[i] = Run("F" + std::to_string(i) + ".PRG"); });
  }
  for (std::thread& t : runs) t.join();
  for (const ToolRun& r : results) EXPECT_EQ(r.status, 0) << r.output;
  ImageContents contents = Contents();
  ASSERT_EQ(contents.files.size(), 4u);
  std::vector<Bytes> back;
  for (const ImageFile& f : contents.files) back.push_back(f.data);
  std::sort(back.begin(), back.end(), [](const Bytes& a, const Bytes& b) { return a.size() < b.size(); });
  EXPECT_EQ(back, files);
  ToolRun check = RunTool(ToolBinary("IMGCHECK"), {"DISK.D64"}, dir.path());
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(ImgputKeepsWhatIsThere, ADirectoryOffTheFixedOrderKeepsItsChainAndItsFiles) {
  // 18/1 is full and links to 18/10; in one case a file's block lies in 18/4, its
  // bytes 0 where slots have their types, as a free slot would.
  for (bool file_in_18_4 : {false, true}) {
    SCOPED_TRACE(file_in_18_4 ? "a file in 18/4" : "18/4 free");
    Bytes image = BlankImage();
    for (int slot = 0; slot < 8; ++slot) {
      PutEntry(image, 1, slot, 0x82, 1, slot, "F" + std::to_string(slot), 1);
      PutChain(image, {{1, slot}}, Pattern(20, static_cast<uint8_t>(slot)));
    }
    image[SectorOffset(18, 1)] = 18;
    image[SectorOffset(18, 1) + 1] = 10;
    image[SectorOffset(18, 10) + 1] = 0xFF;
    MarkUsed(image, 18, 10);
    Bytes on_track_18(254, 0x55);
    for (size_t i = 0; i < on_track_18.size(); i += 32) on_track_18[i] = 0;
    if (file_in_18_4) {
      PutEntry(image, 10, 0, 0x82, 18, 4, "T18", 1);
      PutChain(image, {{18, 4}}, on_track_18);
    } else {
      PutEntry(image, 10, 0, 0x82, 2, 0, "LAST", 1);
      PutChain(image, {{2, 0}}, Pattern(30, 9));
    }
    Put("DISK.D64", image);
    Put("A.PRG", Pattern(40, 1));
    ASSERT_EQ(Run("A.PRG").status, 0);
    // (The test reader takes no file on track 18 for sound.)
    ImageContents contents = file_in_18_4 ? ReadImage(Image()) : Contents();
    ASSERT_EQ(contents.files.size(), 10u);
    EXPECT_EQ(contents.files[8].name, file_in_18_4 ? "T18" : "LAST");
    if (file_in_18_4) {
      Bytes after = Image();
      EXPECT_TRUE(std::equal(image.begin() + SectorOffset(18, 4), image.begin() + SectorOffset(18, 5),
                             after.begin() + SectorOffset(18, 4)));
    }
    EXPECT_EQ(contents.files[9].name, "A.PRG");
    EXPECT_EQ(contents.files[9].dir_sector, file_in_18_4 ? 7 : 4);
    EXPECT_EQ(At(Image(), 18, 1)[1], 10);  // the chain's links stand; its last one links the new sector
    EXPECT_EQ(At(Image(), 18, 10)[1], file_in_18_4 ? 7 : 4);
  }
}

TEST_F(ImgputKeepsWhatIsThere, BlocksMarkedUnreadableAreNeverHandedOut) {
  // 35/16 and 35/14 read with error 21 (error byte 3) when the image was taken.
  Bytes image = BlankImage();
  Bytes errors(683, 1);
  errors[682] = 3;
  errors[680] = 3;
  image.insert(image.end(), errors.begin(), errors.end());
  Put("DISK.D64", image);
  Put("A.PRG", Pattern(600, 2));
  EXPECT_EQ(Run("A.PRG").output, Report(664) + Copied("A.PRG", 2, 3));
  Bytes after = Image();
  ASSERT_EQ(after.size(), image.size());
  EXPECT_TRUE(std::equal(errors.begin(), errors.end(), after.end() - 683));
  ImageContents contents = ReadImage(Bytes(after.begin(), after.begin() + kImageSize));
  ASSERT_EQ(contents.files.size(), 1u);
  const std::vector<std::pair<int, int>> chain = {{35, 15}, {35, 13}, {35, 12}};
  EXPECT_EQ(contents.files[0].chain, chain);
  EXPECT_EQ(contents.files[0].data, Pattern(600, 2));
}

}  // namespace
