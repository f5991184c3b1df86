// IMGPUT, IMGGET, IMGDEL and IMGREN on the kinds beyond the 35-track D64, on images
// built in code: where IMGPUT puts entries and blocks, that the files come back byte
// for byte, and that scratching gives every map its blocks back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

// Builds an image and host files in a scratch folder, runs the tools on them there, and judges the
// result by the printed lines, the exit status and the image read back from disk. File contents
// are regenerated from a size and a seed, so a round trip is checked without sample files. Runs
// within a test build on each other: each sees what the last one left in the folder, until the
// image is written afresh.
const std::string kPut = "\r\nImgPut - Copy files to Retrox .D64 image\r\n";

// The i / 251 term matters: without it the bytes would repeat every 256, and blocks 128 apart in a
// file would be identical, so a mix-up between them would pass.
Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7 + i / 251);
  return b;
}

// The printed count is rounded to the nearest block while the row of o's has one for each block
// written. 600 bytes are 2 blocks and 92 over: "2 blocks", three o's. An exact multiple of 254
// still gets the extra o.
std::string Copied(const std::string& name, size_t size) {
  const size_t shown = size / 254 + (size % 254 >= 127 ? 1 : 0);
  return "   " + name + " - " + std::to_string(shown) + " blocks... " + std::string(size / 254 + 1, 'o') +
         "  Copied\r\n";
}

class KindTools : public ::testing::Test {
 protected:
  ToolRun Put(const std::string& image, const std::string& mask) {
    return RunTool(ImgputBinary(), {image, mask}, dir.path());
  }
  ToolRun Run(const std::string& program, const std::vector<std::string>& args) {
    return RunCompanion(program, args, dir.path());
  }
  // The files IMGGET gives back, by host name.
  Bytes Extracted(const std::string& image, const std::string& host_name) {
    // A folder of its own keeps earlier extractions from being mistaken for this one. A file that
    // did not come out gives empty bytes, so the caller's comparison fails.
    ScratchDir out;
    RunCompanion("IMGGET", {"-q", std::string(dir / image)}, out.path());
    return std::filesystem::exists(out / host_name) ? ReadFile(out / host_name) : Bytes{};
  }
  // Every track's count and bits as a blank disk of the kind has them.
  static void ExpectBlankMap(DiskKind kind, const Bytes& bytes) {
    // Count and bits are stored separately in the map, so a tool could restore one and leave the
    // other wrong; both are compared.
    KindImage image(kind, bytes);
    KindImage blank(kind);
    for (int track = 1; track <= blank.Tracks(); ++track) {
      EXPECT_EQ(*image.CountOf(track), *blank.CountOf(track)) << track;
      for (int sector = 0; sector < blank.SectorsOf(track); ++sector) {
        EXPECT_EQ(image.IsFree(track, sector), blank.IsFree(track, sector)) << track << "/" << sector;
      }
    }
  }
  ScratchDir dir;
};

