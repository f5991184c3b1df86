// The files the tools make, seen from outside: the same inputs give the same bytes on
// every run and on both hosts, with no memory of the process in them; a whole new file
// is written under a name of its own, put on the medium and moved into place without
// replacing anything, and a run killed at any of those steps leaves the name either
// free or holding the whole file.

#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "tests/d64_reader.h"
#include "tests/image_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

using Folder = std::map<std::string, Bytes>;

// Every file under the folder, by its path from there.
Folder FilesIn(const std::string& root) {
  Folder files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
  }
  return files;
}

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + i / 254);
  return b;
}

struct Step {
  std::string program;
  std::vector<std::string> args;
};

// Every tool that writes a file, each once: images of every kind made and filled,
// files taken out plain and in containers, a picture, a repaired map, a scratch and a
// rename, the conversions both ways and a Zipcode disk there and back.
const Step kEveryWriter[] = {
    {"IMGNEW", {"-q", "a.d64", "X,01"}},
    {"IMGPUT", {"a.d64", "x.prg", "y.prg"}},
    {"IMGNEW", {"-q", "--kind", "d81", "b.d81", "B,02"}},
    {"IMGNEW", {"-q", "--kind", "d71", "c.d71"}},
    {"IMGNEW", {"-q", "--kind", "d64-40", "d.d64"}},
    {"IMGPUT", {"b.d81", "y.prg"}},
    {"IMGPUT", {"c.d71", "x.prg"}},
    {"IMGCOPY", {"-q", "d.d64", "a.d64", "z.prg"}},
    {"IMGGET", {"-q", "-d", "out", "a.d64"}},
    {"IMGGET", {"-q", "-p", "-d", "out", "d.d64"}},
    {"IMGCHECK", {"-q", "--svg", "map.svg", "a.d64"}},
    {"IMGCHECK", {"-q", "--fix", "stale.d64"}},
    {"IMGDEL", {"-q", "b.d81", "Y.PRG"}},
    {"IMGREN", {"-q", "c.d71", "X.PRG", "NEW NAME"}},
    {"IMGCONV", {"-q", "a.d64", "a.g64"}},
    {"IMGCONV", {"-q", "a.g64", "back.d64"}},
    {"diskzip", {"-q", "a.d64", "A"}},
    {"diskmend", {"A", "mended"}},
};

// The inputs in a fresh folder: host files of 2, 600 and 300 bytes, and an image whose
// map calls a block of its one file free.
void PutInputs(const ScratchDir& dir) {
  WriteFile(dir / "x.prg", {0x01, 0x08});
  WriteFile(dir / "y.prg", Data(600, 3));
  WriteFile(dir / "z.prg", Data(300, 5));
  Bytes stale = BlankImage("STALE", "01");
  PutEntry(stale, 1, 0, 0x82, 35, 16, "ONE", 1);
  PutChain(stale, {{35, 16}}, Data(100, 9));
  stale[kBamOffset + 4 * 35 + 3] |= 0x01;  // 35/16 marked free again
  WriteFile(dir / "stale.d64", stale);
  std::filesystem::create_directory(dir / "out");
}

// Runs every writer in a fresh folder with the binaries given; what the folder holds
// afterwards.
Folder RunEveryWriter(const std::function<std::string(const std::string&)>& binary,
                      const ToolOptions& options) {
  ScratchDir dir;
  PutInputs(dir);
  for (const Step& step : kEveryWriter) {
    ToolRun run = RunTool(binary(step.program), step.args, dir.path(), options);
    EXPECT_EQ(run.status, 0) << step.program << " " << run.output << run.errors;
  }
  return FilesIn(dir.path());
}

TEST(MadeFiles, TheSameInputsGiveTheSameBytesOnEveryRunAndOnBothHosts) {
  const Folder first = RunEveryWriter(ToolBinary, {});
  // Another folder, another environment: another stack and heap beneath the tools.
  ToolOptions other;
  other.environment = {{"D64_PADDING", std::string(5000, 'p')}};
  const Folder second = RunEveryWriter(ToolBinary, other);
  EXPECT_GE(first.size(), 20u);
  for (const auto& [name, bytes] : first) {
    ASSERT_TRUE(second.count(name)) << name;
    EXPECT_TRUE(second.at(name) == bytes) << name << " differs between two runs";
  }
  EXPECT_EQ(first.size(), second.size());
  if (UnderWine()) {
    // The Linux programs of the same sources, run outside wine.
    ToolOptions native;
    native.wrapper = {"/usr/bin/env"};
    const Folder linux_made = RunEveryWriter(LinuxToolBinary, native);
    for (const auto& [name, bytes] : first) {
      ASSERT_TRUE(linux_made.count(name)) << name;
      EXPECT_TRUE(linux_made.at(name) == bytes) << name << " differs between Windows and Linux";
    }
    EXPECT_EQ(first.size(), linux_made.size());
  }
}

