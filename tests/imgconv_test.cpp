// IMGCONV between kinds that need a file-by-file copy: a disk to a T64, to a TAP and to
// a disk of another kind, and back, keeping every file's bytes, name and type; what the
// target cannot hold passed by with a line and status 1; the tapes it writes read back
// by IMGDIR and IMGGET; nothing left of a target when the run is refused or cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/companion_test.h"
#include "tests/container_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : ReadFolder(folder)) names.push_back(name);
  return names;
}

// A disk of what a collection holds: programs, a sequential and a user file, a
// separator of directory art, a locked program, and a program of one byte.
Bytes CollectionImage() {
  Bytes image = BlankImage("COLLECTION", "CO");
  Bytes notes = Pattern(300, 2);
  notes.back() = 0x0D;
  PutEntry(image, 1, 0, 0x82, 35, 16, "GAME", 3);
  PutChain(image, {{35, 16}, {35, 15}, {35, 14}}, Pattern(600, 1));
  PutEntry(image, 1, 1, 0x81, 35, 13, "NOTES", 2);
  PutChain(image, {{35, 13}, {35, 12}}, notes);
  PutEntry(image, 1, 2, 0x80, 0, 0, "----------------", 0);
  PutEntry(image, 1, 3, 0x83, 35, 11, "TOOL", 2);
  PutChain(image, {{35, 11}, {35, 10}}, Pattern(300, 3));
  PutEntry(image, 1, 4, 0xC2, 35, 9, "LOCKED", 1);
  PutChain(image, {{35, 9}}, Pattern(200, 4));
  PutEntry(image, 1, 5, 0x82, 35, 8, "TINY", 1);
  PutChain(image, {{35, 8}}, Pattern(1, 5));
  return image;
}