TEST_F(KindTools, ImgputFillsEachKindFromItsEndAndTheFilesComeBack) {
  const struct {
    DiskKind kind;
    std::string image;
    int free_blocks;
    int first_track, first_sector;  // the first block handed out
    int dir_track, dir_sector;      // the first directory sector
    size_t big;                     // a file that runs over the kind's middle track
  } cases[] = {
      {DiskKind::kD71, "disk.d71", 1328, 70, 16, 18, 1, 254 * 699 + 3},  // both sides
      {DiskKind::kD81, "disk.d81", 3160, 80, 39, 40, 3, 254 * 1700},     // both maps
      {DiskKind::kD80, "disk.d80", 2052, 77, 22, 39, 1, 254 * 1100},     // both maps, track 38
      {DiskKind::kD82, "disk.d82", 4133, 154, 22, 39, 1, 254 * 4000},    // both sides, every map
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    WriteFile(dir / c.image, KindImage(c.kind, "DISK", "ID").bytes);
    WriteFile(dir / "A.PRG", Data(600, 1));
    WriteFile(dir / "B.PRG", Data(c.big, 2));
    ToolRun run = Put(c.image, "*.PRG");
    EXPECT_EQ(run.output, kPut + "Disk Image File: " + c.image + "\r\n     " + std::to_string(c.free_blocks) +
                              " blocks free.\r\n" + Copied("A.PRG", 600) + Copied("B.PRG", c.big));
    EXPECT_EQ(run.status, 0);
    KindImage image(c.kind, ReadFile(dir / c.image));
    ASSERT_EQ(image.bytes.size(), KindImage(c.kind).bytes.size());
    const uint8_t* entry = image.Sector(c.dir_track, c.dir_sector);
    EXPECT_EQ(entry[2], 0x82);
    EXPECT_EQ(entry[3], c.first_track);
    EXPECT_EQ(entry[4], c.first_sector);
    EXPECT_EQ(entry[32 + 2], 0x82);  // B.PRG in slot 1
    EXPECT_FALSE(image.IsFree(c.first_track, c.first_sector));
    EXPECT_EQ(*image.CountOf(c.first_track), 0);
    // The kept tracks gave nothing; the first side's last track and the map sector
    // of tracks 1-40 did.
    if (c.kind == DiskKind::kD71) {
      for (int s = 0; s <= 18; ++s) EXPECT_FALSE(image.IsFree(53, s));
      EXPECT_LT(*image.CountOf(35), 17);
    } else if (c.kind == DiskKind::kD81) {
      EXPECT_LT(*image.CountOf(39), 40);
    } else {
      // Track 39 is the directory's; track 38 gives all but its map sectors.
      EXPECT_EQ(*image.CountOf(39), 27);
      EXPECT_EQ(*image.CountOf(38), 0);
      for (int s = 0; s <= (c.kind == DiskKind::kD80 ? 3 : 9); s += 3)
        EXPECT_EQ(image.Sector(38, s)[2], 'C') << s;
    }
    EXPECT_EQ(Extracted(c.image, "A.PRG"), Data(600, 1));
    EXPECT_EQ(Extracted(c.image, "B.PRG"), Data(c.big, 2));
    ToolRun check = Run("IMGCHECK", {"-q", c.image});
    EXPECT_EQ(check.output, "0 problems, 0 notes.\r\n");
    const std::string left = std::to_string(c.free_blocks - 3 - static_cast<int>(c.big / 254 + 1));
    EXPECT_NE(Run("IMGDIR", {"-q", c.image}).output.find("\r\n" + left + " BLOCKS FREE.\r\n"),
              std::string::npos);

    run = Run("IMGREN", {"-q", c.image, "A.PRG", "GAME"});
    EXPECT_EQ(run.output, "   A.PRG - now GAME, PRG\r\n");
    EXPECT_EQ(Extracted(c.image, "GAME.prg"), Data(600, 1));
    run = Run("IMGDEL", {"-q", c.image, "*"});
    EXPECT_EQ(run.status, 0) << run.errors;
    ExpectBlankMap(c.kind, ReadFile(dir / c.image));
    EXPECT_EQ(Run("IMGCHECK", {"-q", c.image}).output, "0 problems, 0 notes.\r\n");
  }
}