// The bytes of a file's last block after its data are zeros, whatever the block before
// held: a file of 2 bytes, one of 600 whose last block follows two full ones.
TEST(MadeFiles, ImgputFillsTheRestOfALastBlockWithZeros) {
  ScratchDir dir;
  WriteFile(dir / "a.d64", BlankImage("X", "01"));
  WriteFile(dir / "x.prg", {0x01, 0x08});
  WriteFile(dir / "y.prg", Data(600, 0xEE));
  ASSERT_EQ(RunTool(ImgputBinary(), {"a.d64", "x.prg", "y.prg"}, dir.path()).status, 0);
  const Bytes image = ReadFile(dir / "a.d64");
  ImageContents contents = ReadImage(image);
  ASSERT_EQ(contents.files.size(), 2u);
  for (const ImageFile& file : contents.files) {
    SCOPED_TRACE(file.name);
    const auto [track, sector] = file.chain.back();
    const size_t at = SectorOffset(track, sector);
    ASSERT_EQ(image[at], 0);
    const size_t end = image[at + 1];  // the position of the last data byte
    for (size_t i = end + 1; i < 256; ++i) EXPECT_EQ(image[at + i], 0) << "byte " << i;
  }
}

// One run of a tool that makes whole new files, and the files it makes, in a folder
// of their own.
struct Maker {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> made;
};

const Maker kMakers[] = {
    {"IMGNEW", {"-q", "new/NEW.D64", "FRESH"}, {"new/NEW.D64"}},
    {"IMGCHECK", {"-q", "--svg", "new/map.svg", "disk.d64"}, {"new/map.svg"}},
    {"IMGCONV", {"-q", "disk.d64", "new/disk.g64"}, {"new/disk.g64"}},
    {"diskzip", {"-q", "disk.d64", "new/GAME"}, {"new/1!GAME", "new/2!GAME", "new/3!GAME", "new/4!GAME"}},
};

class NewFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Bytes image = BlankImage("DISK", "01");
    PutEntry(image, 1, 0, 0x82, 35, 16, "ONE", 1);
    PutChain(image, {{35, 16}}, Data(100, 9));
    WriteFile(dir / "disk.d64", image);
    std::filesystem::create_directory(dir / "new");
  }
  ScratchDir dir;
};

