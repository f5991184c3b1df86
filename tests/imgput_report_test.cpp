// IMGPUT from its command line to its report, run as the real binary.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>

#include "tests/image_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

// Banner shared by the usage, report and error texts, starting with an empty line. Help and
// version output is compared without it.
const std::string kHead = "\r\nImgPut - Copy files to Retrox .D64 image\r\n";

// gtest builds a new fixture object for each test, so no test sees another's files. Run hands the
// scratch directory to the tool, which lets the tests name files under dir by bare relative names.
class ImgputReport : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& args, const ToolOptions& options = {}) {
    return RunTool(ImgputBinary(), args, dir.path(), options);
  }
  ScratchDir dir;
};

TEST_F(ImgputReport, NoArgumentPrintsUsage) {
  ToolRun run = Run({});
  EXPECT_EQ(run.output, kHead + "Usage: IMGPUT <.D64 file> <file>\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Arguments that hold only blanks are no words either.
  EXPECT_EQ(Run({"", "  "}).output, kHead + "Usage: IMGPUT <.D64 file> <file>\r\n");
}

TEST(DosStyleTools, HelpAndVersionKeepTheDosConsole) {
  ScratchDir dir;
  for (std::string program : {"IMGPUT", "diskmend"}) {
    for (std::string word : {"--help", "-h"}) {
      ToolRun run = RunTool(ToolBinary(program), {word}, dir.path());
      // Position 0 means the usage line comes first, with no banner before it, and the program
      // name must appear in the case used in the list above.
      EXPECT_EQ(run.output.find("Usage: " + program + " <"), 0u) << run.output;
      EXPECT_NE(run.output.find("\r\n  -h, --help  show this help\r\n"), std::string::npos) << run.output;
      EXPECT_EQ(run.status, 0);
    }
    ToolRun run = RunTool(ToolBinary(program), {"--version"}, dir.path());
    EXPECT_EQ(run.output, program + " 1.0.0\r\n");
    EXPECT_EQ(run.status, 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // An image named like a help word is reached by its path; a help word among other
  // words is just a word.
  WriteFile(dir / "--help", BlankImage());
  ToolRun run = RunTool(ImgputBinary(), {"./--help"}, dir.path());
  EXPECT_EQ(run.output, kHead + "Disk Image File: --help\r\n     664 blocks free.\r\n");
  run = RunTool(ImgputBinary(), {"--help", "x.prg"}, dir.path());
  EXPECT_EQ(run.output, kHead + "Disk Image File: --help\r\n     664 blocks free.\r\n");
}

// The name comes back with its directory part and its pattern unexpanded. The failed lookup still
// exits with 0, so only the text tells a caller about it.
TEST_F(ImgputReport, MissingImageIsRepeatedAsTyped) {
  for (std::string name : {"disk.d64", "nodir/disk.d64", "*.d64"}) {
    ToolRun run = Run({name, "*.prg"});
    EXPECT_EQ(run.output, kHead + "ERROR: Unable to find " + name + "\r\n\r\n");
    EXPECT_EQ(run.status, 0);
  }
}

// A 35-track image has 683 blocks; the 19 of track 18, home of the map and the directory, are left
// out of the count, which gives 664. No host file matches in these cases, so nothing may be
// copied.
TEST_F(ImgputReport, BlankImageReports664AndStaysUnchanged) {
  WriteFile(dir / "DISK.D64", BlankImage());
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {{"DISK.D64"}},                         // one argument: the mask is empty
      {{"disk.d64", "*.prg"}},                // found without regard to case
      {{"*.D64", "*.prg", "extra", "more"}},  // a pattern; later words change nothing
      {{dir / "DISK.D64", "nothing"}},        // a directory part: the name shown is bare
  };
  for (const Case& c : cases) {
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.output, kHead + "Disk Image File: DISK.D64\r\n     664 blocks free.\r\n") << c.args[0];
    EXPECT_EQ(run.status, 0);
  }
  EXPECT_EQ(ReadFile(dir / "DISK.D64"), BlankImage());
}

// '.' sorts before 'A' and 'A' before 'b', while the files are created in another order, so
// creation order cannot pass for name order. Only A.d64 has a block taken: 663 shows that the map
// read belongs to the name shown.
TEST_F(ImgputReport, FirstMatchInNameOrderIsTheImage) {
  Bytes fuller = BlankImage();
  MarkUsed(fuller, 1, 0);
  WriteFile(dir / "b.d64", BlankImage());
  WriteFile(dir / "A.d64", fuller);
  WriteFile(dir / ".hidden.d64", BlankImage());
  ToolRun run = Run({"*.d64"});
  EXPECT_EQ(run.output, kHead + "Disk Image File: .hidden.d64\r\n     664 blocks free.\r\n");
  std::filesystem::remove(dir / ".hidden.d64");
  run = Run({"*.d64"});
  EXPECT_EQ(run.output, kHead + "Disk Image File: A.d64\r\n     663 blocks free.\r\n");
}

// Both names are found, so the image line is already printed when the open fails. A file without
// write permission and a directory end in the same error 5, which is also the exit status.
TEST_F(ImgputReport, ImageThatCannotBeOpenedStopsAfterTheFiveBlanks) {
  WriteFile(dir / "ro.d64", BlankImage());
  ::chmod((dir / "ro.d64").c_str(), 0444);
  std::filesystem::create_directory(dir / "folder.d64");
  for (std::string name : {"ro.d64", "folder.d64"}) {
    ToolRun run = Run({name, "*.prg"});
    EXPECT_EQ(run.output,
              kHead + "Disk Image File: " + name + "\r\n     Runtime error 005 at 0010:0011.\r\n");
    EXPECT_EQ(run.status, 5);
  }
  EXPECT_EQ(ReadFile(dir / "ro.d64"), BlankImage());
}

TEST_F(ImgputReport, ImageTooShortForTheMapStopsWith100) {
  Bytes image = BlankImage();
  // Tracks 1 to 17 have 21 sectors each, so 18/0 starts at 17 * 21 * 256 = 91392. The file reaches
  // 100 bytes into that 256-byte sector, which leaves the read of the map short.
  image.resize(91392 + 100);
  WriteFile(dir / "short.d64", image);
  ToolRun run = Run({"short.d64"});
  EXPECT_EQ(run.output, kHead + "Disk Image File: short.d64\r\n     Runtime error 100 at 0010:0013.\r\n");
  EXPECT_EQ(run.status, 100);
}

TEST_F(ImgputReport, FullStandardOutputEndsWith101) {
  ToolOptions options;
  // /dev/full can be opened but fails writes for lack of space, so the error arises at the output
  // itself. The usage text and the report are both tried.
  options.stdout_path = "/dev/full";
  EXPECT_EQ(Run({}, options).status, 101);
  WriteFile(dir / "DISK.D64", BlankImage());
  EXPECT_EQ(Run({"DISK.D64"}, options).status, 101);
  ToolOptions closed;
  closed.closed_pipe = true;  // SIGPIPE does not kill the tool: the write fails instead
  ToolRun run = Run({"DISK.D64"}, closed);
  // Signal 0 shows that the process exited by itself, so 101 is its own status.
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 101);
}

TEST_F(ImgputReport, RedirectedOutputMatchesThePipedBytes) {
  WriteFile(dir / "DISK.D64", BlankImage());
  ToolOptions options;
  options.stdout_path = dir / "out.txt";
  // ASSERT ends the test on a failed run, before its output file is read.
  ASSERT_EQ(Run({"DISK.D64"}, options).status, 0);
  Bytes out = ReadFile(dir / "out.txt");
  EXPECT_EQ(std::string(out.begin(), out.end()),
            kHead + "Disk Image File: DISK.D64\r\n     664 blocks free.\r\n");
}

}  // namespace
