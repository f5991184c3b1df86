// IMGDEL, IMGREN and IMGCHECK --fix on images built in code: what they change, what
// they refuse, and that a run killed before any of its writes leaves no problem the
// image did not have and every other file whole.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/companion_test.h"
#include "tests/d64_reader.h"
#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 29 + i * 3 + i / 100);
  return b;
}

const std::string kDel = "\r\nImgDel - Scratch files from a Retrox .D64 image\r\n";
const std::string kRen = "\r\nImgRen - Rename a file of a Retrox .D64 image\r\n";

// Four files, one of them locked and one with its last block shared by a second
// entry (a cross-link), and a directory-art entry that shows the first file again.
Bytes FilesImage(bool with_cross_link = true) {
  Bytes image = BlankImage("FILES", "01");
  PutEntry(image, 1, 0, 0x82, 35, 16, "ONE", 3);
  PutChain(image, {{35, 16}, {35, 15}, {35, 14}}, Data(600, 1));
  PutEntry(image, 1, 1, 0x82, 35, 13, "TWO", 2);
  PutChain(image, {{35, 13}, {35, 12}}, Data(400, 2));
  PutEntry(image, 1, 2, 0xC2, 34, 16, "LOCKED", 1);
  PutChain(image, {{34, 16}}, Data(50, 3));
  if (with_cross_link) {
    PutEntry(image, 1, 3, 0x81, 34, 15, "SHARES", 2);
    PutChain(image, {{34, 15}}, Data(254, 4));
    image[SectorOffset(34, 15)] = 35;  // its last block is TWO's
    image[SectorOffset(34, 15) + 1] = 12;
  }
  PutEntry(image, 1, 4, 0x80, 35, 16, "----------------", 0);  // art on ONE's chain
  return image;
}

class ChangeTools : public CompanionTest {
 protected:
  // A file as IMGGET gives it back, by its host name, from a copy of the image.
  Bytes Extracted(const std::string& host_name) {
    ScratchDir out;
    RunCompanion("IMGGET", {"-q", std::string(dir / "disk.d64")}, out.path());
    return std::filesystem::exists(out / host_name) ? ReadFile(out / host_name) : Bytes{};
  }
};

