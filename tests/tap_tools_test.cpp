// The reading tools on TAP files built pulse by pulse as real tapes are (a drifting
// speed, jitter, noise, another loader's block, a block spoilt in one copy or in
// both): IMGDIR lists every file, IMGGET and IMGCOPY take every file out byte for byte,
// IMGCHECK tells what was mended and what is lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/companion_test.h"
#include "tests/container_fixture.h"
#include "tests/run_tool.h"
#include "tests/tap_builder.h"

namespace {

using namespace testing_support;

// A game's tape: a loader program whose data block's first copy is spoilt, another
// loader's block behind a pause, noise, a sequential file and a second program.
// damaged_in_both spoils a byte of the last program in both copies.
Bytes GameTape(bool damaged_in_both = false) {
  TapBuilder tape;
  tape.Program("LOADER", 0x0801, Pattern(600, 1), {{3, 250}, {}});
  tape.Pause(500000);
  tape.OtherLoader(400, 5);
  tape.Pause(500000);
  tape.Noise(30, 6);
  tape.Sequential("SCORES", Pattern(300, 2));
  tape.Program("LEVEL 2", 0x4000, Pattern(2000, 3),
               damaged_in_both ? TapBuilder::Damage{{17}, {17}} : TapBuilder::Damage{});
  return tape.Tap(1, 0.92, 1.08, 0.03);
}

class TapTools : public CompanionTest {
 protected:
  std::map<std::string, Bytes> Extracted(const std::string& name, int status = 0) {
    ScratchDir out;
    EXPECT_EQ(RunCompanion("IMGGET", {"-q", dir / name}, out.path()).status, status);
    return ReadFolder(out.path());
  }
};

TEST_F(TapTools, EveryFileOfARecordedTapeIsListedTakenOutAndCopied) {
  WriteFile(dir / "game.tap", GameTape());
  ToolRun list = Run("IMGDIR", {"-q", "game.tap"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.output,
            CrLf("0 \"\"\n"
                 "3    \"LOADER\"           PRG\n"
                 "2    \"SCORES\"           SEQ\n"
                 "8    \"LEVEL 2\"          PRG\n"
                 "Note: Passed by: 1 block of another loader (5,200 pulses) and 30 pulses of noise.\n"));
  const std::map<std::string, Bytes> expected = {{"LOADER.prg", Loaded(0x0801, Pattern(600, 1))},
                                                 {"SCORES.seq", Pattern(300, 2)},
                                                 {"LEVEL 2.prg", Loaded(0x4000, Pattern(2000, 3))}};
  EXPECT_EQ(Extracted("game.tap"), expected);

  ToolRun check = Run("IMGCHECK", {"-q", "game.tap"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output,
            CrLf("Note: \"LOADER\": the block at offset 40,773 has 2 bytes wrong in one copy, taken from "
                 "the other.\n"
                 "Note: Passed by: 1 block of another loader (5,200 pulses) and 30 pulses of noise.\n"
                 "0 problems, 2 notes.\n"));

  // Copied into a disk, the files come out the same again.
  WriteFile(dir / "disk.d64", BlankImage("DISK", "01"));
  ToolRun copy = Run("IMGCOPY", {"-q", "disk.d64", "game.tap"});
  EXPECT_EQ(copy.status, 0) << copy.output << copy.errors;
  EXPECT_EQ(Extracted("disk.d64"), expected);

  // Told by its signature at any length, an image's too.
  TapBuilder small;
  small.Program("SMALL", 0x0801, Pattern(100, 4));
  Bytes padded = small.Tap();
  ASSERT_LT(padded.size(), 174848u);
  padded.resize(174848, 0);
  WriteFile(dir / "long.tap", padded);
  EXPECT_EQ(Run("IMGDIR", {"-q", "long.tap"}).output, CrLf("0 \"\"\n1    \"SMALL\"            PRG\n"));
  // The tools that change an image leave it be.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"IMGCOPY", "long.tap", "game.tap"},
                                               {"IMGDEL", "long.tap", "SMALL"},
                                               {"IMGCHECK", "--fix", "long.tap"}}) {
    ToolRun run = Run(args[0], {args.begin() + 1, args.end()});
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.errors,
              CrLf("ERROR: long.tap is a TAP file, a tape as recorded, which is only read: IMGGET "
                   "or IMGCOPY takes its files out\n"))
        << args[0];
  }
  EXPECT_EQ(ReadFile(dir / "long.tap"), padded);
}

TEST_F(TapTools, ABlockWrongInBothCopiesIsAProblemNamingTheFile) {
  WriteFile(dir / "game.tap", GameTape(true));
  ToolRun check = Run("IMGCHECK", {"-q", "game.tap"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.output.find(CrLf("\"LEVEL 2\": the block at offset")), std::string::npos) << check.output;
  EXPECT_NE(check.output.find(CrLf(" has 1 byte wrong in both copies.\n")), std::string::npos);
  EXPECT_NE(check.output.find(CrLf("1 problem, 2 notes.\n")), std::string::npos);

  ScratchDir out;
  ToolRun get = RunCompanion("IMGGET", {dir / "game.tap", "LEVEL*"}, out.path());
  EXPECT_EQ(get.status, 1);
  EXPECT_NE(get.output.find(CrLf(
                "   LEVEL 2.prg - 8 blocks... oooooooo  Copied, but 1 byte read wrong in both copies\n")),
            std::string::npos)
      << get.output;
  EXPECT_EQ(ReadFolder(out.path()).at("LEVEL 2.prg").size(), 2002u);

  WriteFile(dir / "disk.d64", BlankImage("DISK", "01"));
  ToolRun copy = Run("IMGCOPY", {"disk.d64", "game.tap"});
  EXPECT_EQ(copy.status, 1);
  EXPECT_NE(copy.output.find(CrLf("   LEVEL 2 - not copied: 1 byte reads wrong in both copies\n")),
            std::string::npos)
      << copy.output;
  EXPECT_EQ(Extracted("disk.d64").size(), 2u);
}

TEST_F(TapTools, UnreadableTapesAreRefused) {
  Bytes version = GameTape();
  version[0x0C] = 2;
  WriteFile(dir / "v2.tap", version);
  for (const std::string tool : {"IMGDIR", "IMGGET", "IMGCHECK"}) {
    ToolRun run = Run(tool, {"-q", "v2.tap"});
    EXPECT_EQ(run.status, 1) << tool;
    EXPECT_EQ(run.errors, CrLf("ERROR: The tape cannot be read: its version is 2, not 0 or 1\n")) << tool;
  }
}

}  // namespace