// A D71 whose header says single-sided is a 1541 disk to IMGPUT too: one side's free
// blocks, and the second side's bytes, track 53's map sector among them, untouched.
TEST_F(KindTools, ImgputFillsAD71ThatSaysItIsSingleSidedAsOneSide) {
  KindImage blank(DiskKind::kD71, "DISK", "ID");
  blank.Sector(18, 0)[3] = 0;
  WriteFile(dir / "disk.d71", blank.bytes);
  WriteFile(dir / "A.PRG", Data(254 * 400, 1));
  ToolRun run = Put("disk.d71", "*.PRG");
  EXPECT_EQ(run.output,
            kPut + "Disk Image File: disk.d71\r\n     664 blocks free.\r\n" + Copied("A.PRG", 254 * 400));
  KindImage image(DiskKind::kD71, ReadFile(dir / "disk.d71"));
  const size_t side_two = blank.Offset(36, 0);
  EXPECT_TRUE(std::equal(image.bytes.begin() + static_cast<std::ptrdiff_t>(side_two), image.bytes.end(),
                         blank.bytes.begin() + static_cast<std::ptrdiff_t>(side_two)));
  EXPECT_EQ(Extracted("disk.d71", "A.PRG"), Data(254 * 400, 1));
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d71"}).output,
            "Note: The map says the disk is single-sided.\r\nNote: Tracks 36 to 70 have no free map.\r\n"
            "0 problems, 2 notes.\r\n");
}

TEST_F(KindTools, AD81PartitionIsHeldAndScratchedOnlyWithF) {
  // PART holds track 80 whole, in a map gone stale that calls it free.
  KindImage image(DiskKind::kD81, "DISK", "ID");
  // Type 0x85 is a closed partition: 40 blocks in a row from 80/0, with no chain to follow.
  image.PutEntry(3, 0, 0x85, 80, 0, "PART", 40);
  WriteFile(dir / "disk.d81", image.bytes);
  WriteFile(dir / "A.PRG", Data(300, 3));
  ASSERT_EQ(Put("disk.d81", "A.PRG").status, 0);
  KindImage after(DiskKind::kD81, ReadFile(dir / "disk.d81"));
  const uint8_t* entry = after.Sector(40, 3) + 32;
  EXPECT_EQ(entry[3], 79);  // past the partition's blocks
  EXPECT_EQ(entry[4], 39);

  // This copy in memory never saw A.PRG. Writing it back drops that file and gives a map that
  // agrees with the partition.
  for (int s = 0; s < 40; ++s) image.MarkUsed(80, s);
  WriteFile(dir / "disk.d81", image.bytes);
  ToolRun run = Run("IMGREN", {"-q", "-t", "prg", "disk.d81", "PART"});
  EXPECT_EQ(run.errors, "ERROR: PART is a partition: its area would be held by nothing\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Run("IMGREN", {"-q", "disk.d81", "PART", "AREA"}).output, "   PART - now AREA, CBM\r\n");
  EXPECT_EQ(Run("IMGREN", {"-q", "disk.d81", "AREA", "PART"}).status, 0);
  run = Run("IMGDEL", {"-q", "disk.d81", "PART"});
  EXPECT_EQ(run.output, "   PART - a partition, not scratched (-f scratches it)\r\n");
  EXPECT_EQ(run.status, 1);
  // Renaming there and back must restore every byte, and the two refusals must have written
  // nothing.
  EXPECT_EQ(ReadFile(dir / "disk.d81"), image.bytes);
  run = Run("IMGDEL", {"-q", "-f", "disk.d81", "PART"});
  EXPECT_EQ(run.output, "   PART - 40 blocks freed\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d81"}).output, "0 problems, 0 notes.\r\n");
  ExpectBlankMap(DiskKind::kD81, ReadFile(dir / "disk.d81"));
}

TEST_F(KindTools, AD81DirectoryHolds296EntriesInTrack40) {
  WriteFile(dir / "disk.d81", KindImage(DiskKind::kD81, "DISK", "ID").bytes);
  // Sectors 3 to 39 hold 37 * 8 = 296 entries, so the 297th file finds no slot. Numbering from
  // 1000 keeps name order and number order the same.
  for (int i = 0; i < 297; ++i) WriteFile(dir / ("F" + std::to_string(1000 + i) + ".SEQ"), Data(10, 4));
  ToolRun run = Put("disk.d81", "*.SEQ");
  // The file left out does not change the status; its line just stops short of "Copied".
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.ends_with("   F1296.SEQ - 0 blocks... \r\n"))
      << run.output.substr(run.output.size() - 200);
  KindImage image(DiskKind::kD81, ReadFile(dir / "disk.d81"));
  for (int s = 3; s <= 39; ++s) {
    const uint8_t* sector = image.Sector(40, s);
    // Each sector links to the next, and the last has track 0 and 0xFF.
    EXPECT_EQ(sector[0], s < 39 ? 40 : 0) << s;
    EXPECT_EQ(sector[1], s < 39 ? s + 1 : 0xFF) << s;
    EXPECT_FALSE(image.IsFree(40, s));
  }
  EXPECT_EQ(*image.CountOf(40), 0);
  EXPECT_EQ(Extracted("disk.d81", "F1295.SEQ"), Data(10, 4));
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d81"}).output, "0 problems, 0 notes.\r\n");
}

