// IMGCHECK's findings and --fix on the disks that fooled it, and the one shown name of
// an entry on every tool's lines.

#include <gtest/gtest.h>
#include <filesystem>

#include "tests/companion_test.h"
#include "tests/image_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 13 + i * 3 + i / 70);
  return b;
}

uint8_t* Entry(Bytes& image, int sector, int slot) {
  return image.data() + SectorOffset(18, sector) + 32 * slot;
}

class Imgcheck : public CompanionTest {};

TEST_F(Imgcheck, ArtInTheDirectoryAndLongNamesAreNoProblem) {
  // As demo disks are built: art entries whose chain is the directory's own, and an
  // ordinary file whose 16-byte name runs on into bytes 21 to 24 (read as GEOS, its
  // info block would be 69/82).
  Bytes image = BlankImage("DEMO", "DM");
  PutEntry(image, 1, 0, 0x82, 35, 16, "THE LONGEST NAME", 1);
  PutChain(image, {{35, 16}}, Data(100, 1));
  std::copy_n("ERS!", 4, Entry(image, 1, 0) + 21);
  PutEntry(image, 1, 1, 0x82, 18, 0, "----------------", 0);
  PutEntry(image, 1, 2, 0x82, 18, 1, "    THE DEMO    ", 0);
  PutEntry(image, 1, 3, 0x82, 18, 1, "----------------", 0);
  WriteFile(dir / "demo.d64", image);
  ToolRun run = Run("IMGCHECK", {"-q", "demo.d64"});
  EXPECT_EQ(run.output,
            "Note: 3 entries start in the directory's own blocks: directory art.\r\n"
            "0 problems, 1 note.\r\n");
  EXPECT_EQ(run.status, 0);
  // Scratching such an entry frees nothing: its blocks are the directory's.
  run = Run("IMGDEL", {"-q", "demo.d64", "-*"});
  EXPECT_EQ(run.output,
            "   ---------------- - 0 blocks freed, 1 kept: the directory holds it\r\n"
            "   ---------------- - 0 blocks freed, 1 kept: the directory holds it\r\n");
  EXPECT_EQ(Run("IMGCHECK", {"-q", "demo.d64"}).status, 0);
}

TEST_F(Imgcheck, FreeUnheldFreesNothingWhileTheDirectoryIsBroken) {
  // The directory runs 18/1 -> 18/4; then 18/1's link is damaged to 18/25, and the
  // files of 18/4 look unheld. A block of the first file is marked free as well.
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "FIRST", 1);
  PutChain(image, {{35, 16}}, Data(100, 1));
  PutChain(image, {{18, 4}}, Bytes(254, 0));
  PutEntry(image, 4, 0, 0x82, 34, 16, "BEYOND", 2);
  PutChain(image, {{34, 16}, {34, 15}}, Data(300, 2));
  image[SectorOffset(18, 1)] = 18, image[SectorOffset(18, 1) + 1] = 25;
  image[kBamOffset + 4 * 35 + 3] |= 0x01, image[kBamOffset + 4 * 35] += 1;  // 35/16 free
  WriteFile(dir / "disk.d64", image);
  ToolRun run = Run("IMGCHECK", {"-q", "--fix", "--free-unheld", "disk.d64"});
  EXPECT_NE(run.output.find("The directory chain links to block 18/25, which does not exist.\r\n"
                            "Block 35/16 of \"FIRST\" (entry 1) is marked free in the map.\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Marked 1 block in use.\r\n"
                            "Freed no block that nothing holds: while the directory or a chain is broken "
                            "or runs into another, the blocks it lost only look unheld.\r\n"
                            "Corrected the counts of 1 track.\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.status, 1);  // the broken directory stands
  Bytes fixed = ReadFile(dir / "disk.d64");
  EXPECT_EQ(fixed[kBamOffset + 4 * 34 + 2] & 0x80, 0);  // 34/15 and 34/16 still in use
  EXPECT_EQ(fixed[kBamOffset + 4 * 34 + 3] & 0x01, 0);
  EXPECT_EQ(fixed[kBamOffset + 4 * 18 + 1] & 0x10, 0);  // and 18/4
  EXPECT_EQ(fixed[kBamOffset + 4 * 35 + 3] & 0x01, 0);  // 35/16 now in use
}

// A chain that runs into another file's is no break, and its own lost tail looks
// unheld just the same: the line names both.
TEST_F(Imgcheck, FreeUnheldFreesNothingWhileAChainRunsIntoAnother) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "FIRST", 2);
  PutChain(image, {{35, 16}, {35, 15}}, Data(300, 1));
  PutEntry(image, 1, 1, 0x82, 34, 16, "SECOND", 2);
  PutChain(image, {{34, 16}, {34, 15}}, Data(300, 2));
  image[SectorOffset(34, 16)] = 35, image[SectorOffset(34, 16) + 1] = 15;  // 34/15 lost
  WriteFile(dir / "disk.d64", image);
  ToolRun run = Run("IMGCHECK", {"-q", "--fix", "--free-unheld", "disk.d64"});
  EXPECT_NE(run.output.find("Block 35/15 is in both \"FIRST\" (entry 1) and \"SECOND\" (entry 2).\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Freed no block that nothing holds: while the directory or a chain is broken or "
                            "runs into another, the blocks it lost only look unheld.\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(dir / "disk.d64")[kBamOffset + 4 * 34 + 2] & 0x80, 0);  // 34/15 still in use
}

TEST_F(Imgcheck, TheCheckAfterAFixIsTheCheckWithoutOne) {
  // A held block read with error 21, and a count the fix corrects: the error byte
  // stays a problem after the fix.
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "GAME", 1);
  PutChain(image, {{35, 16}}, Data(100, 1));
  image[kBamOffset + 4 * 30] = 3;
  image.resize(kImageSize + 683, 0);
  image[kImageSize + 682] = 3;  // 35/16
  WriteFile(dir / "disk.d64", image);
  const std::string error = "Block 35/16 of \"GAME\" (entry 1) was read with error 21.\r\n";
  ToolRun run = Run("IMGCHECK", {"-q", "--fix", "disk.d64"});
  EXPECT_EQ(run.output, "Track 30 counts 3 free blocks, its map 18.\r\n" + error +
                            "2 problems, 0 notes.\r\nCorrected the counts of 1 track.\r\n" + error +
                            "1 problem, 0 notes.\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d64"}).output, error + "1 problem, 0 notes.\r\n");
  EXPECT_EQ(ReadFile(dir / "disk.d64").size(), kImageSize + 683);
}

