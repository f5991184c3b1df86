// IMGCOPY and the containers through the real tools: the round trips through P00,
// CVT and T64 that must give back every entry and byte, its lines and statuses, and a
// run killed at any of its writes leaving no new problem. IMGDIR and IMGCHECK on a T64.

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/companion_test.h"
#include "tests/container_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

const std::optional<uint16_t> kStated;

// Lines as a companion run gives them: each ending with CR LF.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// A tape as one is met: a wrong end address, a free entry between files, a SEQ file,
// and a used count that says 5.
Bytes Tape() {
  return TapeArchive("TAPE OF GAMES",
                     {{"GAME", Pattern(3000, 1), 1, 0x82, 0x0801, 0xC3C6, std::nullopt},
                      {"", {}, 0, 0, 0, kStated, std::nullopt},
                      {"HISCORE", Pattern(40, 2), 1, 0x81, 0x1000, kStated, std::nullopt},
                      {"INTRO", Pattern(254, 3), 1, 0x82, 0x0801, kStated, std::nullopt}},
                     5);
}

// An entry as a round trip must keep it: type without the locked bit, the name field,
// the block count, and a relative file's record length.
using Entry = std::tuple<uint8_t, std::string, int, uint8_t>;

std::vector<Entry> EntriesOf(const Bytes& image) {
  std::vector<Entry> entries;
  for (int sector = 1; sector != 0xFF && sector != 0;) {
    const uint8_t* bytes = image.data() + SectorOffset(18, sector);
    for (int slot = 0; slot < 8; ++slot) {
      const uint8_t* e = bytes + 32 * slot;
      if (e[2] == 0) continue;
      entries.emplace_back(e[2] & ~0x40, std::string(e + 5, e + 21), e[30] | (e[31] << 8),
                           (e[2] & 7) == 4 ? e[23] : 0);
    }
    sector = bytes[0] == 18 ? bytes[1] : 0;
  }
  return entries;
}