TEST_F(ChangeTools, ImgdelScratchesWhatMatchesAndKeepsWhatAnotherEntryHolds) {
  WriteFile(dir / "disk.d64", FilesImage());
  ToolRun run = Run("IMGDEL", {"disk.d64", "t*", "shares", "locked", "nothing"});
  EXPECT_EQ(run.output, kDel +
                            "   TWO - 1 block freed, 1 kept: another entry holds it too\r\n"
                            "   LOCKED - locked, not scratched (-f scratches it)\r\n"
                            "   SHARES - 2 blocks freed\r\n");
  EXPECT_EQ(run.errors, "ERROR: No file matches nothing\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Problems().empty());
  EXPECT_EQ(Extracted("ONE.prg"), Data(600, 1));
  EXPECT_EQ(Extracted("LOCKED.prg"), Data(50, 3));
  // The art entry shares ONE's file: scratching ONE frees nothing of it yet.
  run = Run("IMGDEL", {"-q", "-f", "disk.d64", "ONE", "LOCKED"});
  EXPECT_EQ(run.output,
            "   ONE - 0 blocks freed, 3 kept: another entry holds them too\r\n   LOCKED - 1 block freed\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Run("IMGDEL", {"-q", "disk.d64", "-*"}).output, "   ---------------- - 3 blocks freed\r\n");
  EXPECT_NE(Run("IMGDIR", {"-q", "disk.d64"}).output.find("664 BLOCKS FREE."), std::string::npos);
  EXPECT_TRUE(Problems().empty());
}

TEST_F(ChangeTools, ImgdelKeepsTheBlocksWhileEntriesBeyondABreakInTheDirectoryAreUnseen) {
  const std::string kept = " kept: the directory chain is broken, so an entry beyond the break may hold ";
  const struct {
    std::string what;
    uint8_t track, sector;  // the link of the directory's first sector
    std::string output;
  } cases[] = {
      {"a link off the directory track", 19, 0,
       "   TWO - 0 blocks freed, 2" + kept + "them\r\n   LOCKED - 0 blocks freed, 1" + kept + "it\r\n"},
      {"a link to a sector that does not exist", 18, 30,
       "   TWO - 0 blocks freed, 2" + kept + "them\r\n   LOCKED - 0 blocks freed, 1" + kept + "it\r\n"},
      // Looping back, the walk has seen every sector of the chain.
      {"a link back into the chain", 18, 1, "   TWO - 2 blocks freed\r\n   LOCKED - 1 block freed\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = FilesImage(false);
    image[SectorOffset(18, 1)] = c.track;
    image[SectorOffset(18, 1) + 1] = c.sector;
    WriteFile(dir / "disk.d64", image);
    ToolRun run = Run("IMGDEL", {"-q", "-f", "disk.d64", "two", "locked"});
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, 0);
    Bytes after = ReadFile(dir / "disk.d64");
    EXPECT_EQ(after[SectorOffset(18, 1) + 2 + 32], 0);  // both entries scratched
    EXPECT_EQ(after[SectorOffset(18, 1) + 2 + 64], 0);
    const bool map_kept = c.output.find(kept) != std::string::npos;
    EXPECT_EQ(
        std::equal(image.begin() + kBamOffset, image.begin() + kBamOffset + 256, after.begin() + kBamOffset),
        map_kept);
  }
}

TEST_F(ChangeTools, NamesStoredAsUtf8TextAreFoundByEveryTool) {
  // IMGPUT stores a host name's UTF-8 bytes; a pattern takes them as characters, so
  // IMGDEL and IMGGET find what IMGREN finds, and '?' is one character, not one byte.
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "\U0001F3AE.PRG", 1);  // 🎮.PRG
  PutChain(image, {{35, 16}}, Data(10, 1));
  PutEntry(image, 1, 1, 0x82, 35, 15, "\u65E5\u672C.PRG", 1);  // 日本.PRG
  PutChain(image, {{35, 15}}, Data(10, 2));
  WriteFile(dir / "disk.d64", image);
  ToolRun run = Run("IMGGET", {"-q", "-d", ".", "disk.d64", "?\u672C.prg"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("Copied"), std::string::npos) << run.output;
  EXPECT_EQ(Run("IMGREN", {"-q", "-L", "disk.d64", "\U0001F3AE.prg"}).status, 0);
  run = Run("IMGDEL", {"-q", "-f", "disk.d64", "\U0001F3AE.prg", "?\u672C.*"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(ReadImage(ReadFile(dir / "disk.d64")).files.empty());
}

TEST_F(ChangeTools, ImgdelOfEveryFileOfAFullDiskGivesBack664Blocks) {
  WriteFile(dir / "disk.d64", BlankImage());
  WriteFile(dir / "BIG.PRG", Data(254 * 600, 5));
  // 601 blocks and seven of 9: the disk to its last block.
  for (int i = 0; i < 7; ++i) WriteFile(dir / ("S" + std::to_string(i) + ".PRG"), Data(254 * 8 + 7, 6));
  ASSERT_EQ(RunTool(ImgputBinary(), {"disk.d64", "*.PRG"}, dir.path()).status, 0);
  ASSERT_NE(Run("IMGDIR", {"-q", "disk.d64"}).output.find("\r\n0 BLOCKS FREE.\r\n"), std::string::npos);
  ASSERT_EQ(Run("IMGDEL", {"-q", "disk.d64", "*"}).status, 0);
  EXPECT_NE(Run("IMGDIR", {"-q", "disk.d64"}).output.find("\r\n664 BLOCKS FREE.\r\n"), std::string::npos);
  Bytes image = ReadFile(dir / "disk.d64");
  Bytes blank = BlankImage();
  EXPECT_TRUE(std::equal(blank.begin() + kBamOffset + 4, blank.begin() + kBamOffset + 144,
                         image.begin() + kBamOffset + 4));  // the map of a blank disk again
}

TEST_F(ChangeTools, ImgdelThenImgputReplacesAFile) {
  WriteFile(dir / "disk.d64", BlankImage());
  WriteFile(dir / "GAME.PRG", Data(1000, 7));
  ASSERT_EQ(RunTool(ImgputBinary(), {"disk.d64", "GAME.PRG"}, dir.path()).status, 0);
  WriteFile(dir / "GAME.PRG", Data(1500, 8));  // the updated program
  ASSERT_EQ(Run("IMGDEL", {"-q", "disk.d64", "GAME.PRG"}).status, 0);
  ASSERT_EQ(RunTool(ImgputBinary(), {"disk.d64", "GAME.PRG"}, dir.path()).status, 0);
  EXPECT_EQ(Extracted("GAME.PRG"), Data(1500, 8));
  EXPECT_NE(Run("IMGDIR", {"-q", "disk.d64"}).output.find("\r\n658 BLOCKS FREE.\r\n"), std::string::npos);
  EXPECT_TRUE(Problems().empty());
}

TEST_F(ChangeTools, ImgrenRenamesRetypesAndLocksInOneWrite) {
  WriteFile(dir / "disk.d64", FilesImage());
  ToolRun run = Run("IMGREN", {"disk.d64", "one", "first"});
  EXPECT_EQ(run.output, kRen + "   ONE - now FIRST, PRG\r\n");
  EXPECT_EQ(run.status, 0);
  run = Run("IMGREN", {"-q", "-t", "usr", "-L", "disk.d64", "FIRST"});
  EXPECT_EQ(run.output, "   FIRST - now FIRST, USR<\r\n");
  // The art entry keeps its name and its bytes; only the renamed slot changed.
  Bytes before = FilesImage();
  Bytes after = ReadFile(dir / "disk.d64");
  for (size_t i = 0; i < before.size(); ++i) {
    size_t slot_start = SectorOffset(18, 1);
    if (i >= slot_start + 2 && i < slot_start + 21) continue;  // entry 1's type, link and name
    ASSERT_EQ(before[i], after[i]) << i;
  }
  EXPECT_EQ(after[SectorOffset(18, 1) + 2], 0xC3);
  EXPECT_EQ(Extracted("FIRST.usr"), Data(600, 1));

  // The art entry itself can be renamed: it is found by its bytes.
  EXPECT_EQ(Run("IMGREN", {"-q", "disk.d64", "----------------", "== GAMES =="}).status, 0);
  EXPECT_NE(Run("IMGDIR", {"-q", "disk.d64"}).output.find("0    \"== GAMES ==\"      DEL\r\n"),
            std::string::npos);
}

TEST_F(ChangeTools, ImgrenRefusals) {
  Bytes image = FilesImage();
  PutEntry(image, 1, 5, 0x82, 34, 14, "TWICE", 0);
  PutEntry(image, 1, 6, 0x82, 34, 14, "TWICE", 0);
  WriteFile(dir / "disk.d64", image);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"disk.d64", "NOPE", "X"}, "ERROR: No file is named NOPE\r\n"},
      {{"disk.d64", "n\u00E9", "X"}, "ERROR: No file is named N\u00E9\r\n"},  // as typed
      {{"disk.d64", "TWICE", "X"}, "ERROR: 2 files are named TWICE\r\n"},
      {{"disk.d64", "ONE", "two"}, "ERROR: A file named TWO exists\r\n"},
      {{"disk.d64", "ONE", "SEVENTEEN BYTES!!"}, "ERROR: A name holds 1 to 16 bytes: SEVENTEEN BYTES!!\r\n"},
      {{"-t", "EXE", "disk.d64", "ONE"}, "ERROR: No such type: EXE (DEL, SEQ, PRG, USR or REL)\r\n"},
      {{"-L", "-U", "disk.d64", "ONE"}, "ERROR: -L and -U together\r\n"},
      {{"disk.d64", "ONE"},
       "Usage: IMGREN [-q] [-l] [-t TYPE] [-L|-U] [--disk NAME,ID] [--dos-type XX] [--partition NAME]... "
       "<.D64 file> [<name> [<new "
       "name>]]\r\n"},
  };
  for (const auto& [args, error] : cases) {
    ToolRun run = Run("IMGREN", args);
    EXPECT_EQ(run.errors, error);
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_EQ(ReadFile(dir / "disk.d64"), image);
  ::chmod((dir / "disk.d64").c_str(), 0444);
  EXPECT_EQ(Run("IMGREN", {"disk.d64", "ONE", "X"}).status, 5);
}

TEST_F(ChangeTools, FixRepairsOnlyTheMap) {
  // A stale map: TWO's blocks free, track 30 miscounted, and two loader blocks in use
  // that no file holds.
  Bytes image = FilesImage(false);
  image[kBamOffset + 4 * 35 + 2] |= 0x30;  // 35/12 and 35/13 free
  image[kBamOffset + 4 * 30] = 3;
  MarkUsed(image, 20, 0);
  MarkUsed(image, 20, 1);
  WriteFile(dir / "disk.d64", image);
  ToolRun run = Run("IMGCHECK", {"-q", "--fix", "disk.d64"});
  EXPECT_EQ(
      run.output,
      "Track 30 counts 3 free blocks, its map 18.\r\n"
      "Block 35/12 of \"TWO\" (entry 2) is marked free in the map.\r\n"
      "Block 35/13 of \"TWO\" (entry 2) is marked free in the map.\r\n"
      "Track 35 counts 12 free blocks, its map 14.\r\n"
      "Note: 1 entry shares the file of \"ONE\" (entry 1): directory art.\r\n"
      "Note: 2 blocks are marked in use that no file holds: a loader's data, or lost blocks. Freeing them "
      "would destroy a loader.\r\n"
      "4 problems, 2 notes.\r\n"
      "Marked 2 blocks in use.\r\n"
      "Corrected the counts of 1 track.\r\n"
      "Note: 1 entry shares the file of \"ONE\" (entry 1): directory art.\r\n"
      "Note: 2 blocks are marked in use that no file holds: a loader's data, or lost blocks. Freeing them "
      "would destroy a loader.\r\n"
      "0 problems, 2 notes.\r\n");
  EXPECT_EQ(run.status, 0);
  Bytes fixed = ReadFile(dir / "disk.d64");
  for (size_t i = 0; i < image.size(); ++i) {
    if (i >= kBamOffset && i < kBamOffset + 144) continue;
    ASSERT_EQ(image[i], fixed[i]) << i;  // only the map changed
  }
  // The loader's blocks stay in use unless asked; a second repair changes nothing.
  EXPECT_EQ(Run("IMGCHECK", {"-q", "--fix", "disk.d64"}).output.find("The map needs no repair.\r\n") !=
                std::string::npos,
            true);
  EXPECT_EQ(ReadFile(dir / "disk.d64"), fixed);
  run = Run("IMGCHECK", {"-q", "--fix", "--free-unheld", "disk.d64"});
  EXPECT_NE(run.output.find("Freed 2 blocks that nothing held.\r\n"), std::string::npos) << run.output;
  EXPECT_TRUE(run.output.ends_with("0 problems, 1 note.\r\n")) << run.output;
  EXPECT_EQ(Run("IMGCHECK", {"-q", "--free-unheld", "disk.d64"}).status, 1);  // only with --fix
}

TEST_F(ChangeTools, KilledBeforeAnyWriteLeavesNoNewProblem) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  Bytes stale = FilesImage(false);
  stale[kBamOffset + 4 * 35 + 2] |= 0x10;  // 35/12 free
  // A D81 whose file ACROSS has a block in each of its two map sectors' halves.
  KindImage across(DiskKind::kD81, "DISK", "ID");
  across.PutEntry(3, 0, 0x82, 80, 5, "ACROSS", 2);
  across.PutEntry(3, 1, 0x81, 2, 0, "LOW", 1);
  for (auto [track, sector, link_track, link_sector] :
       {std::array{80, 5, 20, 1}, {20, 1, 0, 90}, {2, 0, 0, 40}}) {
    across.Sector(track, sector)[0] = static_cast<uint8_t>(link_track);
    across.Sector(track, sector)[1] = static_cast<uint8_t>(link_sector);
    across.MarkUsed(track, sector);
  }
  const Bytes& d81 = across.bytes;
  const struct {
    std::string program;
    std::vector<std::string> args;
    Bytes image;
    std::vector<std::string> untouched;  // host names of files that must stay whole
  } cases[] = {
      {"IMGDEL", {"-f", "disk.d64", "TWO", "LOCKED", "SHARES"}, FilesImage(), {"ONE.prg"}},
      {"IMGDEL", {"disk.d64", "ACROSS"}, d81, {"LOW.seq"}},
      {"IMGREN", {"-t", "seq", "disk.d64", "ONE", "NEW NAME"}, FilesImage(), {"TWO.prg", "LOCKED.prg"}},
      {"IMGREN", {"--disk", "NEW,AB", "disk.d64"}, d81, {"ACROSS.prg", "LOW.seq"}},
      {"IMGNEW", {"--extend", "disk.d64"}, FilesImage(), {"ONE.prg", "TWO.prg", "LOCKED.prg"}},
      {"IMGCHECK", {"--fix", "--free-unheld", "disk.d64"}, stale, {"ONE.prg", "TWO.prg", "LOCKED.prg"}},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "disk.d64", c.image);
    const std::set<std::string> before = Problems();
    std::map<std::string, Bytes> files;
    for (const std::string& name : c.untouched) files[name] = Extracted(name);
    bool completed = false;
    for (int n = 1; !completed && n < 20; ++n) {
      SCOPED_TRACE(c.program + " killed at write " + std::to_string(n));
      WriteFile(dir / "disk.d64", c.image);
      ToolRun run = Run(c.program, c.args, InjectedAt("pwrite64", n));
      completed = run.signal == 0;
      std::set<std::string> after = Problems();
      for (const std::string& problem : after) EXPECT_TRUE(before.count(problem)) << "new: " << problem;
      for (const auto& [name, bytes] : files) EXPECT_EQ(Extracted(name), bytes) << name;
    }
    EXPECT_TRUE(completed) << c.program;
  }
}