class Imgconv : public CompanionTest {
 protected:
  // IMGDIR's entry lines, without the header and free lines; without the locked mark
  // when a tape cannot keep it.
  std::vector<std::string> Entries(const std::string& name, bool unlocked = false) {
    std::vector<std::string> lines;
    std::istringstream listing(Run("IMGDIR", {"-q", name}).output);
    for (std::string line; std::getline(listing, line);) {
      if (line.starts_with("0 \"") || line.find("BLOCKS FREE.") != std::string::npos) continue;
      if (unlocked) std::erase(line, '<');
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(Imgconv, DiskToTapeAndBackKeepsEveryFileATapeHolds) {
  WriteFile(dir / "disk.d64", CollectionImage());
  const std::map<std::string, Bytes> all = Extracted("disk.d64");
  const std::vector<std::string> listed = Entries("disk.d64");
  struct Case {
    std::string tape;
    std::string output;
    std::set<std::string> kept;  // the host files IMGGET makes of them
  } cases[] = {
      {"disk.t64",
       "   GAME - 3 blocks... ooo  Copied\n"
       "   NOTES - 2 blocks... oo  Copied\n"
       "   ---------------- - passed by: a tape has no directory to show directory art in\n"
       "   TOOL - 2 blocks... oo  Copied\n"
       "   LOCKED - 1 block... o  Copied\n"
       "   TINY - passed by: a T64 keeps a file as a load address and at least one byte of data\n",
       {"GAME.prg", "NOTES.seq", "TOOL.usr", "LOCKED.prg"}},
      {"disk.tap",
       "   GAME - 3 blocks... ooo  Copied\n"
       "   NOTES - 2 blocks... oo  Copied\n"
       "   ---------------- - passed by: a tape has no directory to show directory art in\n"
       "   TOOL - passed by: a tape holds programs and sequential files only\n"
       "   LOCKED - 1 block... o  Copied\n"
       "   TINY - passed by: a program on a tape needs a load address, and it has fewer than 2 bytes\n",
       {"GAME.prg", "NOTES.seq", "LOCKED.prg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tape);
    ToolRun run = Run("IMGCONV", {"disk.d64", c.tape});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, CrLf("\nImgConv - Convert a Retrox .G64 image to .D64 and back\n" + c.output));
    // The tape read by the readers: the kept files' lines and bytes.
    std::map<std::string, Bytes> kept;
    for (const std::string& name : c.kept) kept[name] = all.at(name);
    EXPECT_EQ(Extracted(c.tape), kept);
    std::vector<std::string> kept_lines;
    for (const std::string& line : listed) {
      for (const std::string& name : c.kept) {
        if (line.find("\"" + name.substr(0, name.find('.')) + "\"") != std::string::npos)
          kept_lines.push_back(line);
      }
    }
    const bool tap = c.tape.ends_with(".tap");
    EXPECT_EQ(Entries(c.tape, tap), tap ? [&] {
      for (std::string& line : kept_lines) std::erase(line, '<');
      return kept_lines;
    }()
                                        : kept_lines);
    // And back to a disk: the same files again, every one copied.
    const std::string back = "back-" + c.tape.substr(5) + ".d64";
    ToolRun again = Run("IMGCONV", {"-q", c.tape, back});
    EXPECT_EQ(again.status, 0) << again.output << again.errors;
    EXPECT_EQ(Extracted(back), kept);
    EXPECT_EQ(Run("IMGCHECK", {"-q", back}).output, CrLf("0 problems, 0 notes.\n"));
  }
  // The T64's header counts its files as used entries, and IMGCHECK finds it whole.
  const Bytes t64 = ReadFile(dir / "disk.t64");
  EXPECT_EQ(t64[0x24] | t64[0x25] << 8, 4);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.t64"}).output, CrLf("0 problems, 0 notes.\n"));
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.tap"}).output, CrLf("0 problems, 0 notes.\n"));
}

TEST_F(Imgconv, DiskToAnotherKindAndBackKeepsEveryFile) {
  // Directory art too: the separator, and a second entry that shows GAME again.
  Bytes art = CollectionImage();
  PutEntry(art, 1, 6, 0x82, 35, 16, "GAME AGAIN", 0);
  for (const auto& [name, image] : std::vector<std::pair<std::string, Bytes>>{
           {"types.d64", TypesImage()}, {"geos.d64", GeosImage()}, {"art.d64", art}}) {
    SCOPED_TRACE(name);
    WriteFile(dir / name, image);
    ToolRun there = Run("IMGCONV", {"-q", name, "middle.d81"});
    EXPECT_EQ(there.status, 0) << there.output << there.errors;
    ToolRun back = Run("IMGCONV", {"-q", "middle.d81", "back.d64"});
    EXPECT_EQ(back.status, 0) << back.output << back.errors;
    EXPECT_EQ(Entries("middle.d81"), WithSuperSideSectors(Entries(name)));
    EXPECT_EQ(Entries("back.d64"), Entries(name));
    EXPECT_EQ(Extracted("back.d64", {"-p"}), Extracted(name, {"-p"}));
    EXPECT_EQ(Extracted("middle.d81", {"-p"}), Extracted(name, {"-p"}));
    for (const std::string made : {"middle.d81", "back.d64"}) {
      ToolRun check = Run("IMGCHECK", {"-q", made});
      EXPECT_EQ(check.status, 0) << made;
      EXPECT_NE(check.output.find(CrLf("0 problems, ")), std::string::npos) << made << check.output;
    }
    std::filesystem::remove(dir / "middle.d81");
    std::filesystem::remove(dir / "back.d64");
  }
}

// A relative file whose entry gives no record length is left out with a line, as
// IMGCOPY leaves it out: no side sector of the target could lay out its records (on a
// D81 with a super side sector: 3 blocks).
TEST_F(Imgconv, ARelativeFileOfNoRecordLengthIsPassedBy) {
  Bytes image = CollectionImage();
  PutEntry(image, 1, 6, 0x84, 35, 7, "RECORDS", 1);
  PutChain(image, {{35, 7}}, Pattern(100, 7));
  WriteFile(dir / "disk.d64", image);
  ToolRun run = Run("IMGCONV", {"-q", "disk.d64", "disk.d81"});
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(
      run.output.find(CrLf("   RECORDS - 3 blocks...  Not copied: a relative file of record length 0\n")),
      std::string::npos)
      << run.output;
  std::vector<std::string> expected = Entries("disk.d64");
  expected.pop_back();
  EXPECT_EQ(Entries("disk.d81"), expected);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d81"}).status, 0);
}

TEST_F(Imgconv, ARefusedOrCutShortRunLeavesNoTarget) {
  WriteFile(dir / "disk.d64", CollectionImage());
  WriteFile(dir / "taken.tap", {1, 2, 3});
  const std::string signature = "C64-TAPE-RAW";
  WriteFile(dir / "cut.tap", Bytes(signature.begin(), signature.end()));
  const std::vector<std::string> names = FolderNames(dir.path());
  struct Case {
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {{"disk.d64", "disk.img"},
       "ERROR: disk.img: the target's extension names its kind: .d64, .d71, .d81, .d80, .d82, .g64, .t64 or "
       ".tap\n"},
      {{"disk.d64", "taken.tap"}, "ERROR: taken.tap already exists (-f replaces it)\n"},
      {{"cut.tap", "cut.d64"}, "ERROR: The tape cannot be read: its header is cut short\n"},
      {{"disk.d64", "again.D64"}, "ERROR: disk.d64 is a D64 image already: copy the file to make another\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ToolRun run = Run("IMGCONV", c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, CrLf(c.errors));
    EXPECT_EQ(FolderNames(dir.path()), names);
  }
  if (UnderWine()) return;
  ToolOptions limited;
  limited.file_size_limit = 100000;  // a TAP of these files is about 240,000 bytes
  ToolRun cut = Run("IMGCONV", {"-q", "disk.d64", "disk.tap"}, limited);
  EXPECT_EQ(cut.status, 101);
  EXPECT_EQ(FolderNames(dir.path()), names);
}

}  // namespace