TEST_F(KindTools, AD81FillsToItsLastBlock) {
  WriteFile(dir / "disk.d81", KindImage(DiskKind::kD81, "DISK", "ID").bytes);
  const size_t size = 254 * 3159 + 10;  // 3,160 blocks
  WriteFile(dir / "ALL.PRG", Data(size, 5));
  // Even an empty file needs a block, so this one is refused once ALL.PRG has taken the last.
  WriteFile(dir / "MORE.PRG", Data(0, 5));
  ToolRun run = Put("disk.d81", "*.PRG");
  EXPECT_EQ(run.output, kPut + "Disk Image File: disk.d81\r\n     3160 blocks free.\r\n" +
                            Copied("ALL.PRG", size) + "   MORE.PRG - 0 blocks...  Not enough disk space\r\n");
  EXPECT_EQ(Put("disk.d81", "").output, kPut + "Disk Image File: disk.d81\r\n     0 blocks free.\r\n");
  EXPECT_EQ(Extracted("disk.d81", "ALL.PRG"), Data(size, 5));
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d81"}).output, "0 problems, 0 notes.\r\n");
}

TEST_F(KindTools, TheMapOfTracks36To40IsFreedByImgdelAndRepairedByFix) {
  Bytes image = BlankImage();
  image.resize(196608, 0);
  for (int track = 36; track <= 40; ++track) {
    const size_t at = kBamOffset + 0xC0 + 4 * static_cast<size_t>(track - 36);
    image[at] = 17;
    image[at + 1] = 0xFF;
    image[at + 2] = 0xFF;
    image[at + 3] = 0x01;
  }
  Bytes blank = image;
  PutEntry(image, 1, 0, 0x82, 40, 16, "HIGH", 2);
  for (int s : {16, 15}) {
    const size_t block = 174848 + (4 * 17 + static_cast<size_t>(s)) * 256;  // 40/s
    image[block] = s == 16 ? 40 : 0;
    image[block + 1] = s == 16 ? 15 : 100;
  }
  image[kBamOffset + 0xC0 + 16 + 0] = 15;
  image[kBamOffset + 0xC0 + 16 + 2] = 0x7F;
  image[kBamOffset + 0xC0 + 16 + 3] = 0x00;
  WriteFile(dir / "disk.d64", image);
  ToolRun run = Run("IMGDEL", {"-q", "disk.d64", "HIGH"});
  EXPECT_EQ(run.output, "   HIGH - 2 blocks freed\r\n");
  Bytes after = ReadFile(dir / "disk.d64");
  EXPECT_TRUE(
      std::equal(blank.begin() + kBamOffset, blank.begin() + kBamOffset + 256, after.begin() + kBamOffset));

  // The same file on a map that calls its blocks free: --fix takes them, with the count.
  image[kBamOffset + 0xC0 + 16 + 0] = 17;
  image[kBamOffset + 0xC0 + 16 + 2] = 0xFF;
  image[kBamOffset + 0xC0 + 16 + 3] = 0x01;
  WriteFile(dir / "disk.d64", image);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d64"}).status, 1);
  run = Run("IMGCHECK", {"-q", "--fix", "disk.d64"});
  EXPECT_NE(run.output.find("Marked 2 blocks in use.\r\n"), std::string::npos) << run.output;
  EXPECT_TRUE(run.output.ends_with("0 problems, 0 notes.\r\n")) << run.output;
  after = ReadFile(dir / "disk.d64");
  EXPECT_EQ(Bytes(after.begin() + kBamOffset + 0xD0, after.begin() + kBamOffset + 0xD4),
            (Bytes{15, 0xFF, 0x7F, 0}));

  // The same file where tracks 36 to 40 have no map, as many 40-track images come:
  // there are no bits to free, and the line says why nothing was.
  std::fill_n(image.begin() + kBamOffset + 0xC0, 20, 0);
  WriteFile(dir / "disk.d64", image);
  EXPECT_EQ(Run("IMGDEL", {"-q", "disk.d64", "HIGH"}).output,
            "   HIGH - 0 blocks freed, 2 kept: the free map has no bits for them\r\n");
}

}  // namespace

