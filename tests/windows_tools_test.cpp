// What the Windows programs do differently, run under wine (D64_WINE_TOOLS set; the
// tests skip themselves otherwise): the raw command line with its quotes, the names a
// search must not match through their short names, and names that would reach a
// device.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/d64_reader.h"
#include "tests/image_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

const std::string kImgput = "\r\nImgPut - Copy files to Retrox .D64 image\r\n";

class UnderWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "the Windows programs run under wine only";
  }
  ScratchDir dir;
};

TEST_F(UnderWindows, AQuotedStretchOfTheRawCommandLineIsOneWord) {
  // wine puts an argument holding a blank in quotes: "MY DISK.D64" reaches the tool
  // as the one word MY DISK.D64, and an empty argument as "", which is no word.
  WriteFile(dir / "MY DISK.D64", BlankImage());
  WriteFile(dir / "A B.PRG", Bytes(10, 1));
  ToolRun run = RunTool(ToolBinary("IMGPUT"), {"MY DISK.D64", "A B.PRG"}, dir.path());
  EXPECT_EQ(run.output, kImgput +
                            "Disk Image File: MY DISK.D64\r\n     664 blocks free.\r\n"
                            "   A B.PRG - 0 blocks... o  Copied\r\n");
  run = RunTool(ToolBinary("IMGPUT"), {""}, dir.path());
  EXPECT_EQ(run.output, kImgput + "Usage: IMGPUT <.D64 file> <file>\r\n");
}

TEST_F(UnderWindows, SlashQuestionMarkIsTheHelp) {
  for (std::string program : {"IMGPUT", "IMGDIR"}) {
    ToolRun run = RunTool(ToolBinary(program), {"/?"}, dir.path());
    EXPECT_EQ(run.output.find("Usage: " + program + " "), 0u) << run.output;
    EXPECT_NE(run.output.find("\r\n  -h, --help  show this help\r\n"), std::string::npos);
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(UnderWindows, ShortNamesNeverMatch) {
  WriteFile(dir / "DISK.D64", BlankImage());
  WriteFile(dir / "longname.prgx", Bytes(10, 1));  // its 8.3 name ends in .PRG
  WriteFile(dir / "game.prg", Bytes(20, 2));
  ToolRun run = RunTool(ToolBinary("IMGPUT"), {"DISK.D64", "*.prg"}, dir.path());
  EXPECT_EQ(run.output, kImgput +
                            "Disk Image File: DISK.D64\r\n     664 blocks free.\r\n"
                            "   game.prg - 0 blocks... o  Copied\r\n");
}

TEST_F(UnderWindows, ExtractedNamesNeverReachADevice) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "CON", 1);
  PutChain(image, {{35, 16}}, Bytes(30, 3));
  PutEntry(image, 1, 1, 0x87, 35, 15, "WHAT?", 1);
  PutChain(image, {{35, 15}}, Bytes(40, 4));
  WriteFile(dir / "disk.d64", image);
  ToolRun run = RunTool(ToolBinary("IMGGET"), {"disk.d64"}, dir.path());
  EXPECT_EQ(run.output,
            "\r\nImgGet - Copy files from a Retrox .D64 image\r\n"
            "   _CON.prg - 1 blocks... o  Copied\r\n"
            "   WHAT_.___ - 1 blocks... o  Copied\r\n");
  EXPECT_EQ(ReadFile(dir / "_CON.prg"), Bytes(30, 3));
  EXPECT_EQ(ReadFile(dir / "WHAT_.___"), Bytes(40, 4));
}

}  // namespace