TEST_F(ChangeTools, ImagesTheReadersRefuseAreNeverChanged) {
  for (size_t length : {size_t{174849}, size_t{300000}}) {
    Bytes image = FilesImage();
    image.resize(length, 0);
    WriteFile(dir / "disk.d64", image);
    const std::string refusal = Run("IMGDIR", {"-q", "disk.d64"}).errors;
    ASSERT_NE(refusal.find("ERROR: The image is "), std::string::npos) << refusal;
    const std::vector<std::string> runs[] = {{"IMGDEL", "-f", "disk.d64", "*"},
                                             {"IMGREN", "disk.d64", "ONE", "X"},
                                             {"IMGCHECK", "--fix", "disk.d64"}};
    for (const auto& args : runs) {
      ToolRun run = Run(args[0], {args.begin() + 1, args.end()});
      EXPECT_EQ(run.errors, refusal) << args[0] << " " << length;
      EXPECT_EQ(run.status, 1) << args[0];
      EXPECT_EQ(ReadFile(dir / "disk.d64"), image) << args[0];
    }
  }
}

TEST_F(ChangeTools, NamesAreMatchedWholeWithTheirTailAndInEitherCase) {
  Bytes image = FilesImage(false);
  PutEntry(image, 1, 5, 0x82, 34, 14, "GAME", 1);
  PutEntry(image, 1, 6, 0x82, 34, 13, "GAME\xA0,8,1", 1);
  PutEntry(image, 1, 7, 0x81, 34, 12, "lower", 1);
  PutChain(image, {{34, 14}}, Data(20, 5));
  PutChain(image, {{34, 13}}, Data(30, 6));
  PutChain(image, {{34, 12}}, Data(40, 7));
  PutEntry(image, 1, 3, 0x82, 34, 11, "\xB0\x42OX", 1);  // listed as "┌BOX" in a UTF-8 locale
  PutChain(image, {{34, 11}}, Data(50, 8));
  WriteFile(dir / "disk.d64", image);
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string output;
    std::string locale = "C";
  };
  // The Windows programs show a name's glyphs wherever output goes; the tail's quote
  // reaches them behind a backslash, as wine quotes the word.
  const std::string lower =
      UnderWine() ? "\xF0\x9F\xAD\xBC\xF0\x9F\xAD\xBD\xE2\x97\x8B\xF0\x9F\xAD\xB6\xF0\x9F\xAD\xBB" : "lower";
  const Case cases[] = {
      {"IMGREN", {"-q", "disk.d64", "LOWER", "upper"}, "   " + lower + " - now UPPER, SEQ\r\n"},
      {"IMGDEL", {"-q", "disk.d64", "GAME"}, "   GAME - 1 block freed\r\n"},
      {"IMGREN", {"-q", "disk.d64", "game\",8,1", "TAILED"}, "   GAME\",8,1 - now TAILED, PRG\r\n"},
      {"IMGDEL", {"-q", "disk.d64", "T*"}, "   TWO - 2 blocks freed\r\n   TAILED - 1 block freed\r\n"},
      // The glyphs the listing shows are typed as the name, in every tool.
      {"IMGREN", {"-q", "-L", "disk.d64", "┌box"}, "   ┌BOX - now ┌BOX, PRG<\r\n", "C.UTF-8"},
      {"IMGDEL", {"-q", "-f", "disk.d64", "┌*"}, "   ┌BOX - 1 block freed\r\n", "C.UTF-8"},
  };
  for (const Case& c : cases) {
    ToolOptions options;
    options.locale = c.locale;
    ToolRun run = Run(c.program, c.args, options);
    EXPECT_EQ(run.output, c.output) << c.args[2];
    EXPECT_EQ(run.status, 0) << run.errors;
  }
  EXPECT_EQ(Extracted("UPPER.seq"), Data(40, 7));
  EXPECT_TRUE(Problems().empty());
}