// A 40-track disk whose tracks 36 to 40 fill up has twenty zero bytes as their map:
// still a map, since files hold every block there, so scratching them gives every
// block back, and the check and the repair see it all along. (Zero bytes where files
// hold only some blocks there are no map, as before: see the reading tools' test.)
TEST_F(KindTools, AFullMapOfTracks36To40StaysAMap) {
  ASSERT_EQ(Run("IMGNEW", {"-q", "--kind", "d64-40", "disk.d64", "FORTY,40"}).status, 0);
  WriteFile(dir / "BIG", Data(100 * 254 - 10, 3));  // 100 blocks: tracks 40 to 36 and 15 of 35
  ASSERT_EQ(Run("IMGCOPY", {"-q", "disk.d64", "BIG"}).status, 0);
  Bytes full = ReadFile(dir / "disk.d64");
  EXPECT_EQ(Bytes(full.begin() + kBamOffset + 0xC0, full.begin() + kBamOffset + 0xD4), Bytes(20, 0));
  EXPECT_NE(Run("IMGDIR", {"-q", "disk.d64"}).output.find("649 BLOCKS FREE."), std::string::npos);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d64"}).output, "0 problems, 0 notes.\r\n");
  ToolRun fix = Run("IMGCHECK", {"-q", "--fix", "disk.d64"});
  EXPECT_NE(fix.output.find("The map needs no repair."), std::string::npos) << fix.output;
  EXPECT_EQ(ReadFile(dir / "disk.d64"), full) << "a full map needs no repair";
  EXPECT_EQ(Run("IMGDEL", {"-q", "disk.d64", "BIG"}).output, "   BIG - 100 blocks freed\r\n");
  ExpectBlankMap(DiskKind::kD64Forty, ReadFile(dir / "disk.d64"));
  EXPECT_NE(Run("IMGDIR", {"-q", "disk.d64"}).output.find("749 BLOCKS FREE."), std::string::npos);
}