class Imgcopy : public CompanionTest {
 protected:
  // The entry lines IMGDIR lists for an image, in name order, without the locked mark
  // (P00 has no locked bit).
  std::vector<std::string> Listed(const std::string& image) {
    std::vector<std::string> lines;
    std::istringstream listing(Run("IMGDIR", {"-q", image}).output);
    for (std::string line; std::getline(listing, line);) {
      if (line.starts_with("0 \"") || line.find("BLOCKS FREE.") != std::string::npos) continue;
      std::erase(line, '<');
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

TEST_F(Imgcopy, RoundTripsThroughEveryContainerGiveBackTheEntriesAndTheBytes) {
  // Image -> IMGGET -p -> IMGCOPY: the same entries but the locked bit, the same bytes.
  WriteFile(dir / "types.d64", TypesImage());
  WriteFile(dir / "geos.d64", GeosImage());
  WriteFile(dir / "tape.t64", Tape());
  for (const std::string target : {"copy.d64", "copy.d81", "copy.d80", "copy.d82"}) {
    for (const std::string source : {"types.d64", "geos.d64"}) {
      SCOPED_TRACE(source + " into " + target);
      ScratchDir containers;
      ASSERT_EQ(RunCompanion("IMGGET", {"-q", "-p", dir / source}, containers.path()).status, 0);
      const DiskKind kind = target == "copy.d81"   ? DiskKind::kD81
                            : target == "copy.d80" ? DiskKind::kD80
                            : target == "copy.d82" ? DiskKind::kD82
                                                   : DiskKind::kD64;
      WriteFile(dir / target, KindImage(kind, "COPY", "CO").bytes);
      std::vector<std::string> args = {"-q", target};
      for (const auto& [name, bytes] : ReadFolder(containers.path())) args.push_back(containers / name);
      ToolRun run = Run("IMGCOPY", args);
      EXPECT_EQ(run.status, 0) << run.output << run.errors;
      EXPECT_EQ(Listed(target),
                kind == DiskKind::kD81 ? WithSuperSideSectors(Listed(source)) : Listed(source));
      EXPECT_EQ(Extracted(target), Extracted(source));
      EXPECT_EQ(Extracted(target, {"-p"}), ReadFolder(containers.path()))
          << "the containers come back the same";
      EXPECT_EQ(Run("IMGCHECK", {"-q", target}).output, Crlf("0 problems, 0 notes.\n"));
      // And from that kind back into a D64.
      WriteFile(dir / "back.d64", BlankImage("BACK", "BA"));
      EXPECT_EQ(Run("IMGCOPY", {"-q", "back.d64", target}).status, 0);
      EXPECT_EQ(Extracted("back.d64", {"-p"}), ReadFolder(containers.path()));
    }
  }
  // Image -> IMGCOPY keeps the locked bit too.
  WriteFile(dir / "copy.d64", BlankImage("COPY", "CO"));
  ASSERT_EQ(Run("IMGCOPY", {"-q", "copy.d64", "types.d64", "geos.d64"}).status, 0);
  Bytes copy = ReadFile(dir / "copy.d64");
  EXPECT_EQ(copy[SectorOffset(18, 1) + 32 * 4 + 2], 0xC2);
  EXPECT_EQ(EntriesOf(copy).size(), 8u);

  // T64 -> IMGCOPY -> D64 -> IMGGET is IMGGET of the T64.
  WriteFile(dir / "copy.d64", BlankImage("COPY", "CO"));
  ToolRun run = Run("IMGCOPY", {"copy.d64", "tape.t64"});
  EXPECT_EQ(run.output, Crlf("\nImgCopy - Copy files into a Retrox .D64 image\n"
                             "   GAME - 12 blocks... oooooooooooo  Copied\n"
                             "   HISCORE - 1 block... o  Copied\n"
                             "   INTRO - 2 blocks... oo  Copied\n"));
  EXPECT_EQ(Extracted("copy.d64"), Extracted("tape.t64"));
  EXPECT_EQ(Extracted("copy.d64", {"-p"}), Extracted("tape.t64", {"-p"}));
  EXPECT_EQ(Extracted("tape.t64").at("GAME.prg").size(), 3002u);
}

TEST_F(Imgcopy, ImggetNumbersContainersPastEveryNameThatExists) {
  WriteFile(dir / "types.d64", TypesImage());
  ScratchDir out;
  WriteFile(out / "PROGRAM.P00", {1, 2, 3});
  ASSERT_EQ(RunCompanion("IMGGET", {"-q", "-p", dir / "types.d64", "PROGRAM"}, out.path()).status, 0);
  ToolRun run = RunCompanion("IMGGET", {"-q", "-p", dir / "types.d64", "P*", "R*"}, out.path());
  EXPECT_EQ(run.output,
            Crlf("   PROGRAM.P02 - 3 blocks...   Copied\n   RELATIVE.R00 - 3 blocks...   Copied\n"));
  EXPECT_EQ(ReadFile(out / "PROGRAM.P00"), Bytes({1, 2, 3}));
  EXPECT_EQ(ReadFile(out / "PROGRAM.P01"), ReadFile(out / "PROGRAM.P02"));
  EXPECT_EQ(ReadFile(out / "RELATIVE.R00")[25], 40) << "the record length";
}

TEST_F(Imgcopy, LinesAndStatuses) {
  const std::string banner = "\nImgCopy - Copy files into a Retrox .D64 image\n";
  Bytes nearly_full = BlankImage();
  for (int track = 1; track <= 35; ++track) {
    for (int sector = 0; sector <= MaxSectorOf(track); ++sector) {
      if (track != 35 || sector > 1) MarkUsed(nearly_full, track, sector);
    }
  }
  Bytes full_directory = BlankImage();
  for (int n = 0; n < 144; ++n) {
    const int sector = n / 8 + 1;
    PutEntry(full_directory, sector, n % 8, 0x80, 0, 0, "ART" + std::to_string(n), 0);
    if (n % 8 == 0 && sector < 18) {
      full_directory[SectorOffset(18, sector)] = 18;
      full_directory[SectorOffset(18, sector) + 1] = static_cast<uint8_t>(sector + 1);
      MarkUsed(full_directory, 18, sector + 1);
    }
  }
  full_directory[SectorOffset(18, 18) + 1] = 0xFF;
  // A file, an entry that shows it again and a line of directory art.
  Bytes art = BlankImage("ART", "AR");
  PutEntry(art, 1, 0, 0x82, 35, 16, "BOOT", 1);
  PutChain(art, {{35, 16}}, Pattern(100, 6));
  PutEntry(art, 1, 1, 0x82, 35, 16, "SHOWN AGAIN", 0);
  PutEntry(art, 1, 2, 0x80, 0, 0, "----------------", 0);
  // A name in glyphs ("┌BOX" in a UTF-8 locale) and one with a tail ("TAIL",8,1).
  Bytes glyphs = BlankImage();
  PutEntry(glyphs, 1, 0, 0x82, 35, 16, "\xB0\x42OX", 1);
  PutChain(glyphs, {{35, 16}}, Pattern(50, 4));
  PutEntry(glyphs, 1, 1, 0x82, 35, 15, std::string("TAIL\xA0,8,1", 9), 1);
  PutChain(glyphs, {{35, 15}}, Pattern(60, 5));
  // A tape long enough to hold what would be an image's directory.
  Bytes big_tape = Tape();
  big_tape.resize(100000, 0);
  const struct {
    std::string what;
    Bytes image;
    std::vector<std::string> args;
    int status;
    std::string output, errors;
    std::string locale = "C";
  } cases[] = {
      {"copied as IMGPUT names it",
       BlankImage(),
       {"disk.d64", "a.txt"},
       0,
       banner + "   A.TXT - 3 blocks... ooo  Copied\n",
       ""},
      {"a name that exists",
       TypesImage(),
       {"-q", "disk.d64", "program.p00"},
       1,
       "   PROGRAM - 1 block...  A file of that name exists\n",
       ""},
      {"-f replaces it",
       TypesImage(),
       {"-q", "-f", "disk.d64", "program.p00"},
       0,
       "   PROGRAM - 1 block...   Copied\n",
       ""},
      {"no space",
       nearly_full,
       {"-q", "disk.d64", "a.txt"},
       1,
       "   A.TXT - 3 blocks...  Not enough disk space\n",
       ""},
      {"the directory full",
       full_directory,
       {"-q", "disk.d64", "a.txt"},
       1,
       "   A.TXT - 3 blocks...  The directory is full\n",
       ""},
      {"a file shown again is copied once, art passed by",
       BlankImage(),
       {"-q", "disk.d64", "art.d64"},
       0,
       "   BOOT - 1 block...   Copied\n   SHOWN AGAIN - 0 blocks...  same file as \"BOOT\" (entry 1)\n",
       ""},
      {"-m patterns, case ignored",
       BlankImage(),
       {"-q", "-m", "h*", "-m", "?NTRO", "disk.d64", "tape.t64"},
       0,
       "   HISCORE - 1 block...   Copied\n   INTRO - 2 blocks...   Copied\n",
       ""},
      {"-m patterns take the whole name (TAIL matches none), in the glyphs the listing shows too",
       BlankImage(),
       {"-q", "-m", "┌*", "-m", "TAIL", "-m", "T*", "disk.d64", "glyphs.d64"},
       1,
       "   ┌BOX - 1 block...   Copied\n   TAIL\",8,1 - 1 block...   Copied\n",
       "ERROR: No file matches TAIL\n",
       "C.UTF-8"},
      {"a -m pattern no file of any source matches",
       BlankImage(),
       {"-q", "-m", "h*", "-m", "boot", "-m", "NONE", "disk.d64", "tape.t64", "art.d64"},
       1,
       "   HISCORE - 1 block...   Copied\n   BOOT - 1 block...   Copied\n",
       "ERROR: No file matches NONE\n"},
      {"no match, the target itself",
       BlankImage(),
       {"-q", "disk.d64", "nothing*", "disk.d64", "a.txt"},
       1,
       "   A.TXT - 3 blocks...   Copied\n",
       "ERROR: No file matches nothing*\nERROR: disk.d64 is the target image\n"},
      {"the target by another name",
       BlankImage(),
       {"-q", "disk.d64", "./disk.d64", "a.txt"},
       1,
       "   A.TXT - 3 blocks...   Copied\n",
       "ERROR: ./disk.d64 is the target image\n"},
      {"a container that is none",
       BlankImage(),
       {"-q", "disk.d64", "bad.s00"},
       1,
       "",
       "ERROR: bad.s00: it is no P00-family container: it does not begin with \"C64File\"\n"},
      {"an image name whose length no image has",
       BlankImage(),
       {"-q", "disk.d64", "odd.d64"},
       1,
       "",
       "ERROR: odd.d64: the image is 180,000 bytes: an image has 174,848, 196,608 or 205,312 (D64: 35, 40 or "
       "42 "
       "tracks), 349,696 (D71), 533,248 (D80), 819,200 (D81) or 1,066,496 (D82), or one more byte a block "
       "with error bytes\n"},
      {"a tape as the target",
       big_tape,
       {"-q", "disk.d64", "a.txt"},
       1,
       "",
       "ERROR: disk.d64 is a T64 tape archive, which is only read: IMGGET or IMGCOPY takes its files out\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "disk.d64", c.image);
    WriteFile(dir / "a.txt", Pattern(600, 9));
    WriteFile(dir / "program.p00", P00Container("PROGRAM", Pattern(100, 8)));
    WriteFile(dir / "bad.s00", Pattern(100, 7));
    WriteFile(dir / "art.d64", art);
    WriteFile(dir / "glyphs.d64", glyphs);
    WriteFile(dir / "odd.d64", Bytes(180000, 0));
    WriteFile(dir / "tape.t64", Tape());
    ToolOptions options;
    options.locale = c.locale;
    ToolRun run = Run("IMGCOPY", c.args, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, Crlf(c.output));
    EXPECT_EQ(run.errors, Crlf(c.errors));
    if (c.status == 0) {
      EXPECT_EQ(Problems(), std::set<std::string>());
    }
    if (c.image == big_tape) {
      EXPECT_EQ(ReadFile(dir / "disk.d64"), big_tape);
    }
  }
  // A word without wildcards names one file: on a host where GAME.prg and game.PRG are
  // two, the one typed, though a search ignores letter case (as the shell's * passes
  // both, each once). A name typed in another case still finds its file.
  if (!UnderWine()) {
    WriteFile(dir / "GAME.prg", Pattern(30, 1));
    WriteFile(dir / "game.PRG", Pattern(30, 2));
    WriteFile(dir / "disk.d64", BlankImage());
    ToolRun run = Run("IMGCOPY", {"-q", "disk.d64", "GAME.prg", "game.PRG", "A.TXT"});
    EXPECT_EQ(run.output, Crlf("   GAME - 1 block...   Copied\n   GAME.PRG - 1 block...   Copied\n"
                               "   A.TXT - 3 blocks...   Copied\n"));
    EXPECT_EQ(run.status, 0) << run.errors;
  }
  // -f gave the old file's blocks back: one block taken, three freed.
  WriteFile(dir / "disk.d64", TypesImage());
  Run("IMGCOPY", {"-f", "disk.d64", "program.p00"});
  Bytes replaced = ReadFile(dir / "disk.d64");
  Bytes before = TypesImage();
  EXPECT_EQ(replaced[kBamOffset + 4 * 35] + 0, before[kBamOffset + 4 * 35] + 2);
  EXPECT_EQ(Extracted("disk.d64").at("PROGRAM.prg"), Pattern(100, 8));

  // Nine files: the ninth grows the directory by 18/4, linked from 18/1.
  WriteFile(dir / "disk.d64", BlankImage());
  std::vector<std::string> args = {"-q", "disk.d64"};
  for (int n = 0; n < 9; ++n) {
    WriteFile(dir / ("f" + std::to_string(n)), Pattern(10, static_cast<uint8_t>(n)));
    args.push_back("f" + std::to_string(n));
  }
  ASSERT_EQ(Run("IMGCOPY", args).status, 0);
  Bytes grown = ReadFile(dir / "disk.d64");
  EXPECT_EQ(grown[SectorOffset(18, 1)], 18);
  EXPECT_EQ(grown[SectorOffset(18, 1) + 1], 4);
  EXPECT_EQ(grown[SectorOffset(18, 4) + 1], 0xFF);
  EXPECT_EQ(std::string(grown.begin() + SectorOffset(18, 4) + 5, grown.begin() + SectorOffset(18, 4) + 7),
            "F8");
  EXPECT_EQ(Problems(), std::set<std::string>());
}

// Sources that lack part of a file, or read it with errors, or hold what is no file:
// each says so on the file's line. A file copied with errors keeps status 0 (as
// IMGGET's), one the source lacks part of ends the run with 1.
TEST_F(Imgcopy, EachFilesLineSaysWhatItsSourceLacksOrHowItWasRead) {
  // A file whose block 35/16 was read with error 23, and a separator of art of type SEQ.
  Bytes errors = BlankImage("ERRORS", "ER");
  PutEntry(errors, 1, 0, 0x82, 35, 16, "BOOT", 1);
  PutChain(errors, {{35, 16}}, Pattern(100, 6));
  PutEntry(errors, 1, 1, 0x81, 0, 0, "----------------", 0);
  errors.resize(174848 + 683, 0);
  errors[174848 + 682] = 5;
  // A tape cut off in ONE's data: TWO's lies past its end.
  Bytes cut_tape = TapeArchive("CUT", {{"ONE", Pattern(600, 1), 1, 0x82, 0x0801, kStated, std::nullopt},
                                       {"TWO", Pattern(600, 2), 1, 0x82, 0x0801, kStated, std::nullopt}});
  cut_tape.resize(cut_tape.size() - 600 - 300);
  // GEOS DOC's container (its info block and 400 bytes in 2 blocks) cut after 100 bytes.
  WriteFile(dir / "geos.d64", GeosImage());
  Bytes cvt = Extracted("geos.d64").at("GEOS DOC.cvt");
  const Bytes whole_cvt = cvt;
  cvt.resize(2 * 254 + 100);
  // The same container with its entry's type never closed ($01 in place of $81).
  Bytes open_cvt = whole_cvt;
  open_cvt[0] = static_cast<uint8_t>(open_cvt[0] & 0x7F);
  // GEOS APP's record 3 (35/12), beyond its record block, read with error 23; and its
  // info block (35/11) no info block.
  Bytes geos_errors = GeosImage();
  geos_errors.resize(174848 + 683, 1);
  geos_errors[174848 + 678] = 5;
  Bytes broken_vlir = GeosImage();
  broken_vlir[SectorOffset(35, 11) + 2] = 0;
  // A relative file whose entry gives it no record length: no side sector can lay out
  // records of none.
  Bytes no_length = BlankImage("NO LENGTH", "NL");
  PutEntry(no_length, 1, 0, 0x84, 35, 16, "RECORDS", 1);
  PutChain(no_length, {{35, 16}}, Pattern(100, 7));
  const struct {
    std::string what;
    std::string source;
    Bytes bytes;
    int status;
    std::string output;
  } cases[] = {
      {"read errors", "errors.d64", errors, 0,
       "   BOOT - 1 block...   Copied, but block 35/16 was read with error 23\n"
       "   ---------------- - 0 blocks...  directory art: no file\n"},
      {"a tape cut short", "cut.t64", cut_tape, 1,
       "   ONE - 2 blocks...   Copied, but 300 bytes of its data are missing: the archive ends before them\n"
       "   TWO - skipped: its data would lie past the end of the archive\n"},
      {"a CVT cut short", "doc.cvt", cvt, 1,
       "   GEOS DOC - 2 blocks...   Copied, but 1 of its 3 blocks are missing: the container is cut short\n"},
      {"a GEOS file read with an error beyond its first chain", "geos_errors.d64", geos_errors, 0,
       "   GEOS APP - 6 blocks...   Copied, but block 35/12 was read with error 23\n"
       "   GEOS DOC - 3 blocks...   Copied\n"},
      {"a GEOS VLIR file without its info block", "broken_vlir.d64", broken_vlir, 1,
       "   GEOS APP - skipped: a GEOS VLIR file with no valid info block or record block\n"
       "   GEOS DOC - 3 blocks...   Copied\n"},
      {"a CVT's extension in capitals", "WHOLE.CVT", whole_cvt, 0, "   GEOS DOC - 3 blocks...   Copied\n"},
      {"a CVT of a file never closed", "open.cvt", open_cvt, 1,
       "   GEOS DOC - skipped: the file was never closed\n"},
      {"a lower-case type extension", "note.seq", Pattern(300, 3), 0, "   NOTE - 2 blocks...   Copied\n"},
      {"an upper-case one is a name", "BETA.SEQ", Pattern(30, 4), 0, "   BETA.SEQ - 1 block...   Copied\n"},
      {"a name that begins with a dot", ".hidden", Pattern(30, 5), 0, "   .HIDDEN - 1 block...   Copied\n"},
      {"a dot and a type extension alone", ".seq", Pattern(30, 5), 0, "   .SEQ - 1 block...   Copied\n"},
      {"a relative file has no record length on the host", "data.rel", Pattern(30, 6), 1,
       "   DATA - not copied: a .rel file keeps no record length (IMGGET -p keeps it in a .R00)\n"},
      {"a relative file of record length 0 in an image", "length.d64", no_length, 1,
       "   RECORDS - 2 blocks...  Not copied: a relative file of record length 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "disk.d64", BlankImage());
    WriteFile(dir / c.source, c.bytes);
    ToolRun run = Run("IMGCOPY", {"-q", "disk.d64", c.source});
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(run.output, Crlf(c.output));
    EXPECT_EQ(Problems(), std::set<std::string>());
  }
  // A tape's file cut short fails the run when it is the only one taken.
  WriteFile(dir / "disk.d64", BlankImage());
  EXPECT_EQ(Run("IMGCOPY", {"-q", "-m", "ONE", "disk.d64", "cut.t64"}).status, 1);
  // The types the extensions gave, and what is there of the damaged files.
  WriteFile(dir / "disk.d64", BlankImage());
  ASSERT_EQ(Run("IMGCOPY", {"-q", "disk.d64", "note.seq", "BETA.SEQ", "cut.t64", "doc.cvt"}).status, 1);
  EXPECT_EQ(Listed("disk.d64"),
            (std::vector<std::string>{"1    \"BETA.SEQ\"         PRG\r", "2    \"GEOS DOC\"         SEQ\r",
                                      "2    \"NOTE\"             SEQ\r", "2    \"ONE\"              PRG\r"}));
  Bytes one = Pattern(600, 1);
  one.resize(300);
  one.insert(one.begin(), {0x01, 0x08});
  EXPECT_EQ(Extracted("disk.d64").at("ONE.prg"), one);
}

// Every file IMGGET writes without -p comes back through IMGCOPY with its type and
// name, but a relative file, whose record length a host file cannot keep: IMGCOPY
// says so on its line.
TEST_F(Imgcopy, PlainFilesComeBackWithTheirTypes) {
  WriteFile(dir / "types.d64", TypesImage());
  ScratchDir files;
  ASSERT_EQ(RunCompanion("IMGGET", {"-q", dir / "types.d64"}, files.path()).status, 0);
  WriteFile(dir / "copy.d64", BlankImage("COPY", "CO"));
  std::vector<std::string> args = {"-q", "copy.d64"};
  for (const auto& [name, bytes] : ReadFolder(files.path())) args.push_back(files / name);
  ToolRun run = Run("IMGCOPY", args);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(" - not copied: a .rel file keeps no record length"), std::string::npos)
      << run.output;
  std::vector<std::string> expected;
  for (const std::string& line : Listed("types.d64")) {
    if (line.find(" REL") == std::string::npos) expected.push_back(line);
  }
  EXPECT_EQ(Listed("copy.d64"), expected);
}

// IMGGET writes only what IMGCOPY takes back, or says why on the file's line: a type
// the P00 family has no letter for, a relative file of no record length; no host name
// begins with a dot; a separator of art is passed by with a line; a tape cut short
// gives what is there, says what is not and ends with status 1, as IMGDIR and
// IMGCHECK do.
TEST_F(Imgcopy, ImggetSaysWhyWhereItWritesNothingIMGCOPYTakesBack) {
  Bytes image = BlankImage("ODD", "OD");
  PutEntry(image, 1, 0, 0x85, 35, 16, "ART", 1);  // type 5, listed ???
  PutChain(image, {{35, 16}}, Pattern(20, 1));
  PutEntry(image, 1, 1, 0x84, 35, 15, "NO LENGTH", 1);  // a REL of record length 0
  PutChain(image, {{35, 15}}, Pattern(20, 2));
  PutEntry(image, 1, 2, 0x82, 35, 14, "../EVIL", 1);
  PutChain(image, {{35, 14}}, Pattern(20, 3));
  PutEntry(image, 1, 3, 0x83, 0, 0, "----------------", 0);  // a separator of type USR
  WriteFile(dir / "odd.d64", image);
  ScratchDir out;
  ToolRun run = RunCompanion("IMGGET", {"-q", "-p", dir / "odd.d64"}, out.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, Crlf("   ART - skipped: the P00 family has no container for a file of type 5\n"
                             "   NO LENGTH - skipped: the P00 family has no container for a relative file of "
                             "record length 0\n"
                             "   ___EVIL.P00 - 1 block...   Copied\n"
                             "   ---------------- - 0 blocks...  directory art: no file\n"));
  EXPECT_EQ(ReadFolder(out.path()).size(), 1u);
  EXPECT_TRUE(Extracted("odd.d64").contains("___EVIL.prg"));
  run = Run("IMGCHECK", {"-q", "odd.d64"});
  EXPECT_NE(run.output.find(Crlf("Note: 1 entry of no blocks starts at 0/0: directory art.\n")),
            std::string::npos);
  EXPECT_EQ(run.output.find("(entry 4)"), std::string::npos) << run.output;

  Bytes tape = TapeArchive("CUT", {{"ONE", Pattern(600, 1), 1, 0x82, 0x0801, kStated, std::nullopt},
                                   {"TWO", Pattern(600, 2), 1, 0x82, 0x0801, kStated, std::nullopt}});
  tape.resize(tape.size() - 900);
  WriteFile(dir / "cut.t64", tape);
  ScratchDir from_tape;
  run = RunCompanion("IMGGET", {"-q", dir / "cut.t64"}, from_tape.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.output,
      Crlf(
          "   ONE.prg - 3 blocks...   Copied, but 300 bytes of its data are missing: the archive ends before "
          "them\n"
          "   TWO - skipped: its data would lie past the end of the archive\n"));
  run = Run("IMGDIR", {"-q", "cut.t64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, Crlf("0 \"CUT\"\n3    \"ONE\"              PRG\n3    \"TWO\"              PRG\n"));
  EXPECT_EQ(run.errors,
            Crlf("ERROR: \"ONE\" (entry 1): 300 bytes of its data are missing: the archive ends before them\n"
                 "ERROR: \"TWO\" (entry 2): its data would lie past the end of the archive\n"));
  EXPECT_NE(
      Run("IMGCHECK", {"-q", "cut.t64"})
          .output.find("\"ONE\" (entry 1): 300 bytes of its data are missing: the archive ends before them."),
      std::string::npos);
}

TEST_F(Imgcopy, KilledAtAnyWriteLeavesNoNewProblem) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // Eight entries already (the next one grows the directory), a file to replace, a
  // relative file and the GEOS files; on a D64, and the same files copied into a D71,
  // a D81, a D82, a D80 and a 40-track D64.
  Bytes image = TypesImage();
  PutEntry(image, 1, 6, 0x81, 33, 16, "KEPT", 1);
  PutChain(image, {{33, 16}}, Pattern(20, 12));
  PutEntry(image, 1, 7, 0x82, 33, 15, "A.TXT", 1);
  PutChain(image, {{33, 15}}, Pattern(30, 13));
  WriteFile(dir / "disk.d64", image);
  std::map<std::string, Bytes> kinds;
  for (const std::string other : {"disk.d71", "disk.d81", "disk.d82", "disk.d80", "forty.d64"}) {
    const DiskKind kind = other == "disk.d71"   ? DiskKind::kD71
                          : other == "disk.d81" ? DiskKind::kD81
                          : other == "disk.d82" ? DiskKind::kD82
                          : other == "disk.d80" ? DiskKind::kD80
                                                : DiskKind::kD64Forty;
    WriteFile(dir / other, KindImage(kind, "DISK", "ID").bytes);
    ASSERT_EQ(Run("IMGCOPY", {"-q", other, "disk.d64"}).status, 0);
    kinds[other] = ReadFile(dir / other);
  }
  WriteFile(dir / "a.txt", Pattern(600, 9));
  WriteFile(dir / "geos.d64", GeosImage());
  const struct {
    std::string target;
    Bytes bytes;
    int writes;
  } cases[] = {{"disk.d64", image, 7},
               {"disk.d71", kinds["disk.d71"], 8},
               {"disk.d81", kinds["disk.d81"], 6},
               {"disk.d82", kinds["disk.d82"], 7},
               {"disk.d80", kinds["disk.d80"], 7},
               {"forty.d64", kinds["forty.d64"], 6}};
  for (const auto& [target, bytes, expected_writes] : cases) {
    SCOPED_TRACE(target);
    const std::vector<std::string> args = {"-f", target, "a.txt", "geos.d64"};
    WriteFile(dir / target, bytes);
    const std::set<std::string> before = Problems(target);
    const Bytes kept = Extracted(target).at("KEPT.seq");
    bool completed = false;
    int writes = 0;
    for (int n = 1; !completed && n < 40; ++n) {
      SCOPED_TRACE("killed at write " + std::to_string(n));
      WriteFile(dir / target, bytes);
      completed = Run("IMGCOPY", args, InjectedAt("pwrite64", n)).signal == 0;
      writes = n;
      for (const std::string& problem : Problems(target)) {
        // A D71 keeps the counts of tracks 36 to 70 in 18/0 and their bits in 53/0: a
        // kill between the map's two writes leaves one of those counts off by the
        // blocks taken (never a held block free), which --fix sets right.
        if (target == "disk.d71" &&
            std::regex_search(problem, std::regex("^Track (3[6-9]|[4-6][0-9]|70) counts "))) {
          continue;
        }
        EXPECT_TRUE(before.count(problem)) << "new: " << problem;
      }
      std::map<std::string, Bytes> files = Extracted(target);
      EXPECT_EQ(files.at("KEPT.seq"), kept);
      // A.TXT is the old file or the new one, whole.
      EXPECT_TRUE(files.at("A.TXT") == Pattern(30, 13) || files.at("A.TXT") == Pattern(600, 9));
    }
    EXPECT_TRUE(completed);
    // The run's writes in groups, sectors next to each other on the image in one write:
    // the blocks of all three files (A.TXT 3, GEOS APP 6, GEOS DOC 3) with the
    // directory's new sector holding both GEOS entries, then the map, then the entries
    // (the old A.TXT's slot and the link to the new sector, one sector), then the map
    // once more with the old A.TXT's blocks given back; and the run that was not
    // killed. A D71's map is two writes each time (53/0, then 18/0), and so is a D82's
    // first (track 39 in 38/0, track 154 in 38/9).
    EXPECT_EQ(writes, expected_writes);
  }
}

TEST_F(Imgcopy, ImgdirAndImgcheckOnATape) {
  WriteFile(dir / "tape.t64", Tape());
  ToolRun run = Run("IMGDIR", {"-q", "tape.t64"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Crlf("0 \"TAPE OF GAMES\"\n"
                             "12   \"GAME\"             PRG\n"
                             "1    \"HISCORE\"          SEQ\n"
                             "2    \"INTRO\"            PRG\n"));
  run = Run("IMGCHECK", {"-q", "tape.t64"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            Crlf("Note: \"GAME\" (entry 1) has the end address $C3C6; its data ends it at $13B9.\n"
                 "Note: The header counts 5 used entries; the directory holds 3 files.\n"
                 "0 problems, 2 notes.\n"));
  Bytes broken = TapeArchive("BROKEN", {{"ONE", Pattern(10, 1), 1, 0x82, 0x0801, kStated, std::nullopt},
                                        {"TWO", {}, 1, 0x82, 0x0801, kStated, 0xE0},
                                        {"FAR", {}, 1, 0x82, 0x0801, kStated, 50000},
                                        {"SNAP", {}, 3, 0x82, 0x0801, kStated, std::nullopt},
                                        {"PADDED", Pattern(10, 2), 1, 0x82, 0x0801, 0x0805, std::nullopt}});
  WriteFile(dir / "broken.t64", broken);
  run = Run("IMGCHECK", {"-q", "broken.t64"});
  EXPECT_EQ(run.status, 1);
  // PADDED's end address ends it before the archive's end, the bytes after it padding.
  EXPECT_EQ(run.output,
            Crlf("\"FAR\" (entry 3) has its data at offset 50,000, past the end of the archive's 244 bytes.\n"
                 "\"ONE\" (entry 1) and \"TWO\" (entry 2) share the data at offset 224.\n"
                 "Note: \"TWO\" (entry 2) has the end address $0801; its data ends it at $080B.\n"
                 "Note: Entry 4 is of type 3, which is no file: passed by.\n"
                 "Note: \"PADDED\" (entry 5) has the end address $0805; its data ends it at $080B.\n"
                 "2 problems, 3 notes.\n"));
  EXPECT_EQ(Run("IMGCHECK", {"-q", "--fix", "tape.t64"}).status, 1);
  EXPECT_EQ(ReadFile(dir / "tape.t64"), Tape()) << "--fix writes nothing into a tape";
}

// A P00 container and a raw tape recording begin with "C64" as an archive does, and are
// neither: the readers take them for what their length makes them (here too short to
// hold a directory), never for a tape's files.
TEST_F(Imgcopy, NoReaderTakesAP00OrARawTapeForATapeArchive) {
  Bytes raw(20, 0);
  const std::string signature = "C64-TAPE-RAW";
  std::copy(signature.begin(), signature.end(), raw.begin());
  raw.insert(raw.end(), 40000, 0x30);
  WriteFile(dir / "game.p00", P00Container("GAME", Pattern(3000, 4)));
  WriteFile(dir / "game.tap", raw);
  for (const std::string name : {"game.p00", "game.tap"}) {
    SCOPED_TRACE(name);
    for (const std::string program : {"IMGDIR", "IMGGET", "IMGCHECK"}) {
      SCOPED_TRACE(program);
      ScratchDir out;
      ToolRun run = Run(program, program == "IMGGET" ? std::vector<std::string>{"-q", "-d", out.path(), name}
                                                     : std::vector<std::string>{"-q", name});
      EXPECT_EQ(run.output.find("GAME"), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("Note:"), std::string::npos) << run.output;
      EXPECT_TRUE(std::filesystem::is_empty(out.path()));
      if (name == "game.p00") {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("too short to hold a directory"), std::string::npos) << run.errors;
        continue;
      }
      // A recording whose header gives no pulse data: a tape of no files.
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_EQ(run.errors, "");
      if (program == "IMGDIR") {
        EXPECT_EQ(run.output, Crlf("0 \"\"\n"));
      }
    }
  }
}

// A tape archive long enough to hold track 18 of a short image, or of a length between
// the image kinds': the readers take each as a tape, so no tool that changes an image
// writes into it.
TEST_F(Imgcopy, TheToolsThatChangeAnImageRefuseWhatTheReadersTakeAsATape) {
  Bytes short_tape = Tape();
  short_tape.resize(100000, 0);
  Bytes between_tape = Tape();
  between_tape.resize(180000, 0);
  // An image's directory where a short image has it, so that a run that opened the
  // tape as an image would find GAME and change it.
  const Bytes image = TypesImage();
  for (Bytes* tape : {&short_tape, &between_tape}) {
    std::copy_n(image.begin() + SectorOffset(18, 0), 2 * 256, tape->begin() + SectorOffset(18, 0));
  }
  const std::string line =
      "ERROR: disk.d64 is a T64 tape archive, which is only read: IMGGET or IMGCOPY takes its files out\n";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {"IMGDEL", {"disk.d64", "*"}, line},
      {"IMGREN", {"disk.d64", "PRG", "OTHER"}, line},
      {"IMGCHECK", {"--fix", "disk.d64"}, line},
      {"IMGCOPY", {"disk.d64", "a.txt"}, line},
      {"diskzip",
       {"disk.d64", "GAME"},
       "ERROR: disk.d64 is a T64 tape archive, and a Zipcode disk holds a 35-track disk\n"},
  };
  for (const Bytes* tape : std::vector<const Bytes*>{&short_tape, &between_tape}) {
    SCOPED_TRACE(tape->size());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.program);
      std::filesystem::remove_all(dir.path());
      std::filesystem::create_directory(dir.path());
      WriteFile(dir / "disk.d64", *tape);
      WriteFile(dir / "a.txt", Pattern(600, 9));
      ToolRun run = Run(c.program, c.args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors, Crlf(c.errors));
      EXPECT_EQ(ReadFile(dir / "disk.d64"), *tape);
      EXPECT_EQ(ReadFolder(dir.path()).size(), 2u) << "no file made";
    }
    ToolRun put = RunTool(ToolBinary("IMGPUT"), {"disk.d64", "a.txt"}, dir.path());
    EXPECT_EQ(put.status, 1);
    EXPECT_NE(put.output.find(
                  "ERROR: Take the files out of a T64 tape archive with IMGGET or IMGCOPY: disk.d64\r\n"),
              std::string::npos)
        << put.output;
    EXPECT_EQ(put.output.find("blocks free"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "disk.d64"), *tape);
  }
}

}  // namespace
