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
    EXPECT_NE(run.output.find("\r\n  -h, --help "), std::string::npos) << run.output;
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

namespace {

using namespace testing_support;

class UnderWindowsToo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "the Windows programs run under wine only";
  }
  ScratchDir dir;
};

TEST_F(UnderWindowsToo, DeviceNamesNeverSwallowData) {
  // Windows drops the blanks and dots that end a name and ignores what follows a
  // device's dot: each of these would be a device.
  Bytes image = BlankImage();
  const std::string names[] = {"NUL ", "NUL . ", "CON .PRG", "CONOUT$ ", "AUX .PRG", "COM1 ", "PRN .X"};
  for (int i = 0; i < 7; ++i) {
    PutEntry(image, 1, i, 0x82, 35, 16 - i, names[i], 1);
    PutChain(image, {{35, 16 - i}}, Bytes(10, static_cast<uint8_t>(i + 1)));
  }
  WriteFile(dir / "disk.d64", image);
  ToolRun run = RunCompanion("IMGGET", {"-q", "disk.d64"}, dir.path());
  EXPECT_EQ(run.output,
            "   NUL_.prg - 1 blocks...   Copied\r\n"
            "   NUL___.prg - 1 blocks...   Copied\r\n"
            "   _CON .PRG - 1 blocks...   Copied\r\n"
            "   CONOUT$_.prg - 1 blocks...   Copied\r\n"
            "   _AUX .PRG - 1 blocks...   Copied\r\n"
            "   COM1_.prg - 1 blocks...   Copied\r\n"
            "   _PRN .X - 1 blocks...   Copied\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "_CON .PRG"), Bytes(10, 3));
  // No tool creates or writes a device.
  for (std::string name : {"NUL", "con.d64", "Aux .d64"}) {
    run = RunCompanion("IMGNEW", {"-q", name}, dir.path());
    EXPECT_EQ(run.errors, "ERROR: " + name + " is a device, not a file\r\n");
    EXPECT_EQ(run.status, 1);
  }
  run = RunTool(ToolBinary("diskmend"), {"SAMPLE", "nul"}, dir.path());
  EXPECT_NE(run.output.find("ERROR: nul.D64 is a device, not a file\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 2);
}

TEST_F(UnderWindowsToo, NamesOutsideTheCodePageWork) {
  std::filesystem::create_directory(dir / "李");
  WriteFile(dir / "李/u.d64", BlankImage());
  WriteFile(dir / "李/日本.prg", Bytes(300, 1));
  WriteFile(dir / "李/müsic.prg", Bytes(30, 2));
  ToolRun run = RunTool(ImgputBinary(), {"u.d64", "*.prg"}, dir / "李");
  EXPECT_NE(run.output.find("   müsic.prg - 0 blocks... o  Copied\r\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("   日本.prg - 1 blocks... oo  Copied\r\n"), std::string::npos) << run.output;
  // The names' bytes in the image are their UTF-8 bytes, a-z upper-cased, as on Linux.
  std::vector<std::string> stored;
  for (const ImageFile& file : ReadImage(ReadFile(dir / "李/u.d64")).files) stored.push_back(file.name);
  EXPECT_EQ(stored, (std::vector<std::string>{"M\xC3\xBCSIC.PRG", "日本.PRG"}));
  // A folder outside the code page in the image's path.
  run = RunCompanion("IMGDIR", {"-q", "李\\u.d64"}, dir.path());
  EXPECT_NE(run.output.find(" BLOCKS FREE.\r\n"), std::string::npos) << run.output << run.errors;
  EXPECT_EQ(run.status, 0);
}

TEST_F(UnderWindowsToo, PathsBeyond260CharactersWork) {
  std::string deep;
  for (int i = 0; i < 6; ++i) deep += std::string(50, static_cast<char>('a' + i)) + "/";
  std::filesystem::create_directories(dir / deep);
  std::string image = deep + "disk.d64";
  ASSERT_GT(image.size(), 300u);
  ToolRun run = RunCompanion("IMGNEW", {"-q", image}, dir.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ReadFile(dir / image), BlankImage("DISK", "00"));
  EXPECT_EQ(RunCompanion("IMGDIR", {"-q", image}, dir.path()).status, 0);
}

}  // namespace
