// Runs that end early, seen from the files they leave: a tool started with standard
// output closed, IMGPUT killed before each of its file opens in turn or stopped by a
// failing standard output, and the tools that make files terminated at each of their
// writes. Whatever the moment, the image holds only whole files, and a made file is
// there whole or not at all.

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>

#include "tests/d64_reader.h"
#include "tests/image_fixture.h"
#include "tests/run_tool.h"
#include "tests/zipcode_encoder.h"

namespace {

using namespace testing_support;

bool Holds(const Bytes& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 13 + i / 97);
  return b;
}

// Three host files of 1, 3 and 2 blocks.
const std::pair<std::string, Bytes> kHostFiles[] = {
    {"A.PRG", Data(100, 1)}, {"B.PRG", Data(600, 2)}, {"C.PRG", Data(300, 3)}};

// Every entry a whole file equal to its host file, no block in two files, every block
// marked in use.
void ExpectOnlyWholeFiles(const Bytes& image, size_t at_most) {
  ImageContents contents = ReadImage(image);
  for (const std::string& p : contents.problems) ADD_FAILURE() << p;
  EXPECT_LE(contents.files.size(), at_most);
  for (const ImageFile& file : contents.files) {
    auto host = std::find_if(std::begin(kHostFiles), std::end(kHostFiles),
                             [&](const auto& h) { return h.first == file.name; });
    ASSERT_NE(host, std::end(kHostFiles)) << file.name;
    EXPECT_EQ(file.data, host->second) << file.name;
    EXPECT_EQ(file.type, 0x82);
  }
}

class InterruptedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "DISK.D64", BlankImage());
    for (const auto& [name, bytes] : kHostFiles) WriteFile(dir / name, bytes);
  }
  ScratchDir dir;
};

TEST_F(InterruptedRun, ClosedStandardOutputEndsEitherToolWith103AndReachesNoFile) {
  ToolOptions closed;
  closed.closed_stdout = true;
  ToolRun run = RunTool(ImgputBinary(), {"DISK.D64", "*.PRG"}, dir.path(), closed);
  EXPECT_EQ(run.status, 103);
  Bytes image = ReadFile(dir / "DISK.D64");
  EXPECT_FALSE(Holds(image, "ImgPut"));
  ExpectOnlyWholeFiles(image, 3);
  for (const auto& [name, bytes] : kHostFiles) EXPECT_EQ(ReadFile(dir / name), bytes) << name;

  ZipcodeDisk disk = EncodeZipcode(BlankImage());
  WriteZipcode(dir.path(), "GAME", disk);
  run = RunTool(DiskmendBinary(), {"GAME", "out"}, dir.path(), closed);
  EXPECT_EQ(run.status, 103);
  Bytes rebuilt = ReadFile(dir / "out.D64");
  EXPECT_FALSE(Holds(rebuilt, "DiskMend"));
  EXPECT_FALSE(Holds(rebuilt, "Track"));
  EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), BlankImage().begin()));
  for (int part = 1; part <= 4; ++part) {
    EXPECT_EQ(ReadFile(dir / (std::to_string(part) + "!GAME")), disk.parts[part - 1]);
  }
}

TEST_F(InterruptedRun, KilledBeforeAnyFileOpenLeavesOnlyWholeFiles) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // Open number n (the loader's own included) is met with SIGKILL; after it a new run
  // copies all three files again, and must not cross-link into what the killed run
  // left in use.
  bool completed = false;
  for (int n = 1; !completed && n < 400; ++n) {
    SCOPED_TRACE("killed at open " + std::to_string(n));
    WriteFile(dir / "DISK.D64", BlankImage());
    ToolRun run = RunTool(ImgputBinary(), {"DISK.D64", "*.PRG"}, dir.path(), InjectedAt("openat,open", n));
    completed = run.status == 0;
    ExpectOnlyWholeFiles(ReadFile(dir / "DISK.D64"), 3);
    // The checker finds no problem, only notes (blocks in use that nothing holds).
    ToolRun check = RunCompanion("IMGCHECK", {"DISK.D64"}, dir.path());
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("\r\n0 problems, "), std::string::npos) << check.output;
    ASSERT_EQ(RunTool(ImgputBinary(), {"DISK.D64", "*.PRG"}, dir.path()).status, 0);
    ExpectOnlyWholeFiles(ReadFile(dir / "DISK.D64"), 6);
  }
  EXPECT_TRUE(completed);
}

TEST_F(InterruptedRun, FailingStandardOutputLeavesOnlyWholeFiles) {
  // /dev/full takes nothing: the run ends with 101 at the first 128 bytes, in the
  // middle of a file's marks.
  for (int i = 0; i < 3; ++i) WriteFile(dir / ("D" + std::to_string(i) + ".PRG"), Data(254 * 40, 9));
  ToolOptions full;
  full.stdout_path = "/dev/full";
  ToolRun run = RunTool(ImgputBinary(), {"DISK.D64", "D*.PRG"}, dir.path(), full);
  EXPECT_EQ(run.status, 101);
  ImageContents contents = ReadImage(ReadFile(dir / "DISK.D64"));
  EXPECT_TRUE(contents.problems.empty());
  EXPECT_TRUE(contents.files.empty());
  // The blocks of the interrupted copy are in use, held by no entry.
  EXPECT_LT(ReadFile(dir / "DISK.D64")[kBamOffset + 4 * 35], 17);
}