// A name PC tools stored in shifted letters ("Game" as $C7 $41 $4D $45) is typed in
// letters with -l, by the same matcher in every tool that takes a name, and never
// without it (the upper-case set draws $C7 as a graphic).
TEST_F(ChangeTools, ShiftedLettersAreTypedWithTheLowerCaseSetInEveryTool) {
  Bytes image = FilesImage(false);
  PutEntry(image, 1, 5, 0x82, 34, 14, "\xC7\x41\x4D\x45", 1);
  PutChain(image, {{34, 14}}, Data(20, 5));
  const std::vector<std::string> cases[] = {
      {"IMGGET", "-d", "out", "disk.d64", "game"},
      {"IMGDEL", "disk.d64", "game"},
      {"IMGREN", "disk.d64", "game", "RENAMED"},
      {"IMGCOPY", "-m", "g*", "new.d64", "disk.d64"},
  };
  for (const auto& c : cases) {
    for (bool lower : {false, true}) {
      SCOPED_TRACE(c[0] + (lower ? " -l" : ""));
      std::filesystem::remove_all(dir.path());
      std::filesystem::create_directories(dir / "out");
      WriteFile(dir / "disk.d64", image);
      WriteFile(dir / "new.d64", BlankImage());
      std::vector<std::string> args = {"-q"};
      if (lower) args.push_back("-l");
      args.insert(args.end(), c.begin() + 1, c.end());
      ToolRun run = Run(c[0], args);
      EXPECT_EQ(run.status, lower ? 0 : 1) << run.output << run.errors;
      EXPECT_EQ(run.errors.find("ERROR: No file") != std::string::npos, !lower) << run.errors;
      EXPECT_EQ(ReadFile(dir / "disk.d64") != image, lower && c[0] != "IMGGET" && c[0] != "IMGCOPY");
    }
  }
  ImageContents copied = ReadImage(ReadFile(dir / "new.d64"));
  ASSERT_EQ(copied.files.size(), 1u);
  EXPECT_EQ(copied.files[0].name, "\xC7\x41\x4D\x45");
}