// The same full map through a run killed at any write, of every writer that fills
// tracks 36 to 40, empties them, or leaves an entry's blocks held by nothing there: the
// twenty zero bytes must never read as no map, so that after IMGCHECK --fix
// --free-unheld every block is free or a listed file's. The writers scratch an entry
// before its blocks go back, and write an entry they add scratched before the map
// takes its blocks; a file that replaces another leaves a scratched copy of the old
// entry, in a sector the directory grows by where no slot is free.
TEST_F(KindTools, AKillAtAnyWriteLosesNoBlockOfAFullMapOfTracks36To40) {
  if (UnderWine() || ::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace runs Linux programs";
  WriteFile(dir / "BIG", Data(100 * 254 - 10, 3));   // tracks 40 to 36 and 15 blocks of 35
  WriteFile(dir / "HALF1", Data(50 * 254 - 10, 5));  // 40, 39 and 16 blocks of 38
  WriteFile(dir / "HALF2", Data(50 * 254 - 10, 6));  // 38, 37, 36 and 15 blocks of 35
  std::filesystem::create_directory(dir / "new");
  WriteFile(dir / "new/BIG", Data(300, 4));
  WriteFile(dir / "new/HALF1", Data(300, 7));
  WriteFile(dir / "new/HALF2", Data(300, 8));
  std::vector<std::string> eight;  // one block each: eight entries fill 18/1
  for (char n = '1'; n <= '8'; ++n) {
    eight.push_back(std::string("F") + n);
    WriteFile(dir / eight.back(), Data(20, static_cast<uint8_t>(n)));
  }
  // A 40-track disk with the files named on it, in that order.
  auto disk = [&](const std::vector<std::string>& files) {
    std::filesystem::remove(dir / "disk.d64");
    EXPECT_EQ(Run("IMGNEW", {"-q", "--kind", "d64-40", "disk.d64", "FORTY,40"}).status, 0);
    std::vector<std::string> args = {"-q", "disk.d64"};
    args.insert(args.end(), files.begin(), files.end());
    if (!files.empty()) {
      EXPECT_EQ(Run("IMGCOPY", args).status, 0);
    }
    return ReadFile(dir / "disk.d64");
  };
  const Bytes blank = disk({});
  const Bytes full = disk({"BIG"});
  const Bytes crowded = disk(eight);
  std::vector<std::string> seven_and_big(eight.begin(), eight.end() - 1);
  seven_and_big.emplace_back("BIG");
  const Bytes crowded_full = disk(seven_and_big);
  const Bytes two_full = disk({"HALF1", "HALF2"});
  Bytes unclosed = full;
  unclosed[kBamOffset + 256 + 2] = 0x02;  // BIG never closed: a retype to DEL scratches it
  const struct {
    std::string what;  // the program, and the disk it runs on
    std::vector<std::string> args;
    const Bytes& image;
  } cases[] = {
      {"IMGDEL on a full disk", {"disk.d64", "BIG"}, full},
      {"IMGCOPY on a blank disk", {"disk.d64", "BIG"}, blank},
      {"IMGCOPY on a disk whose 18/1 is full", {"disk.d64", "BIG"}, crowded},
      {"IMGCOPY -f on a full disk", {"-f", "disk.d64", "new/BIG"}, full},
      {"IMGCOPY -f on a full disk whose 18/1 is full", {"-f", "disk.d64", "new/BIG"}, crowded_full},
      {"IMGCOPY -f of two files on a full disk", {"-f", "disk.d64", "new/HALF1", "new/HALF2"}, two_full},
      {"IMGREN -t del on a full disk", {"-t", "del", "disk.d64", "BIG"}, unclosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string program = c.what.substr(0, c.what.find(' '));
    WriteFile(dir / "disk.d64", c.image);
    const int problems_before = Run("IMGCHECK", {"-q", "disk.d64"}).status;  // the file never closed
    bool completed = false;
    for (int n = 1; !completed && n < 20; ++n) {
      SCOPED_TRACE("killed at write " + std::to_string(n));
      WriteFile(dir / "disk.d64", c.image);
      completed = RunCompanion(program, c.args, dir.path(), InjectedAt("pwrite64", n)).signal == 0;
      const ToolRun check = Run("IMGCHECK", {"-q", "disk.d64"});
      EXPECT_LE(check.status, problems_before) << check.output;
      EXPECT_EQ(check.output.find("have no free map"), std::string::npos) << check.output;
      (void)Run("IMGCHECK", {"-q", "--fix", "--free-unheld", "disk.d64"});
      // The listed files' blocks and the free ones, line by line.
      std::istringstream lines(Run("IMGDIR", {"-q", "disk.d64"}).output);
      std::string line;
      std::getline(lines, line);  // the header
      unsigned accounted = 0;
      while (std::getline(lines, line)) accounted += static_cast<unsigned>(std::stoul(line));
      EXPECT_EQ(accounted, 749u);
    }
    EXPECT_TRUE(completed);
  }
}