TEST_F(Imgcheck, TracksThirtySixToFortyAreCheckedAgainstTheirMap) {
  // A 40-track disk whose map at $C0 calls 40/16, a block of FAR, free.
  Bytes image = BlankImage();
  image.resize(196608, 0);
  auto offset = [](int track, int sector) { return 174848 + ((track - 36) * 17 + sector) * 256u; };
  PutEntry(image, 1, 0, 0x82, 40, 16, "FAR", 2);
  image[offset(40, 16)] = 36, image[offset(40, 16) + 1] = 0;
  image[offset(36, 0)] = 0, image[offset(36, 0) + 1] = 9;
  for (int t = 0; t < 5; ++t) {
    uint8_t* entry = image.data() + kBamOffset + 0xC0 + 4 * t;
    entry[0] = t == 0 ? 16 : 17, entry[1] = t == 0 ? 0xFE : 0xFF, entry[2] = 0xFF, entry[3] = 0x01;
  }
  WriteFile(dir / "forty.d64", image);
  ToolRun run = Run("IMGCHECK", {"-q", "forty.d64"});
  EXPECT_EQ(run.output,
            "Block 40/16 of \"FAR\" (entry 1) is marked free in the map.\r\n1 problem, 0 notes.\r\n");
  EXPECT_NE(Run("IMGDIR", {"-q", "forty.d64"}).output.find("\r\n748 BLOCKS FREE.\r\n"), std::string::npos);
  // With 40/16 in use the disk is sound, and the listing counts one block less.
  image[kBamOffset + 0xC0 + 16] = 16, image[kBamOffset + 0xC0 + 19] = 0;
  WriteFile(dir / "forty.d64", image);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "forty.d64"}).output, "0 problems, 0 notes.\r\n");
  EXPECT_NE(Run("IMGDIR", {"-q", "forty.d64"}).output.find("\r\n747 BLOCKS FREE.\r\n"), std::string::npos);
}

TEST_F(Imgcheck, EveryToolShowsAnEntryByTheSameName) {
  // A name of graphic characters with a tail after its $A0, in a UTF-8 locale.
  const std::string stored = "\xB0\xC0\xC0\xAE\xA0,8,1";
  const std::string shown = "┌──┐\",8,1";
  const std::string second = "┌──┐\",8,2";
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, stored, 9);  // a count far from its chain: a note
  PutChain(image, {{35, 16}}, Data(100, 1));
  PutEntry(image, 1, 1, 0x02, 35, 15, stored.substr(0, 8) + "2", 1);  // never closed
  PutChain(image, {{35, 15}}, Data(10, 2));
  ToolOptions utf8;
  utf8.locale = "C.UTF-8";
  const struct {
    std::string program;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"IMGDIR", {"-q", "disk.d64"}, "9    \"" + shown + "         PRG\r\n"},
      {"IMGCHECK", {"-q", "disk.d64"}, "Note: \"" + shown + " (entry 1) counts 9 blocks, its chains 1.\r\n"},
      {"IMGCHECK", {"-q", "disk.d64"}, "\"" + second + " (entry 2) was never closed.\r\n"},
      {"IMGGET", {"-q", "disk.d64"}, "   " + second + " - skipped: the file was never closed\r\n"},
      {"IMGREN", {"-q", "-L", "disk.d64", "????\",8,1"}, "   " + shown + " - now " + shown + ", PRG<\r\n"},
      {"IMGDEL",
       {"-q", "-f", "disk.d64", "*"},
       "   " + shown + " - 1 block freed\r\n   " + second + " - 1 block freed\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    WriteFile(dir / "disk.d64", image);
    ToolRun run = Run(c.program, c.args, utf8);
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output << run.errors;
  }
}

}  // namespace