// A typed '"' in a new name is the $A0 that ends the name: what follows it is the tail,
// stored and listed as the drive lists one and found again as it is typed.
TEST_F(ChangeTools, ImgrenStoresATypedQuoteAsTheNamesEnd) {
  WriteFile(dir / "disk.d64", FilesImage(false));
  EXPECT_EQ(Run("IMGREN", {"-q", "disk.d64", "ONE", "boot\",8,1"}).output,
            "   ONE - now BOOT\",8,1, PRG\r\n");
  const Bytes after = ReadFile(dir / "disk.d64");
  const std::string field(after.begin() + SectorOffset(18, 1) + 5, after.begin() + SectorOffset(18, 1) + 21);
  EXPECT_EQ(field, "BOOT\xA0,8,1\xA0\xA0\xA0\xA0\xA0\xA0\xA0");
  EXPECT_NE(Run("IMGDIR", {"-q", "disk.d64"}).output.find("3    \"BOOT\",8,1         PRG\r\n"),
            std::string::npos);
  EXPECT_EQ(Run("IMGDEL", {"-q", "disk.d64", "BOOT\",8,1"}).status, 0);
  EXPECT_TRUE(Problems().empty());
}

TEST_F(ChangeTools, RetypesToAndFromRelNeedTheFilesStructure) {
  Bytes image = FilesImage(false);
  // A REL file of records of 10 bytes: data in 34/11, one side sector in 34/10.
  PutEntry(image, 1, 5, 0x84, 34, 11, "RECORDS", 2);
  PutChain(image, {{34, 11}}, Data(100, 8));
  Bytes side(254, 0);
  side[1] = 10;  // side sector 0, records of 10 bytes
  side[2] = 34;  // the side sectors: this one
  side[3] = 10;
  side[14] = 34;  // the data blocks
  side[15] = 11;
  PutChain(image, {{34, 10}}, side);
  image[SectorOffset(18, 1) + 5 * 32 + 21] = 34;
  image[SectorOffset(18, 1) + 5 * 32 + 22] = 10;
  image[SectorOffset(18, 1) + 5 * 32 + 23] = 10;
  WriteFile(dir / "disk.d64", image);
  ASSERT_TRUE(Problems().empty());
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"-t", "rel", "disk.d64", "ONE"}, "ERROR: ONE has no side sectors: a REL file needs them\r\n"},
      {{"-t", "prg", "disk.d64", "RECORDS"},
       "ERROR: RECORDS is a REL file: its side sectors would be held by nothing\r\n"},
  };
  for (const auto& [args, error] : refused) {
    ToolRun run = Run("IMGREN", args);
    EXPECT_EQ(run.errors, error);
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_EQ(ReadFile(dir / "disk.d64"), image);
  EXPECT_EQ(Run("IMGREN", {"-q", "-t", "rel", "-L", "disk.d64", "RECORDS"}).output,
            "   RECORDS - now RECORDS, REL<\r\n");
  // Scratched and retyped back, a REL file keeps what it needs.
  image[SectorOffset(18, 1) + 5 * 32 + 2] = 0x80;
  WriteFile(dir / "disk.d64", image);
  EXPECT_EQ(Run("IMGREN", {"-q", "-t", "rel", "disk.d64", "RECORDS"}).status, 0);
  EXPECT_TRUE(Problems().empty());
}