// Under strace: each file is created exclusively under another name in its folder,
// put on the medium, and moved to its name without replacing; the folder then goes on
// the medium; the name itself is never opened.
TEST_F(NewFiles, AreWrittenAsideSyncedMovedIntoPlaceAndTheFolderSynced) {
  if (UnderWine() || ::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace runs Linux programs";
  for (const Maker& maker : kMakers) {
    SCOPED_TRACE(maker.program);
    const std::string trace = dir / "trace.txt";
    ToolOptions traced;
    traced.wrapper = {"/usr/bin/strace", "-o", trace, "-e",
                      "trace=openat,fdatasync,fsync,close,rename,renameat,renameat2"};
    ASSERT_EQ(RunCompanion(maker.program, maker.args, dir.path(), traced).status, 0);
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(trace);

    static const std::regex created(
        R"re(^openat\(AT_FDCWD, "new/([^"]+)", O_WRONLY\|O_CREAT\|O_EXCL.* = (\d+)$)re");
    static const std::regex synced(R"re(^fdatasync\((\d+)\) += 0$)re");
    static const std::regex folder_sync(R"re(^fsync\((\d+)\) += 0$)re");
    static const std::regex moved(
        R"re(^renameat2\(AT_FDCWD, "new/([^"]+)", AT_FDCWD, "new/([^"]+)", RENAME_NOREPLACE\) = 0$)re");
    static const std::regex folder(R"re(^openat\(AT_FDCWD, "new/", O_RDONLY\|.*O_DIRECTORY.* = (\d+)$)re");
    std::map<std::string, std::string> fd_of;  // temporary name -> descriptor
    std::set<std::string> synced_fds;
    std::map<std::string, std::string> temporary_of;  // name -> the temporary it came from
    size_t last_move = 0;
    std::string folder_fd;
    bool folder_synced = false;
    for (size_t n = 0; n < lines.size(); ++n) {
      std::smatch m;
      const std::string& line = lines[n];
      for (const std::string& name : maker.made) {
        if (line.starts_with("openat(")) {
          EXPECT_EQ(line.find("\"" + name + "\""), std::string::npos) << line;
        }
      }
      if (std::regex_match(line, m, created)) {
        fd_of[m[1]] = m[2];
      } else if (std::regex_match(line, m, synced)) {
        synced_fds.insert(m[1]);
      } else if (std::regex_match(line, m, moved)) {
        ASSERT_TRUE(fd_of.count(m[1])) << line;
        EXPECT_TRUE(synced_fds.count(fd_of[m[1]])) << "moved before it was synced: " << line;
        temporary_of["new/" + m[2].str()] = m[1];
        last_move = n;
      } else if (std::regex_match(line, m, folder)) {
        EXPECT_GT(n, last_move) << "the folder synced before the last move";
        folder_fd = m[1];
      } else if (std::regex_match(line, m, folder_sync) && m[1] == folder_fd) {
        folder_synced = true;
      }
    }
    EXPECT_TRUE(folder_synced);
    for (const std::string& name : maker.made) {
      ASSERT_TRUE(temporary_of.count(name)) << name << " was not moved into place";
      EXPECT_NE("new/" + temporary_of[name], name);
      std::filesystem::remove(dir / name);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "new"));
  }
}

// Killed at each step that makes a new file (the write, the sync, the move, the
// folder's sync) in turn: the names stay free or hold the whole file, never part of
// it; diskzip's parts, all of them or none once a run was stopped cleanly.
TEST_F(NewFiles, AKillAtAnyStepLeavesEachNameFreeOrWhole) {
  if (UnderWine() || ::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace runs Linux programs";
  for (const Maker& maker : kMakers) {
    ASSERT_EQ(RunCompanion(maker.program, maker.args, dir.path()).status, 0) << maker.program;
    std::map<std::string, Bytes> whole;
    for (const std::string& name : maker.made) whole[name] = ReadFile(dir / name);
    bool completed = false;
    for (int n = 1; !completed && n < 100; ++n) {
      SCOPED_TRACE(maker.program + " killed at step " + std::to_string(n));
      std::filesystem::remove_all(dir / "new");
      std::filesystem::create_directory(dir / "new");
      ToolRun run = RunCompanion(maker.program, maker.args, dir.path(),
                                 InjectedAt("write,fdatasync,renameat2,fsync", n));
      completed = run.status == 0;
      if (!completed) {
        EXPECT_EQ(run.signal, SIGKILL) << run.status << run.errors;
      }
      for (const std::string& name : maker.made) {
        if (std::filesystem::exists(dir / name)) {
          EXPECT_TRUE(ReadFile(dir / name) == whole[name]) << name << " is there, but not whole";
        } else {
          EXPECT_FALSE(completed) << name;
        }
      }
    }
    EXPECT_TRUE(completed) << maker.program;
  }
}

// What goes wrong is said of the file as it was typed, never of a temporary name: a
// folder that does not exist, a full disk, and on Windows a name it cannot store.
TEST_F(NewFiles, RefusalsAndFailuresNameTheFileAsTyped) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string errors;
    enum { kBoth, kLinux, kWindows } host = kBoth;
  };
  const std::string no_folder = ": no such folder, or a name too long.\n";
  const Case cases[] = {
      {"IMGNEW", {"-q", "nodir/x.d64"}, 3, "Runtime error 003 at 0040:0011: nodir/x.d64" + no_folder},
      {"IMGCHECK",
       {"-q", "--svg", "nodir/m.svg", "disk.d64"},
       3,
       "Runtime error 003 at 0080:0011: nodir/m.svg" + no_folder},
      {"IMGCONV",
       {"-q", "disk.d64", "nodir/x.g64"},
       3,
       "Runtime error 003 at 0090:0011: nodir/x.g64" + no_folder},
      {"diskzip",
       {"-q", "disk.d64", "nodir/GAME"},
       3,
       "Runtime error 003 at 0060:0021: nodir/1!GAME" + no_folder},
      {"IMGCONV",
       {"-q", "disk.d64", "x.g64"},
       101,
       "Runtime error 101 at 0090:0012: x.g64: the disk is full.\n",
       Case::kLinux},
      {"IMGCONV",
       {"-q", "disk.d64", "a<b.g64"},
       1,
       "ERROR: a<b.g64 holds a character Windows does not allow in a name\n",
       Case::kWindows},
      {"IMGCHECK",
       {"-q", "--svg", "m|n.svg", "disk.d64"},
       1,
       "ERROR: m|n.svg holds a character Windows does not allow in a name\n",
       Case::kWindows},
      {"IMGNEW",
       {"-q", "disk.d64:s.d81"},
       1,
       "ERROR: disk.d64:s.d81: a ':' after the drive names a stream of a file, not a file\n",
       Case::kWindows},
      {"diskzip",
       {"-q", "disk.d64", "GAME."},
       1,
       "ERROR: 1!GAME. ends in a dot or a blank, which Windows drops from a name\n",
       Case::kWindows},
  };
  const Bytes image = ReadFile(dir / "disk.d64");
  for (const Case& c : cases) {
    if (c.host == (UnderWine() ? Case::kLinux : Case::kWindows)) continue;
    SCOPED_TRACE(c.args[c.args.size() - 1] + " " + c.args[c.args.size() - 2]);
    ToolOptions options;
    if (c.status == 101) options.file_size_limit = 1000;
    ToolRun run = RunCompanion(c.program, c.args, dir.path(), options);
    EXPECT_EQ(run.status, c.status);
    std::string expected = c.errors;
    expected.insert(expected.size() - 1, "\r");  // as RunCompanion gives the line on both hosts
    EXPECT_EQ(run.errors, expected);
    // Nothing is left of the run, and the image is as it was.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"disk.d64", "new"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "new"));
    EXPECT_TRUE(ReadFile(dir / "disk.d64") == image);
  }
}

}  // namespace