// `IMGGET disk.d64 | head -1`: once the reader has gone, a companion tool ends by
// SIGPIPE at its next piece of output, quietly, with every file it made whole and the
// image as its last whole step left it.
TEST_F(InterruptedRun, ACompanionWhoseReaderHasGoneEndsBySigpipeLeavingWholeFiles) {
  const int kFiles = 8;
  for (int i = 0; i < kFiles; ++i) WriteFile(dir / ("F" + std::to_string(i) + ".PRG"), Data(300, 20 + i));
  ASSERT_EQ(RunTool(ImgputBinary(), {"DISK.D64", "F*.PRG"}, dir.path()).status, 0);
  ToolOptions closed;
  closed.closed_pipe = true;

  ToolRun run = RunCompanion("IMGDIR", {"DISK.D64"}, dir.path(), closed);
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.errors, "");

  std::filesystem::create_directory(dir / "out");
  run = RunCompanion("IMGGET", {"-d", "out", "DISK.D64"}, dir.path(), closed);
  EXPECT_EQ(run.signal, SIGPIPE);
  int made = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir / "out")) {
    ++made;
    EXPECT_EQ(ReadFile(file.path()), ReadFile(dir / file.path().filename())) << file.path();
  }
  EXPECT_GT(made, 0);
  EXPECT_LT(made, kFiles);

  run = RunCompanion("IMGDEL", {"DISK.D64", "F*"}, dir.path(), closed);
  EXPECT_EQ(run.signal, SIGPIPE);
  ToolRun check = RunCompanion("IMGCHECK", {"DISK.D64"}, dir.path());
  EXPECT_EQ(check.status, 0) << check.output;
  ImageContents contents = ReadImage(ReadFile(dir / "DISK.D64"));
  EXPECT_GT(contents.files.size(), 0u);
  EXPECT_LT(contents.files.size(), static_cast<size_t>(kFiles));
}

// SIGTERM (what kill, timeout and a shutdown send) before each write in turn, the
// console's included (the write itself never happens): every file the run makes is
// whole or gone; diskzip's four parts all or none.
TEST_F(InterruptedRun, FileMakersTerminatedAtAnyWriteLeaveNoHalfMadeFile) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(RunTool(ImgputBinary(), {"DISK.D64", "*.PRG"}, dir.path()).status, 0);
  std::filesystem::create_directory(dir / "out");
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> made;
  };
  const Case cases[] = {
      {"IMGNEW", {"NEW.D64", "FRESH"}, {"NEW.D64"}},
      {"IMGGET", {"-d", "out", "DISK.D64"}, {"out/A.PRG", "out/B.PRG", "out/C.PRG"}},
      {"diskzip", {"DISK.D64", "GAME"}, {"1!GAME", "2!GAME", "3!GAME", "4!GAME"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunCompanion(c.program, c.args, dir.path()).status, 0) << c.program;
    std::map<std::string, Bytes> whole;
    for (const std::string& name : c.made) {
      whole[name] = ReadFile(dir / name);
      std::filesystem::remove(dir / name);
    }
    bool completed = false;
    bool kept_some = false;  // a run ended after one of its files was finished
    for (int n = 1; !completed && n < 200; ++n) {
      SCOPED_TRACE(c.program + " terminated at write " + std::to_string(n));
      ToolRun run =
          RunCompanion(c.program, c.args, dir.path(), InjectedAt("write", n, "error=EINTR:signal=TERM"));
      completed = run.status == 0;
      if (!completed) {
        EXPECT_EQ(run.signal, SIGTERM) << run.status;
      }
      // The files left are the first ones made, each whole.
      size_t left = 0;
      for (const std::string& name : c.made) {
        if (!std::filesystem::exists(dir / name)) continue;
        EXPECT_EQ(name, c.made[left]) << "left without the files made before it";
        ++left;
        EXPECT_EQ(ReadFile(dir / name), whole[name]) << name;
        std::filesystem::remove(dir / name);
      }
      if (!completed && left > 0) kept_some = true;
      if (c.program == "diskzip") {
        EXPECT_TRUE(left == 0 || left == 4) << left << " parts";
      }
      if (completed) {
        EXPECT_EQ(left, whole.size());
      }
    }
    EXPECT_TRUE(completed) << c.program;
    // IMGGET's files are each finished as they are made: a later end keeps them.
    if (c.program == "IMGGET") {
      EXPECT_TRUE(kept_some);
    }
  }
}

// Ctrl-C landing at each of IMGGET's opens, writes and closes in turn, while it makes
// and finishes one file after another (the signal comes as the call begins, so an open
// completes with it pending): after every stop each file is whole or gone.
TEST_F(InterruptedRun, StopsWhileFilesAreMadeAndFinishedLeaveEachWholeOrGone) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(RunTool(ImgputBinary(), {"DISK.D64", "*.PRG"}, dir.path()).status, 0);
  std::filesystem::create_directory(dir / "out");
  bool completed = false;
  for (int n = 1; !completed && n < 100; ++n) {
    SCOPED_TRACE("interrupted at call " + std::to_string(n));
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    ToolRun run = RunCompanion("IMGGET", {"-q", "-d", "out", "DISK.D64"}, dir.path(),
                               InjectedAt("openat,write,close", n, "signal=INT"));
    completed = run.status == 0;
    if (!completed) {
      EXPECT_EQ(run.signal, SIGINT) << run.status << run.errors;
    }
    for (const auto& [name, bytes] : kHostFiles) {
      if (std::filesystem::exists(dir / ("out/" + name))) {
        EXPECT_EQ(ReadFile(dir / ("out/" + name)), bytes) << name << " is there, but not whole";
      }
    }
  }
  EXPECT_TRUE(completed);
}

}  // namespace
