// D81 sub-directories: partitions that hold a header, maps and a directory of their
// own, listed, taken from, written into and checked with --partition, one inside the
// other; and the partitions that are not sub-directories, which stay areas.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/companion_test.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 13 + i * 5 + i / 77);
  return b;
}

// A D81 with the file TOP; the sub-directory SUB on tracks 20 to 25, holding the file
// A (on its tracks 25 and 21) and the sub-directory INNER on tracks 22 to 24 with the
// file B; and AREA, a partition of tracks 30 and 31 that is no sub-directory.
KindImage Nested() {
  KindImage image(DiskKind::kD81, "DISK", "ID");
  image.PutEntry(3, 0, 0x82, 1, 0, "TOP", 1);
  image.PutChain({{1, 0}}, Data(100, 1));
  image.PutSubdirectory(3, 1, "SUB", 20, 6);
  image.PutEntry(3, 2, 0x85, 30, 0, "AREA", 80);
  for (int t = 30; t <= 31; ++t) {
    for (int s = 0; s < 40; ++s) image.MarkUsed(t, s);
  }
  image.Enter(20);
  image.PutEntry(3, 0, 0x81, 25, 39, "A", 2);
  image.PutChain({{25, 39}, {21, 0}}, Data(300, 2));
  image.PutSubdirectory(3, 1, "INNER", 22, 3);
  image.Enter(22);
  image.PutEntry(3, 0, 0x82, 24, 39, "B", 3);
  image.PutChain({{24, 39}, {23, 5}, {24, 0}}, Data(600, 3));
  image.Leave();
  image.Leave();
  return image;
}

class Subdirectories : public CompanionTest {
 protected:
  void SetUp() override { WriteFile(dir / "disk.d81", Nested().bytes); }
  // The files IMGGET takes out of the sub-directory the names lead into, by host name.
  std::map<std::string, Bytes> Taken(const std::vector<std::string>& partitions) {
    ScratchDir out;
    std::vector<std::string> args = {"-q"};
    for (const std::string& p : partitions) args.insert(args.end(), {"--partition", p});
    args.push_back(dir / "disk.d81");
    RunCompanion("IMGGET", args, out.path());
    std::map<std::string, Bytes> files;
    for (const auto& file : std::filesystem::directory_iterator(out.path())) {
      files[file.path().filename().string()] = ReadFile(file.path());
    }
    return files;
  }
};

TEST_F(Subdirectories, AreListedAndTakenFromOneInsideTheOther) {
  EXPECT_EQ(Run("IMGDIR", {"-q", "disk.d81"}).output,
            "0 \"DISK            \" ID 3D\r\n"
            "1    \"TOP\"              PRG\r\n"
            "240  \"SUB\"              CBM\r\n"
            "80   \"AREA\"             CBM\r\n"
            "2839 BLOCKS FREE.\r\n");
  // Its own tracks but the first, which is its directory's: 200 blocks, less A's 2 and
  // INNER's 120.
  ToolRun sub = Run("IMGDIR", {"-q", "--partition", "sub", "disk.d81"});
  EXPECT_EQ(sub.output,
            "0 \"SUB             \" SD 3D\r\n"
            "2    \"A\"                SEQ\r\n"
            "120  \"INNER\"            CBM\r\n"
            "78 BLOCKS FREE.\r\n");
  EXPECT_EQ(sub.status, 0);
  EXPECT_EQ(Run("IMGDIR", {"-q", "--partition", "SUB", "--partition", "IN*", "disk.d81"}).output,
            "0 \"INNER           \" SD 3D\r\n"
            "3    \"B\"                PRG\r\n"
            "77 BLOCKS FREE.\r\n");

  EXPECT_EQ(Run("IMGGET", {"-q", "-d", ".", "--partition", "SUB", "disk.d81"}).output,
            "   A.seq - 2 blocks...   Copied\r\n"
            "   INNER - skipped: a partition is an area of the disk, not a file\r\n");
  EXPECT_EQ(ReadFile(dir / "A.seq"), Data(300, 2));
  EXPECT_EQ(Taken({"SUB", "INNER"}), (std::map<std::string, Bytes>{{"B.prg", Data(600, 3)}}));
  EXPECT_EQ(Taken({}), (std::map<std::string, Bytes>{{"TOP.prg", Data(100, 1)}}));
  ToolRun check = Run("IMGCHECK", {"-q", "disk.d81"});
  EXPECT_EQ(check.output, "0 problems, 0 notes.\r\n");
  EXPECT_EQ(check.status, 0);
}

