// What the Windows programs do differently, run under wine (D64_WINE_TOOLS set; the
// tests skip themselves otherwise): the raw command line with its quotes, the names a
// search must not match through their short names, names that would reach a device,
// patterns the programs expand themselves, and names shown and made the same wherever
// the output goes.

#include <gtest/gtest.h>

#include <algorithm>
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
            "   _CON.prg - 1 block... o  Copied\r\n"
            "   WHAT_.___ - 1 block... o  Copied\r\n");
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
            "   NUL_.prg - 1 block...   Copied\r\n"
            "   NUL___.prg - 1 block...   Copied\r\n"
            "   _CON .PRG - 1 block...   Copied\r\n"
            "   CONOUT$_.prg - 1 block...   Copied\r\n"
            "   _AUX .PRG - 1 block...   Copied\r\n"
            "   COM1_.prg - 1 block...   Copied\r\n"
            "   _PRN .X - 1 block...   Copied\r\n");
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

// The scratch folder as a Windows path with the long-path prefix: wine's Z: is /.
std::string LongPathOf(const std::string& linux_path) {
  std::string path = "\\\\?\\Z:" + linux_path;
  std::replace(path.begin() + 4, path.end(), '/', '\\');
  return path;
}

TEST_F(UnderWindowsToo, DeviceNamesInEveryFormAreRefusedBeforeAnythingIsWritten) {
  // A colon and a stream's name behind a device's name, the superscript ports and
  // the device namespace all reach a device on Windows.
  const std::string names[] = {"NUL:",
                               "nul:x.d64",
                               "nul::$DATA",
                               "CON:",
                               "COM\u00B9",
                               "lpt\u00B2.d64",
                               "\\\\.\\GLOBALROOT\\Device\\Null",
                               "\\\\?\\GLOBALROOT\\Device\\Null",
                               "\\??\\GLOBALROOT\\Device\\Null",
                               "//./nul"};
  for (const std::string& name : names) {
    ToolRun run = RunCompanion("IMGNEW", {"-q", name}, dir.path());
    EXPECT_EQ(run.errors, "ERROR: " + name + " is a device, not a file\r\n") << name;
    EXPECT_EQ(run.status, 1) << name;
  }
  WriteFile(dir / "x.d64", BlankImage());
  ToolRun run = RunCompanion("diskzip", {"-q", "x.d64", "NUL:"}, dir.path());
  EXPECT_EQ(run.errors, "ERROR: NUL:1! is a device, not a file\r\n");
  EXPECT_EQ(run.status, 1);
  run = RunTool(ToolBinary("diskmend"), {"SAMPLE", "NUL:"}, dir.path());
  EXPECT_NE(run.output.find("ERROR: NUL:.D64 is a device, not a file\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 2);
  // The reading tools and the change tools take no device for an image, at once (a
  // serial port would keep a read waiting).
  const struct {
    std::string program;
    std::vector<std::string> args;
    std::string image;
  } readers[] = {
      {"IMGDIR", {"-q", "COM1"}, "COM1"},
      {"IMGGET", {"-q", "NUL:"}, "NUL:"},
      {"IMGCHECK", {"-q", "\\\\.\\COM1"}, "\\\\.\\COM1"},
      {"IMGCHECK", {"-q", "--fix", "aux.d64"}, "aux.d64"},
      {"IMGDEL", {"-q", "CON", "X"}, "CON"},
      {"IMGREN", {"-q", "nul:", "X", "Y"}, "nul:"},
      {"diskzip", {"-q", "COM2", "out"}, "COM2"},
      {"IMGCONV", {"-q", "CON:", "out.g64"}, "CON:"},
      {"IMGDIR", {"-q", "\\??\\GLOBALROOT\\Device\\Null"}, "\\??\\GLOBALROOT\\Device\\Null"},
      {"IMGCHECK",
       {"-q", "--svg", "\\??\\GLOBALROOT\\Device\\Null", "x.d64"},
       "\\??\\GLOBALROOT\\Device\\Null"},
  };
  for (const auto& reader : readers) {
    run = RunCompanion(reader.program, reader.args, dir.path());
    EXPECT_EQ(run.errors, "ERROR: " + reader.image + " is a device, not a file\r\n") << reader.program;
    EXPECT_EQ(run.status, 1) << reader.program;
  }
  // IMGPUT says so in its own console, with status 1: a device is never "not found".
  for (const std::string& name :
       std::vector<std::string>{"NUL", "con.d64", "\\??\\GLOBALROOT\\Device\\Null"}) {
    run = RunTool(ToolBinary("IMGPUT"), {name, "x.d64"}, dir.path());
    EXPECT_EQ(run.output, kImgput + "ERROR: " + name + " is a device, not a file\r\n") << name;
    EXPECT_EQ(run.status, 1) << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // x.d64 alone
}

// Files whose names Windows takes for devices, made on another system (or through
// \\?\): no pattern picks them up, so none is opened as the device it names.
TEST_F(UnderWindowsToo, FilesNamedAsDevicesAreNeverPickedUpByAPattern) {
  WriteFile(dir / "a.d64", BlankImage("A", "01"));
  WriteFile(dir / "con.d64", BlankImage("CON", "02"));
  WriteFile(dir / "nul.prg", Bytes(300, 1));
  WriteFile(dir / "game.prg", Bytes(300, 2));
  ToolRun run = RunCompanion("IMGCHECK", {"-q", "*.d64"}, dir.path());
  EXPECT_EQ(run.output, "0 problems, 0 notes.\r\n") << run.output << run.errors;  // a.d64 alone
  EXPECT_EQ(run.status, 0);
  run = RunTool(ToolBinary("IMGPUT"), {"a.d64", "*.prg"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("game.prg - 1 blocks"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("nul.prg"), std::string::npos) << run.output;
  run = RunTool(ToolBinary("IMGPUT"), {"c*.d64", "game.prg"}, dir.path());
  EXPECT_EQ(run.output, kImgput + "ERROR: Unable to find c*.d64\r\n\r\n");
  EXPECT_EQ(ReadFile(dir / "con.d64"), BlankImage("CON", "02"));
}

// IMGPUT's image search matches files by the same rules as on Linux: ".." is not the
// parent folder's own name, and a word with a byte no Windows name holds matches
// nothing, not a file whose name lacks the byte.
TEST_F(UnderWindowsToo, ImgputsImageSearchMatchesByTheRulesOfBothHosts) {
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "sub/MY DISK.D64", BlankImage());
  WriteFile(dir / "sub/x.prg", Bytes(10, 1));
  // A word with a blank reaches the tool whole (wine quotes it), the control byte too.
  for (const std::string& word :
       std::vector<std::string>{"..", "MY DI\x01SK.D64", "MY DISK<.D64", "MY DI|SK.D64"}) {
    ToolRun run = RunTool(ToolBinary("IMGPUT"), {word, "x.prg"}, dir / "sub");
    EXPECT_EQ(run.output, kImgput + "ERROR: Unable to find " + word + "\r\n\r\n") << word;
    EXPECT_EQ(run.status, 0);
  }
  EXPECT_EQ(ReadFile(dir / "sub/MY DISK.D64"), BlankImage());
}

// With --svg, a pattern that matches more than one image is refused before anything is
// written, to a file or to standard output.
TEST_F(UnderWindowsToo, ASvgPictureIsOfOneImageWhateverThePatternMatches) {
  WriteFile(dir / "a.d64", BlankImage("A", "01"));
  WriteFile(dir / "b.d64", BlankImage("B", "02"));
  for (const std::string& target : std::vector<std::string>{"map.svg", "-"}) {
    ToolRun run = RunCompanion("IMGCHECK", {"-q", "--svg", target, "*.d64"}, dir.path());
    EXPECT_EQ(run.errors, "ERROR: *.d64 matches 2 files; name one image\r\n") << target;
    EXPECT_EQ(run.output, "") << target;
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "map.svg"));
  ToolRun run = RunCompanion("IMGCHECK", {"-q", "--svg", "map.svg", "a*.d64"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(std::filesystem::exists(dir / "map.svg"));
}

TEST_F(UnderWindowsToo, PatternsInImageWordsAreExpandedByTheTools) {
  // cmd leaves "*" to the program. Name order; a short name never matches.
  WriteFile(dir / "b.d64", BlankImage("B", "02"));
  WriteFile(dir / "a.d64", BlankImage("A", "01"));
  WriteFile(dir / "longname.d64x", BlankImage());  // its short name ends in .D64
  ToolRun run = RunCompanion("IMGCHECK", {"-q", "*.d64"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output.find("a.d64:\r\n"), 0u) << run.output;
  EXPECT_NE(run.output.find("\r\nb.d64:\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("longname"), std::string::npos) << run.output;
  // One match is the image itself, shown without a heading.
  run = RunCompanion("IMGDIR", {"-q", "b*.D64"}, dir.path());
  EXPECT_EQ(run.output.find("0 \"B"), 0u) << run.output << run.errors;
  EXPECT_EQ(run.status, 0);
  run = RunCompanion("IMGDIR", {"-q", "none*.d64", "a.d64"}, dir.path());
  EXPECT_EQ(run.errors, "ERROR: No file matches none*.d64\r\n");
  EXPECT_EQ(run.output.find("a.d64:\r\n0 \"A"), 0u) << run.output;
  EXPECT_EQ(run.status, 1);
  // The tools that take one image take a pattern that matches exactly one.
  run = RunCompanion("IMGGET", {"-q", "?.d64"}, dir.path());
  EXPECT_EQ(run.errors, "ERROR: ?.d64 matches 2 files; name one image\r\n");
  EXPECT_EQ(run.status, 1);
  run = RunCompanion("IMGDEL", {"-q", "z*.d64", "X"}, dir.path());
  EXPECT_EQ(run.errors, "ERROR: No file matches z*.d64\r\n");
  EXPECT_EQ(run.status, 1);
  WriteFile(dir / "c.d64", BlankImage());
  EXPECT_EQ(RunCompanion("diskzip", {"-q", "c*", "C"}, dir.path()).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "1!C"));
}

TEST_F(UnderWindowsToo, NamesAreShownAndMadeTheSameWhereverTheOutputGoes) {
  // A pipe or a file: glyphs in UTF-8 either way, and the lower-case set with -l.
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "\xB0\xC0\xC0\xAE", 1);
  PutChain(image, {{35, 16}}, Bytes(20, 1));
  PutEntry(image, 1, 1, 0x82, 35, 15, "\xC7\x41\x4D\x45", 1);  // "Game" in the lower-case set
  PutChain(image, {{35, 15}}, Bytes(20, 2));
  WriteFile(dir / "art.d64", image);
  for (bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "output to a file" : "output to a pipe");
    ToolOptions options;
    if (to_file) options.stdout_path = dir / "out.txt";
    ScratchDir out;
    ToolRun run = RunCompanion("IMGGET", {"-q", "-d", out.path(), "art.d64"}, dir.path(), options);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(out / "\u250C\u2500\u2500\u2510.prg"));
    run = RunCompanion("IMGDIR", {"-q", "-l", "art.d64"}, dir.path(), options);
    std::string listing = to_file ? AsCrLf([&] {
      Bytes bytes = ReadFile(dir / "out.txt");
      return std::string(bytes.begin(), bytes.end());
    }())
                                  : run.output;
    EXPECT_NE(listing.find("1    \"Game\"             PRG\r\n"), std::string::npos) << listing;
  }
  ToolRun run = RunCompanion("IMGDIR", {"-q", "art.d64"}, dir.path());
  EXPECT_NE(run.output.find("1    \"\u250C\u2500\u2500\u2510\"             PRG\r\n"), std::string::npos)
      << run.output;
}

TEST_F(UnderWindowsToo, PatternsMatchCharactersAndLettersOfEveryScript) {
  WriteFile(dir / "u.d64", BlankImage());
  WriteFile(dir / "\u65E5\u672C.prg", Bytes(10, 1));
  WriteFile(dir / "\u03BC\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE.prg", Bytes(10, 2));
  ToolRun run = RunTool(
      ImgputBinary(), {"u.d64", "?\u672C.prg", "\u039C\u039F\u03A5\u03A3\u0399\u039A\u0389.PRG"}, dir.path());
  EXPECT_NE(run.output.find("   \u65E5\u672C.prg - 0 blocks... o  Copied\r\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("   \u03BC\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE.prg - 0 blocks... o  Copied\r\n"),
            std::string::npos)
      << run.output;
}

TEST_F(UnderWindowsToo, AFolderWithTheLongPathPrefixTakesTheFilesOut) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "GAME", 1);
  PutChain(image, {{35, 16}}, Bytes(30, 5));
  WriteFile(dir / "x.d64", image);
  std::filesystem::create_directory(dir / "q");
  ToolRun run = RunCompanion("IMGGET", {"-q", "-d", LongPathOf(dir / "q"), "x.d64"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ReadFile(dir / "q/GAME.prg"), Bytes(30, 5));
}

TEST_F(UnderWindowsToo, AClosedPipeEndsACompanionQuietly) {
  WriteFile(dir / "x.d64", BlankImage());
  ToolOptions closed;
  closed.closed_pipe = true;
  for (std::string program : {"IMGDIR", "IMGCHECK"}) {
    ToolRun run = RunCompanion(program, {"x.d64"}, dir.path(), closed);
    EXPECT_EQ(run.status, 255) << program;
    EXPECT_EQ(run.errors, "") << program;
  }
}

}  // namespace