TEST_F(ChangeTools, EachWriteReachesTheMediumBeforeTheNext) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // w a write, s a sync. IMGCOPY writes in groups, each synced once per run: every new
  // file's blocks (four next to each other: one write) and the map, then the entries;
  // into a sub-directory just so.
  const Bytes files = FilesImage(false);
  Bytes stale = files;
  stale[kBamOffset + 4 * 35 + 2] |= 0x10;  // 35/12 free
  KindImage sub(DiskKind::kD81);
  sub.PutSubdirectory(3, 0, "SUB", 20, 3);
  // A 40-track disk whose tracks 36 to 40 one file fills: a file that replaces it
  // leaves a scratched copy of its entry, with the new file's blocks and synced before
  // the map; then the entries, and the old blocks given back.
  WriteFile(dir / "BIG", Bytes(100 * 254 - 10, 3));
  ASSERT_EQ(Run("IMGNEW", {"-q", "--kind", "d64-40", "forty.d64", "FORTY,40"}).status, 0);
  ASSERT_EQ(Run("IMGCOPY", {"-q", "forty.d64", "BIG"}).status, 0);
  const Bytes full_forty = ReadFile(dir / "forty.d64");
  std::filesystem::create_directory(dir / "new");
  WriteFile(dir / "new/BIG", Bytes(10, 4));
  const struct {
    std::vector<std::string> args;
    Bytes image;
    std::string calls;
  } runs[] = {
      {{"IMGDEL", "disk.d64", "TWO"}, files, "wsws"},
      {{"IMGREN", "disk.d64", "ONE", "X"}, files, "ws"},
      {{"IMGCHECK", "--fix", "disk.d64"}, stale, "ws"},
      {{"IMGCOPY", "disk.d64", "a.txt", "b.txt"}, files, "wwsws"},
      {{"IMGCOPY", "--partition", "SUB", "disk.d81", "a.txt", "b.txt"}, sub.bytes, "wwsws"},
      {{"IMGCOPY", "-f", "disk.d64", "new/BIG"}, full_forty, "wwswswsws"},
  };
  WriteFile(dir / "a.txt", Bytes(600, 1));
  WriteFile(dir / "b.txt", Bytes(10, 2));
  for (const auto& [args, image, expected] : runs) {
    std::filesystem::remove(dir / "disk.d64");
    std::filesystem::remove(dir / "disk.d81");
    WriteFile(dir / *std::find_if(args.begin(), args.end(),
                                  [](const std::string& a) { return a.starts_with("disk."); }),
              image);
    ToolOptions traced;
    traced.wrapper = {"/usr/bin/strace",          "-f", "-o",
                      std::string(dir / "trace"), "-e", "trace=pwrite64,fdatasync"};
    ASSERT_EQ(Run(args[0], {args.begin() + 1, args.end()}, traced).signal, 0);
    std::ifstream trace(dir / "trace");
    std::string calls;
    for (std::string line; std::getline(trace, line);) {
      if (line.find("pwrite64(") != std::string::npos) calls += "w";
      if (line.find("fdatasync(") != std::string::npos) calls += "s";
    }
    EXPECT_EQ(calls, expected) << args[0];
  }
}

}  // namespace