TEST_F(Subdirectories, EveryToolRefusesAPartitionThatLeadsNowhere) {
  WriteFile(dir / "disk.d64", BlankImage());
  WriteFile(dir / "A.PRG", Data(10, 4));
  const struct {
    std::vector<std::string> partitions;
    std::string image;
    std::string refusal;
  } cases[] = {
      {{"NOPE"}, "disk.d81", "ERROR: No partition matches NOPE\r\n"},
      {{"AREA"}, "disk.d81", "ERROR: AREA is a partition that holds no sub-directory\r\n"},
      {{"SUB", "A"}, "disk.d81", "ERROR: No partition matches A\r\n"},  // a file, not a partition
      {{"SUB"}, "disk.d64", "ERROR: No partition matches SUB\r\n"},
  };
  const struct {
    std::string tool;
    std::vector<std::string> after;  // the words after the image's
  } tools[] = {
      {"IMGDIR", {}}, {"IMGGET", {}}, {"IMGDEL", {"*"}}, {"IMGREN", {"A", "Z"}}, {"IMGCOPY", {"A.PRG"}}};
  for (const auto& c : cases) {
    for (const auto& t : tools) {
      SCOPED_TRACE(t.tool + " " + c.partitions.back() + " " + c.image);
      const Bytes before = ReadFile(dir / c.image);
      std::vector<std::string> args = {"-q"};
      for (const std::string& p : c.partitions) args.insert(args.end(), {"--partition", p});
      args.push_back(c.image);
      args.insert(args.end(), t.after.begin(), t.after.end());
      ToolRun run = Run(t.tool, args);
      EXPECT_EQ(run.errors, c.refusal);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(ReadFile(dir / c.image), before);
    }
  }
}

TEST_F(Subdirectories, AreWrittenIntoAndScratchedFromWithinTheirOwnTracks) {
  const KindImage before = Nested();
  const std::vector<std::string> inner = {"-q", "--partition", "SUB", "--partition", "INNER", "disk.d81"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = inner;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // C goes into INNER from its last track down; FILL takes the rest of its blocks to the
  // last one, and nothing beyond its tracks.
  WriteFile(dir / "C.PRG", Data(300, 5));
  WriteFile(dir / "FILL.PRG", Data(254 * 74 + 10, 6));
  ToolRun copy = Run("IMGCOPY", with({"C.PRG", "FILL.PRG"}));
  EXPECT_EQ(copy.status, 0) << copy.output << copy.errors;
  KindImage after(DiskKind::kD81, ReadFile(dir / "disk.d81"));
  EXPECT_EQ(after.Sector(22, 3)[32 + 3], 24);  // C's entry in slot 1, its chain from 24/38
  EXPECT_EQ(after.Sector(22, 3)[32 + 4], 38);
  EXPECT_TRUE(Run("IMGDIR", inner).output.ends_with("\r\n0 BLOCKS FREE.\r\n"));
  for (int s = 0; s < 256 * 3; ++s) {  // the disk's maps and SUB's are as they were
    ASSERT_EQ(after.Sector(40, 0)[s], before.bytes[before.Offset(40, 0) + static_cast<size_t>(s)]) << s;
    ASSERT_EQ(after.Sector(20, 0)[s], before.bytes[before.Offset(20, 0) + static_cast<size_t>(s)]) << s;
  }
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d81"}).output, "0 problems, 0 notes.\r\n");
  WriteFile(dir / "MORE.PRG", Data(1, 6));
  EXPECT_EQ(Run("IMGCOPY", with({"MORE.PRG"})).status, 1);

  const std::map<std::string, Bytes> taken = Taken({"SUB", "INNER"});
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(std::next(taken.begin())->second, Data(300, 5));  // after B's
  EXPECT_EQ(Run("IMGREN", with({"C.PRG", "D"})).output, "   C.PRG - now D, PRG\r\n");
  EXPECT_EQ(Run("IMGDEL", with({"D", "FILL.PRG"})).output,
            "   D - 2 blocks freed\r\n"
            "   FILL.PRG - 75 blocks freed\r\n");
  // INNER's maps are a blank sub-directory's again but for B; the rest as it was.
  after = KindImage(DiskKind::kD81, ReadFile(dir / "disk.d81"));
  for (int s = 0; s < 256 * 3; ++s) {
    ASSERT_EQ(after.Sector(22, 0)[s], before.bytes[before.Offset(22, 0) + static_cast<size_t>(s)]) << s;
  }
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d81"}).output, "0 problems, 0 notes.\r\n");

  // A sub-directory is scratched as a partition is: only with -f, and its tracks go back
  // to the disk around it.
  ToolRun kept = Run("IMGDEL", {"-q", "--partition", "SUB", "disk.d81", "INNER"});
  EXPECT_EQ(kept.output, "   INNER - a partition, not scratched (-f scratches it)\r\n");
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(Run("IMGDEL", {"-q", "-f", "--partition", "SUB", "disk.d81", "INNER"}).output,
            "   INNER - 120 blocks freed\r\n");
  EXPECT_TRUE(
      Run("IMGDIR", {"-q", "--partition", "SUB", "disk.d81"}).output.ends_with("\r\n198 BLOCKS FREE.\r\n"));

  // --disk renames the sub-directory: its header and the id in its maps.
  EXPECT_EQ(Run("IMGREN", {"-q", "--partition", "SUB", "--disk", "GAMES,GM", "disk.d81"}).status, 0);
  after = KindImage(DiskKind::kD81, ReadFile(dir / "disk.d81"));
  EXPECT_TRUE(Run("IMGDIR", {"-q", "--partition", "SUB", "disk.d81"})
                  .output.starts_with("0 \"GAMES           \" GM 3D\r\n"));
  EXPECT_EQ(after.Sector(20, 1)[4], 'G');
  EXPECT_EQ(after.Sector(20, 2)[5], 'M');
  EXPECT_EQ(Bytes(after.Sector(40, 0), after.Sector(40, 0) + 256 * 3),
            Bytes(before.bytes.begin() + static_cast<std::ptrdiff_t>(before.Offset(40, 0)),
                  before.bytes.begin() + static_cast<std::ptrdiff_t>(before.Offset(40, 3))));
}

TEST_F(Subdirectories, ACopyIntoOneKilledAtAnyWriteLeavesNoProblem) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // Eight entries in SUB's directory already: the next one grows it by a sector.
  KindImage image = Nested();
  image.Enter(20);
  for (int slot = 2; slot < 8; ++slot) image.PutEntry(3, slot, 0x80, 0, 0, "-", 0);
  image.Leave();
  WriteFile(dir / "C.PRG", Data(2000, 7));
  bool completed = false;
  for (int n = 1; !completed && n < 20; ++n) {
    SCOPED_TRACE("killed at write " + std::to_string(n));
    WriteFile(dir / "disk.d81", image.bytes);
    completed =
        Run("IMGCOPY", {"-q", "--partition", "SUB", "disk.d81", "C.PRG"}, InjectedAt("pwrite64", n)).signal ==
        0;
    EXPECT_TRUE(Problems("disk.d81").empty()) << Run("IMGCHECK", {"-q", "disk.d81"}).output;
    EXPECT_EQ(Taken({"SUB", "INNER"}).at("B.prg"), Data(600, 3));
  }
  EXPECT_TRUE(completed);
  EXPECT_EQ(Taken({"SUB"}).size(), 2u);
}

TEST_F(Subdirectories, IMGCHECKChecksEachOnItsOwnAndFixRepairsTheirMaps) {
  struct Case {
    const char* what;
    void (*damage)(KindImage&);
    std::string finding;
    bool fixed;  // --fix gives the image back as it was
  };
  const Case cases[] = {
      {"a block of INNER's file free in its map",
       [](KindImage& i) {
         i.Enter(20), i.Enter(22), i.MarkFree(24, 39);
         i.Leave(), i.Leave();
       },
       "In \"SUB\" (entry 2): In \"INNER\" (entry 2): Block 24/39 of \"B\" (entry 1) is marked free in the "
       "map.\r\n",
       true},
      {"a count of SUB's map",
       [](KindImage& i) {
         i.Enter(20), *i.CountOf(25) = 7;
         i.Leave();
       },
       "In \"SUB\" (entry 2): Track 25 counts 7 free blocks, its map 39.\r\n", true},
      {"SUB's map sector mark", [](KindImage& i) { i.Sector(20, 2)[3] = 0xBA; },
       "In \"SUB\" (entry 2): The map sector 20/2 is marked $44 $BA, not $44 $BB.\r\n", false},
      {"SUB's directory chain",
       [](KindImage& i) {
         i.Sector(20, 3)[0] = 20;
         i.Sector(20, 3)[1] = 50;
       },
       "In \"SUB\" (entry 2): The directory chain links to block 20/50, which does not exist.\r\n", false},
      {"a file of SUB that leaves its tracks",
       [](KindImage& i) {
         i.Sector(25, 39)[0] = 35;
         i.Sector(25, 39)[1] = 0;
       },
       "In \"SUB\" (entry 2): Block 35/0 of \"A\" (entry 1) lies outside the sub-directory's tracks.\r\n",
       false},
      {"a header in a partition laid out as no sub-directory",
       [](KindImage& i) {
         i.Sector(30, 0)[0x19] = '3';
         i.Sector(30, 0)[0x1A] = 'D';
       },
       "\"AREA\" (entry 3) holds a directory header, but a sub-directory is 120 blocks or more of whole "
       "tracks from a sector 0, off track 40.\r\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KindImage image = Nested();
    c.damage(image);
    WriteFile(dir / "disk.d81", image.bytes);
    ToolRun check = Run("IMGCHECK", {"-q", "disk.d81"});
    EXPECT_NE(check.output.find(c.finding), std::string::npos) << check.output;
    EXPECT_EQ(check.status, 1);
    if (!c.fixed) continue;
    ToolRun fix = Run("IMGCHECK", {"-q", "--fix", "disk.d81"});
    EXPECT_TRUE(fix.output.ends_with("0 problems, 0 notes.\r\n")) << fix.output;
    EXPECT_EQ(ReadFile(dir / "disk.d81"), Nested().bytes);
  }
}

}  // namespace
