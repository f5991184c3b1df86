// IMGNEW, IMGDIR, IMGGET and IMGCHECK run as the real binaries on image files built in
// code, good ones and bad ones.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <random>
#include <set>

#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

// Each banner is expected between two CR LF pairs, the first of them an empty line, so a test can
// put it directly in front of the rest of the output and compare the whole text at once.
std::string Head(const std::string& banner) {
  return "\r\n" + banner + "\r\n";
}
const std::string kNew = Head("ImgNew - Make a blank Retrox .D64 image");
const std::string kDir = Head("ImgDir - List the directory of a Retrox .D64 image");
const std::string kGet = Head("ImgGet - Copy files from a Retrox .D64 image");
const std::string kCheck = Head("ImgCheck - Check a Retrox .D64 image");
const std::string kTooShort = "ERROR: The image is too short to hold a directory\r\n";

// File contents that can be made again from the size and seed alone, so a test can write a file,
// have it copied and then compare against a second call instead of keeping the bytes.
Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  // The i / 200 term breaks the 256-byte period that i * 5 has in a byte. With seed 1, byte 0 is
  // 17 and byte 256 is 17 + 1280 + 1, which is 18 modulo 256; without the term both would be 17,
  // and swapped or repeated stretches could go unseen.
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 17 + i * 5 + i / 200);
  return b;
}

// googletest builds a new fixture object for each TEST_F, so each test starts with its own scratch
// folder and can use names such as disk.d64 without meeting another test's files.
class Companion : public ::testing::Test {
 protected:
  // Runs a program with dir as its current folder unless cwd names another. Relative words in args
  // count from that folder, which is why the tests that run in out/ pass "../disk.d64".
  ToolRun Run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "") {
    const std::string where = cwd.empty() ? std::string(dir.path()) : cwd;
    // IMGPUT and diskmend keep the DOS console.
    if (program == "IMGPUT" || program == "diskmend") return RunTool(ToolBinary(program), args, where);
    return RunCompanion(program, args, where);
  }
  ScratchDir dir;
};

TEST_F(Companion, WrongWordsOrOptionsAreRefusedWithTheUsageLineOnStandardError) {
  // Each inner list is one command line to refuse: no words at all, an unknown option, or options
  // with no image after them ("--" alone ends the options but names nothing). For diskzip, which
  // takes an image and an output name, one word is too few and three are too many.
  const std::pair<std::string, std::vector<std::vector<std::string>>> cases[] = {
      {"IMGNEW", {{}, {"-x", "a.d64"}, {"-q"}}},
      {"IMGDIR", {{}, {"--"}, {"--upper", "a.d64"}}},
      {"IMGGET", {{}, {"-z"}}},
      {"IMGCHECK", {{}, {"-q", "--"}}},
      {"diskzip", {{}, {"a.d64"}, {"a.d64", "B", "c"}, {"-q", "a.d64"}}},
  };
  for (const auto& [program, arg_sets] : cases) {
    for (const auto& args : arg_sets) {
      SCOPED_TRACE(program + " " + std::to_string(args.size()));
      ToolRun run = Run(program, args);
      // Position 0 means that nothing, not even a banner, comes before the usage line on standard
      // error.
      EXPECT_EQ(run.errors.find("Usage: " + program + " [-q] "), 0u) << run.errors;
      EXPECT_EQ(run.output.find("Usage"), std::string::npos);
      EXPECT_EQ(run.status, 1);
    }
  }
  // The refusal must come before any work: IMGNEW was given "-x a.d64", and an a.d64 in the folder
  // here would mean it made the image despite the bad option.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(Companion, HelpAndVersionOnStandardOutput) {
  for (std::string program : {"IMGNEW", "IMGDIR", "IMGGET", "IMGCHECK", "diskzip"}) {
    for (std::string word : {"--help", "-h"}) {
      // Help that was asked for is the reverse of the refusal tested above: the same usage line,
      // but on standard output, with standard error empty and status 0.
      ToolRun run = Run(program, {word});
      EXPECT_EQ(run.output.find("Usage: " + program + " [-q] "), 0u) << run.output;
      EXPECT_NE(run.output.find("\r\n  -q  "), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("\r\n  -h, --help  "), std::string::npos) << run.output;
      EXPECT_TRUE(run.errors.empty());
      EXPECT_EQ(run.status, 0);
    }
    ToolRun run = Run(program, {"--version"});
    EXPECT_EQ(run.output, program + " 1.0.0\r\n");
    EXPECT_EQ(run.status, 0);
  }
  // A file named like an option is reached behind "--".
  EXPECT_EQ(Run("IMGNEW", {"--", "--help"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "--help"));
  // The listing shows what IMGNEW does when no disk name is given: the title comes from the file
  // name in capitals, padded to 16 characters, and the id is 00.
  EXPECT_EQ(Run("IMGDIR", {"-q", "--", "--help"}).output,
            "0 \"--HELP          \" 00 2A\r\n664 BLOCKS FREE.\r\n");
}

TEST_F(Companion, QuietLeavesOutTheBannerAndTheProgressMarksOnly) {
  Bytes image = BlankImage();
  // The arguments after the image are the sector on track 18, the slot in it, the type byte, the
  // first block's track and sector, the name, and the block count shown in listings.
  PutEntry(image, 1, 0, 0x82, 35, 16, "A", 2);
  PutChain(image, {{35, 16}, {35, 15}}, Data(300, 1));
  WriteFile(dir / "disk.d64", image);
  // Only the "o" marks are gone, the blanks around them stay: one after the dots and two before
  // "Copied" leave three in a row.
  EXPECT_EQ(Run("IMGGET", {"-q", "disk.d64"}).output, "   A.prg - 2 blocks...   Copied\r\n");
  EXPECT_EQ(Run("IMGNEW", {"-q", "new.d64"}).output, "Disk Image File: new.d64\r\n     664 blocks free.\r\n");
  EXPECT_EQ(Run("IMGCHECK", {"-q", "disk.d64"}).output, "0 problems, 0 notes.\r\n");
  ToolRun zip = Run("diskzip", {"-q", "disk.d64", "Z"});
  // diskzip has no result line of its own to keep, so with -q a good run prints nothing and the
  // status alone tells that it worked.
  EXPECT_EQ(zip.output, "");
  EXPECT_EQ(zip.status, 0);
}

TEST_F(Companion, SeveralImagesEachUnderItsNameAndTheHighestStatus) {
  WriteFile(dir / "good.d64", BlankImage());
  Bytes bad = BlankImage();
  // The map holds four bytes for each track, at 4 * track from kBamOffset: a count of free blocks,
  // then three bytes with a bit for each sector. Track 35 has 17 sectors, all free here, so a
  // count of 3 contradicts the 17 bits.
  bad[kBamOffset + 4 * 35] = 3;  // a count that disagrees with its map
  WriteFile(dir / "bad.d64", bad);
  // The bad image stands between two runs of the good one, so a status taken from the last image
  // would come out as 0 and fail the check below. The good one is reported twice: a repeated name
  // is not dropped.
  ToolRun run = Run("IMGCHECK", {"-q", "good.d64", "bad.d64", "good.d64"});
  EXPECT_EQ(run.output,
            "good.d64:\r\n0 problems, 0 notes.\r\n"
            "bad.d64:\r\nTrack 35 counts 3 free blocks, its map 17.\r\n1 problem, 0 notes.\r\n"
            "good.d64:\r\n0 problems, 0 notes.\r\n");
  EXPECT_EQ(run.status, 1);
  // A missing image is reported and passed by; its runtime error number is the status.
  run = Run("IMGDIR", {"-q", "nosuch.d64", "good.d64"});
  // The name line of the missing image is already out when opening it fails, so it stands on
  // standard output with nothing below it, while the error goes to standard error.
  EXPECT_EQ(run.output, "nosuch.d64:\r\ngood.d64:\r\n0 \"BLANK           \" 01 2A\r\n664 BLOCKS FREE.\r\n");
  EXPECT_EQ(run.errors, "Runtime error 002 at 0013:0011: nosuch.d64: no such file.\r\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Run("IMGCHECK", {"good.d64"}).output,
            kCheck + "0 problems, 0 notes.\r\n");  // one image: no name line
}

TEST_F(Companion, ImgnewWritesAFormattedDisk) {
  struct Case {
    std::vector<std::string> args;
    std::string file, name, id;
  };
  // Words after the file name are joined with blanks and split at the first comma into name and
  // id. The name is cut to 16 characters ("A VERY LONG DISK") and the id made two: "y,z" is cut to
  // "Y,", "7" is filled up to "70". With no words the name comes from the file name less its last
  // extension only, so disk.v1.d64 gives DISK.V1.
  const Case cases[] = {
      {{"games.d64", "My", "games,01"}, "games.d64", "MY GAMES", "01"},
      {{"sub/disk.v1.d64"}, "sub/disk.v1.d64", "DISK.V1", "00"},
      {{"noext"}, "noext", "NOEXT", "00"},
      {{"a.d64", "x,y,z"}, "a.d64", "X", "Y,"},
      {{"b.d64", "name,7"}, "b.d64", "NAME", "70"},
      {{"c.d64", "a", "very", "long", "disk", "name,abc"}, "c.d64", "A VERY LONG DISK", "AB"},
  };
  std::filesystem::create_directory(dir / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ToolRun run = Run("IMGNEW", c.args);
    // IMGNEW reports the file name without its folder, so sub/disk.v1.d64 is expected as
    // disk.v1.d64.
    std::string shown = std::filesystem::path(c.file).filename();
    EXPECT_EQ(run.output, kNew + "Disk Image File: " + shown + "\r\n     664 blocks free.\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir / c.file), BlankImage(c.name, c.id));
  }
}

// The kind the name's extension says, or the one --kind names; each laid out as the
// drive formats it, every byte no layout fixes 0.
TEST_F(Companion, ImgnewMakesEveryKind) {
  const Bytes forty = KindImage(DiskKind::kD64Forty, "DISK", "ID").bytes;  // the map of tracks 36-40 at $C0
  struct Case {
    std::vector<std::string> args;
    std::string file;
    Bytes image;
    std::string free;
  };
  // The free counts follow from the layouts. A 35-track disk has 683 blocks less the 19 of track
  // 18, which is 664; five more tracks of 17 make 749; two sides make 1328; a D81 has 80 tracks of
  // 40 less the directory track, 3160. An .img name says no kind, so it gives a D64 unless --kind
  // decides.
  const Case cases[] = {
      {{"disk.d64", "DISK,ID"}, "disk.d64", BlankImage("DISK", "ID"), "664"},
      {{"disk.img", "DISK,ID"}, "disk.img", BlankImage("DISK", "ID"), "664"},
      {{"--kind", "d64-40", "forty.d64", "DISK,ID"}, "forty.d64", forty, "749"},
      {{"disk.d71", "DISK,ID"}, "disk.d71", KindImage(DiskKind::kD71, "DISK", "ID").bytes, "1328"},
      {{"DISK.D81", "DISK,ID"}, "DISK.D81", KindImage(DiskKind::kD81, "DISK", "ID").bytes, "3160"},
      {{"disk.d80", "DISK,ID"}, "disk.d80", KindImage(DiskKind::kD80, "DISK", "ID").bytes, "2052"},
      {{"--kind", "d82", "both.img", "DISK,ID"},
       "both.img",
       KindImage(DiskKind::kD82, "DISK", "ID").bytes,
       "4133"},
      {{"--kind", "D71", "two.img", "DISK,ID"},
       "two.img",
       KindImage(DiskKind::kD71, "DISK", "ID").bytes,
       "1328"},
      {{"--kind", "d64", "back.disk", "DISK,ID"}, "back.disk", BlankImage("DISK", "ID"), "664"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ToolRun run = Run("IMGNEW", c.args);
    // The five blanks are fixed text and not padding to a width, so a four-digit count such as
    // 1328 reaches one column further right than 664.
    EXPECT_EQ(run.output, kNew + "Disk Image File: " + c.file + "\r\n     " + c.free + " blocks free.\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir / c.file), c.image);
    // The readers take it as that kind: a clean check, the same free blocks listed.
    ToolRun check = Run("IMGCHECK", {"-q", c.file});
    EXPECT_EQ(check.output, "0 problems, 0 notes.\r\n") << check.output;
    // Only the end of the listing is compared, so this loop does not depend on what the title line
    // shows for each kind.
    EXPECT_TRUE(
        Run("IMGDIR", {"-q", c.file}).output.ends_with(c.free + " BLOCKS FREE." + std::string("\r\n")));
  }
  // The name new.d64 would do by itself; the unknown word after --kind must stop the run all the
  // same, and must not fall back on the extension.
  ToolRun run = Run("IMGNEW", {"--kind", "d83", "new.d64"});
  EXPECT_EQ(run.errors, "ERROR: d83 is no kind: d64, d64-40, d64-42, d71, d80, d81 or d82\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.d64"));
}

TEST_F(Companion, ImgnewNeverReplacesAnything) {
  WriteFile(dir / "old.d64", {1, 2, 3});
  std::filesystem::create_directory(dir / "folder.d64");
  // The link points at a file that does not exist. A check that follows links would find nothing
  // there, and creating the file would then write target.d64 through the link, so the link itself
  // has to count as an existing name.
  std::filesystem::create_symlink("target.d64", dir / "link.d64");
  for (std::string name : {"old.d64", "folder.d64", "link.d64"}) {
    ToolRun run = Run("IMGNEW", {name});
    EXPECT_EQ(run.output, kNew);
    EXPECT_EQ(run.errors, "ERROR: " + name + " already exists\r\n");
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_EQ(ReadFile(dir / "old.d64"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir / "target.d64"));  // the link was not followed
  // A folder that is missing on the way to the new file is runtime error 3, path not found, and
  // not the status 1 of a refusal.
  EXPECT_EQ(Run("IMGNEW", {"nodir/x.d64"}).status, 3);
}

// A name whose extension would not be the kind made: one that ends in a dot or a blank
// (Windows drops them, leaving .d81 on a D64), one that names a kind IMGNEW does not
// make, or one that names another kind than --kind asks for. Refused before anything is
// written; the names that fit go through.
TEST_F(Companion, ImgnewRefusesANameThatWouldNotKeepItsKind) {
  // The texts also fix smaller points: the extension is compared without regard to case (x.T64,
  // x.D71), the name is shown as it was typed, and a trailing blank stays in it, hence the two
  // blanks after "u.d71".
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"t.d81."}, "ERROR: t.d81. ends in a dot or a blank, which Windows drops from a name"},
      {{"u.d71 "}, "ERROR: u.d71  ends in a dot or a blank, which Windows drops from a name"},
      {{"x.g64"}, "ERROR: x.g64: the extension names a G64 image, which IMGNEW does not make"},
      {{"x.T64"}, "ERROR: x.T64: the extension names a T64 tape archive, which IMGNEW does not make"},
      {{"x.p00"}, "ERROR: x.p00: the extension names a P00-family container, which IMGNEW does not make"},
      {{"x.cvt"}, "ERROR: x.cvt: the extension names a CVT container, which IMGNEW does not make"},
      {{"--kind", "d81", "x.d64"},
       "ERROR: x.d64: the extension names a D64 image, not the D81 that --kind asks for"},
      {{"--kind", "d64", "x.D71"},
       "ERROR: x.D71: the extension names a D71 image, not the D64 that --kind asks for"},
  };
  for (const auto& [args, line] : refused) {
    SCOPED_TRACE(args.back());
    ToolRun run = Run("IMGNEW", args);
    EXPECT_EQ(run.errors, line + "\r\n");
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Sizes are blocks times 256: 768 blocks make 196608 bytes, 3200 make 819200, 1366 make 349696
  // and 683 make 174848. The pairs show that --kind may go with an extension that agrees with it,
  // or with .img, which names no kind.
  const std::pair<std::vector<std::string>, size_t> made[] = {
      {{"-q", "--kind", "d64-40", "forty.d64"}, 196608},
      {{"-q", "--kind", "d81", "disk.img"}, 819200},
      {{"-q", "--kind", "d71", "two.D71"}, 349696},
      {{"-q", "plain"}, 174848},  // no extension: a 35-track D64
  };
  for (const auto& [args, size] : made) {
    // An ASSERT and not an EXPECT, because file_size throws when the file was not made, which
    // would hide the status that explains it.
    ASSERT_EQ(Run("IMGNEW", args).status, 0) << args.back();
    EXPECT_EQ(std::filesystem::file_size(dir / args.back()), size);
  }
}

// A disk with what real disks carry: files, directory art, a file never closed, a
// locked one, a REL file with a side sector, odd types and bytes in names.
Bytes RichImage() {
  Bytes image = BlankImage("MY GAMES", "01");
  // In the type byte 0x80 means closed and 0x40 locked, and the low bits give the type: 0 DEL, 1
  // SEQ, 2 PRG, 3 USR, 4 REL. So 0x82 is an ordinary PRG, 0x02 one never closed and 0xC2 a locked
  // one.
  PutEntry(image, 1, 0, 0x82, 35, 16, "GAME.PRG", 2);
  // 600 bytes need three blocks at 254 bytes each (254 + 254 + 92), while the entry counts 2. The
  // listing has to repeat the entry's figure, and the copy has to follow the chain.
  PutChain(image, {{35, 16}, {35, 15}, {35, 14}}, Data(600, 1));
  PutEntry(image, 1, 1, 0x80, 0, 0, "----------------", 0);  // art
  PutEntry(image, 1, 2, 0x81, 34, 16, "NOTES", 1);           // SEQ
  PutChain(image, {{34, 16}}, Data(100, 2));
  PutEntry(image, 1, 3, 0x02, 34, 15, "SPLAT", 1);  // never closed
  PutChain(image, {{34, 15}}, Data(10, 3));
  PutEntry(image, 1, 4, 0xC2, 34, 14, "LOCKED", 1);
  PutChain(image, {{34, 14}}, Data(20, 4));
  PutEntry(image, 1, 5, 0x84, 34, 13, "REL", 1);
  PutChain(image, {{34, 13}}, Data(30, 5));
  PutChain(image, {{34, 12}}, Data(16, 6));  // the side sector
  // Bytes 21 and 22 of a 32-byte entry hold the track and sector of a REL file's side sector; 32 *
  // 5 reaches slot 5. Without this link the block 34/12 would belong to no file.
  image[SectorOffset(18, 1) + 32 * 5 + 21] = 34;
  image[SectorOffset(18, 1) + 32 * 5 + 22] = 12;
  PutEntry(image, 1, 6, 0x87, 34, 11, std::string("A/B\x01") + "\xC1", 1);
  PutChain(image, {{34, 11}}, Data(40, 7));
  // Used as it stands on the host, this name would mean the parent folder.
  PutEntry(image, 1, 7, 0x83, 34, 10, "..", 1);  // USR
  PutChain(image, {{34, 10}}, Data(50, 8));
  return image;
}

TEST_F(Companion, ImgdirListsAsTheDrivesListing) {
  WriteFile(dir / "disk.d64", RichImage());
  ::chmod((dir / "disk.d64").c_str(), 0444);  // a read-only image is fine
  ToolRun run = Run("IMGDIR", {"disk.d64"});
  // The Windows programs show the C64's glyphs wherever output goes; Linux in the C
  // locale the plain form.
  const std::string odd = UnderWine() ? "A/BA\u2660" : "A/B??";
  // The star before the type marks the file never closed, the "<" after it the locked one. The
  // chains in RichImage take 10 blocks, three for GAME.PRG, two for REL with its side sector and
  // five single ones, so 654 of the 664 are left.
  EXPECT_EQ(run.output, kDir +
                            "0 \"MY GAMES        \" 01 2A\r\n"
                            "2    \"GAME.PRG\"         PRG\r\n"
                            "0    \"----------------\" DEL\r\n"
                            "1    \"NOTES\"            SEQ\r\n"
                            "1    \"SPLAT\"           *PRG\r\n"
                            "1    \"LOCKED\"           PRG<\r\n"
                            "1    \"REL\"              REL\r\n"
                            "1    \"" +
                            odd +
                            "\"            ???\r\n"
                            "1    \"..\"               USR\r\n"
                            "654 BLOCKS FREE.\r\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(Companion, ImgdirCountsWithTheirWidths) {
  Bytes image = BlankImage();
  for (int slot = 0; slot < 5; ++slot) {
    // No chains are written for these entries, so the listing can only take its figures from the
    // directory, and the free count stays 664. Counts up to four digits keep the names in one
    // column; 65535, the largest a two-byte count can hold, pushes its line one place to the
    // right.
    PutEntry(image, 1, slot, 0x82, 1, slot, "F", std::vector<int>{9, 10, 999, 1000, 65535}[slot]);
  }
  WriteFile(dir / "disk.d64", image);
  EXPECT_EQ(Run("IMGDIR", {"disk.d64"}).output, kDir + "0 \"BLANK           \" 01 2A\r\n" +
                                                    "9    \"F\"                PRG\r\n"
                                                    "10   \"F\"                PRG\r\n"
                                                    "999  \"F\"                PRG\r\n"
                                                    "1000 \"F\"                PRG\r\n"
                                                    "65535 \"F\"                PRG\r\n"
                                                    "664 BLOCKS FREE.\r\n");
}

TEST_F(Companion, BrokenDirectoryChainsEndTheListingWithTheirFault) {
  struct Case {
    uint8_t track, sector;
    std::string fault;
  };
  // Three ways to go wrong: a block that links to itself, a block that exists but lies on another
  // track, and a sector past the end of its track, since track 18 has sectors 0 to 18.
  const Case cases[] = {
      {18, 1, "loops back to block 18/1"},
      {17, 3, "leaves track 18 for block 17/3"},
      {18, 19, "links to block 18/19, which does not exist"},
  };
  for (const Case& c : cases) {
    Bytes image = BlankImage();
    PutEntry(image, 1, 0, 0x82, 35, 16, "A", 1);
    PutChain(image, {{35, 16}}, Data(10, 1));
    // The first two bytes of a block are the track and sector of the next one, so this changes
    // where 18/1 leads and leaves its entries alone.
    image[SectorOffset(18, 1)] = c.track;
    image[SectorOffset(18, 1) + 1] = c.sector;
    WriteFile(dir / "disk.d64", image);
    ToolRun run = Run("IMGDIR", {"disk.d64"});
    // Entries read before the fault are still listed, but the line of free blocks is left out, so
    // a listing cut short does not end like a complete one.
    EXPECT_EQ(run.output, kDir + "0 \"BLANK           \" 01 2A\r\n1    \"A\"                PRG\r\n");
    EXPECT_EQ(run.errors, "ERROR: The directory chain " + c.fault + "\r\n");
    EXPECT_EQ(run.status, 1);
  }
  // Past the end of a short image.
  Bytes image = BlankImage();
  image[SectorOffset(18, 1)] = 18;
  image[SectorOffset(18, 1) + 1] = 4;
  // The cut leaves 18/0 to 18/2. Block 18/4 is a proper address on this disk, so the message must
  // say that the image ends before it and not that it does not exist.
  image.resize(SectorOffset(18, 3));
  WriteFile(dir / "short.d64", image);
  ToolRun run = Run("IMGDIR", {"short.d64"});
  EXPECT_EQ(run.errors, "ERROR: The directory chain links to block 18/4, past the end of the image\r\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(Companion, ImagesThatCannotBeReadGiveALineOrARuntimeError) {
  // One byte less than the end of 18/1, the first directory block: the longest image that must
  // still be refused as too short.
  WriteFile(dir / "short.d64", Bytes(SectorOffset(18, 1) + 255, 0));
  std::filesystem::create_directory(dir / "folder.d64");
  for (std::string program : {"IMGDIR", "IMGGET", "IMGCHECK"}) {
    SCOPED_TRACE(program);
    ToolRun run = Run(program, {"short.d64"});
    EXPECT_EQ(run.errors, kTooShort);
    EXPECT_EQ(run.status, 1);
    run = Run(program, {"missing.d64"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "Runtime error 002 at 0013:0011: missing.d64: no such file.\r\n");
    EXPECT_EQ(run.output.find("Runtime"), std::string::npos);
    // The number tells the cases apart: 2 for a missing file in a folder that exists, 3 for a
    // missing folder, and below 5, access denied, for a folder given in place of an image.
    EXPECT_EQ(Run(program, {"nodir/missing.d64"}).status, 3);
    EXPECT_EQ(Run(program, {"folder.d64"}).status, 5);
  }
}

TEST_F(Companion, ImggetGivesBackWhatImgputCopied) {
  ASSERT_EQ(Run("IMGNEW", {"disk.d64"}).status, 0);
  std::filesystem::create_directory(dir / "in");
  std::filesystem::create_directory(dir / "out");
  const std::pair<std::string, size_t> files[] = {
      {"EMPTY.PRG", 0}, {"ONE.PRG", 254}, {"GAME.PRG", 600}, {"BIG.SEQ", 20000}, {"noext", 300}};
  // The size, cut to a byte, is the seed, so the five files differ in content as well as length,
  // and a file written under another's name would show up.
  for (const auto& [name, size] : files)
    WriteFile(dir / ("in/" + name), Data(size, static_cast<uint8_t>(size)));
  ASSERT_EQ(Run("IMGPUT", {"disk.d64", "in/*"}).status, 0);
  ToolRun run = Run("IMGGET", {"../disk.d64"}, dir / "out");
  // The block figure comes from the directory entry and the marks from the walk along the chain,
  // so they need not agree: the 600 bytes of GAME.PRG are shown as 2 blocks but fill three, hence
  // three marks.
  EXPECT_EQ(run.output, kGet + "   BIG.SEQ - 79 blocks... " + std::string(79, 'o') +
                            "  Copied\r\n"
                            "   EMPTY.PRG - 0 blocks... o  Copied\r\n"
                            "   GAME.PRG - 2 blocks... ooo  Copied\r\n"
                            "   NOEXT.prg - 1 block... oo  Copied\r\n"
                            "   ONE.PRG - 1 block... oo  Copied\r\n");
  EXPECT_EQ(run.status, 0);
  for (const auto& [name, size] : files) {
    // A name without an extension gets one from the file's type, in small letters. Names that
    // already end in .PRG or .SEQ are left as they are.
    std::string upper = name == "noext" ? "NOEXT.prg" : name;
    EXPECT_EQ(ReadFile(dir / ("out/" + upper)), Data(size, static_cast<uint8_t>(size))) << name;
  }
  // Patterns pick by the shown name, case ignored; a file two patterns name comes once.
  std::filesystem::remove_all(dir / "out");
  std::filesystem::create_directory(dir / "out");
  // Both "g*" and "*.prg" pick GAME.PRG. NOEXT is not picked by "*.prg", although it would be
  // written as NOEXT.prg: patterns are compared with the name on the disk, before the type is
  // added.
  run = Run("IMGGET", {"../disk.d64", "g*", "*.prg", "nothing"}, dir / "out");
  EXPECT_EQ(run.output, kGet +
                            "   EMPTY.PRG - 0 blocks... o  Copied\r\n"
                            "   GAME.PRG - 2 blocks... ooo  Copied\r\n"
                            "   ONE.PRG - 1 block... oo  Copied\r\n");
  // A pattern that finds nothing makes the status 1 but does not stop the files that the other
  // patterns picked.
  EXPECT_EQ(run.errors, "ERROR: No file matches nothing\r\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(Companion, ImggetNamesStayInTheCurrentFolderAndNothingIsOverwritten) {
  std::filesystem::create_directory(dir / "out");
  WriteFile(dir / "disk.d64", RichImage());
  WriteFile(dir / "out/LOCKED.prg", {9});
  // Read from out/, the link leads to victim in the scratch folder, which does not exist. Writing
  // through it would create a file outside the current folder, so the link has to count as a taken
  // name.
  std::filesystem::create_symlink("../victim", dir / "out/NOTES.seq");
  ToolRun run = Run("IMGGET", {"../disk.d64"}, dir / "out");
  // A name's '?' is made '_' on both hosts; the type's stays on Linux. The Windows
  // programs name files with the C64's glyphs wherever output goes.
  const std::string odd = UnderWine() ? "A_BA\u2660.___" : "A_B__.???";
  // The slash in a name becomes "_", and ".." becomes "_" before .usr is added. The art entry gets
  // no line at all. Files after a refused one are still copied, and the refusals make the status
  // 1.
  EXPECT_EQ(run.output, kGet +
                            "   GAME.PRG - 2 blocks... ooo  Copied\r\n"
                            "   NOTES.seq - 1 block...  Not copied: a file of that name exists\r\n"
                            "   SPLAT - skipped: the file was never closed\r\n"
                            "   LOCKED.prg - 1 block...  Not copied: a file of that name exists\r\n"
                            "   REL.rel - 1 block... o  Copied\r\n"
                            "   " +
                            odd +
                            " - 1 block... o  Copied\r\n"
                            "   _.usr - 1 block... o  Copied\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(dir / "out/LOCKED.prg"), Bytes{9});
  EXPECT_FALSE(std::filesystem::exists(dir / "victim"));
  EXPECT_EQ(ReadFile(dir / ("out/" + odd)), Data(40, 7));
  EXPECT_EQ(ReadFile(dir / "out/_.usr"), Data(50, 8));
  std::set<std::string> names;
  // The folder above out/ is listed in full, so a file that escaped under any name would be
  // noticed, not just the victim looked for above.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"disk.d64", "out"}));
}

TEST_F(Companion, ImggetSalvagesABrokenChainAndSkipsVlirFiles) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "LOOP", 3);
  // Two blocks hold 508 of the 600 bytes, and the link of the second is then turned back to the
  // first. The copy must stop at the first block it meets again and keep those 508.
  PutChain(image, {{35, 16}, {35, 15}}, Data(600, 1));
  image[SectorOffset(35, 15)] = 35;  // 35/15 links back to 35/16
  image[SectorOffset(35, 15) + 1] = 16;
  PutEntry(image, 1, 1, 0x82, 35, 14, "OFFDISK", 2);
  PutChain(image, {{35, 14}}, Data(254, 2));
  // A 35-track image has no track 36. The block that carries the bad link is itself good, so its
  // 254 bytes are kept.
  image[SectorOffset(35, 14)] = 36;
  image[SectorOffset(35, 14) + 1] = 0;
  PutEntry(image, 1, 2, 0x83, 35, 13, "VLIR", 1);
  // The entry of slot 2 starts at 64. Bytes 21 and 22 point at the GEOS info block, byte 23 set to
  // 1 says VLIR, and byte 24 is the GEOS file type. Nothing is written to 35/12 or 35/13, so
  // neither block is valid and the file has to be skipped without an output file.
  image[SectorOffset(18, 1) + 64 + 21] = 35;  // its info block
  image[SectorOffset(18, 1) + 64 + 22] = 12;
  image[SectorOffset(18, 1) + 64 + 23] = 1;
  image[SectorOffset(18, 1) + 64 + 24] = 6;
  WriteFile(dir / "disk.d64", image);
  ToolRun run = Run("IMGGET", {"disk.d64"});
  EXPECT_EQ(run.output,
            kGet +
                "   LOOP.prg - 3 blocks... oo  Broken chain: it loops back to block 35/16; the 508 "
                "bytes before are kept\r\n"
                "   OFFDISK.prg - 2 blocks... o  Broken chain: it links to block 36/0, which does not "
                "exist; the 254 bytes before are kept\r\n"
                "   VLIR - skipped: a GEOS VLIR file with no valid info block or record block\r\n");
  EXPECT_EQ(run.status, 1);
  Bytes loop = Data(600, 1);
  loop.resize(508);
  EXPECT_EQ(ReadFile(dir / "LOOP.prg"), loop);
  EXPECT_EQ(ReadFile(dir / "OFFDISK.prg"), Data(254, 2));
}

TEST_F(Companion, ImgcheckFindsNothingOnASoundDisk) {
  ASSERT_EQ(Run("IMGNEW", {"disk.d64"}).status, 0);
  EXPECT_EQ(Run("IMGCHECK", {"disk.d64"}).output, kCheck + "0 problems, 0 notes.\r\n");
  // Sizes run from 0 to 13300 bytes in steps of 700, so the disk that must check clean holds an
  // empty file as well as long chains.
  for (int i = 0; i < 20; ++i) WriteFile(dir / ("F" + std::to_string(i) + ".PRG"), Data(i * 700, 1));
  ASSERT_EQ(Run("IMGPUT", {"disk.d64", "F*.PRG"}).status, 0);
  ToolRun run = Run("IMGCHECK", {"disk.d64"});
  EXPECT_EQ(run.output, kCheck + "0 problems, 0 notes.\r\n");
  EXPECT_EQ(run.status, 0);
  // A consistent GEOS disk: a sequential file with its info block, and a VLIR file
  // whose index block lists two record chains.
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x83, 35, 16, "GEOS SEQ", 1);
  PutChain(image, {{35, 16}}, Data(100, 1));
  PutChain(image, {{35, 15}}, Data(253, 2));  // info block
  uint8_t* e = image.data() + SectorOffset(18, 1);
  // Byte 23 stays 0, which marks a sequential GEOS file: its data is one plain chain, and the info
  // block at 35/15 is a block of its own that only this entry points to.
  e[21] = 35, e[22] = 15, e[24] = 6;
  // The count of 4 covers the index block 35/14 and the record blocks 35/12, 35/10 and 35/11.
  PutEntry(image, 1, 1, 0x83, 35, 14, "GEOS VLIR", 4);
  Bytes index(254, 0);
  // Each pair of index bytes is one record: 35/12, then 0 and 0xFF for an empty record, then
  // 35/11. The zeros after them end the list. IMGCHECK has to follow these pairs, or the record
  // blocks would look like blocks that no file holds.
  index[0] = 35, index[1] = 12, index[2] = 0, index[3] = 0xFF, index[4] = 35, index[5] = 11;
  PutChain(image, {{35, 14}}, index);
  PutChain(image, {{35, 13}}, Data(253, 3));  // info block
  PutChain(image, {{35, 12}, {35, 10}}, Data(300, 4));
  PutChain(image, {{35, 11}}, Data(20, 5));
  e[32 + 21] = 35, e[32 + 22] = 13, e[32 + 23] = 1, e[32 + 24] = 7;
  WriteFile(dir / "geos.d64", image);
  run = Run("IMGCHECK", {"geos.d64"});
  EXPECT_EQ(run.output, kCheck + "0 problems, 0 notes.\r\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(Companion, ImgcheckNamesEveryKindOfProblem) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "A", 2);
  PutChain(image, {{35, 16}, {35, 15}}, Data(300, 1));
  PutEntry(image, 1, 1, 0x82, 34, 16, "B", 2);  // its second block is A's
  PutChain(image, {{34, 16}, {35, 15}}, Data(300, 2));
  PutEntry(image, 1, 2, 0x82, 33, 16, "LOOP", 1);
  PutChain(image, {{33, 16}}, Data(254, 3));
  // The only block of LOOP links to itself, the shortest loop there can be.
  image[SectorOffset(33, 16)] = 33, image[SectorOffset(33, 16) + 1] = 16;
  // Track 1 has sectors 0 to 20, so the entry's very first link is already outside the disk and
  // there is no chain to follow.
  PutEntry(image, 1, 3, 0x82, 1, 21, "NOWHERE", 1);
  PutEntry(image, 1, 4, 0x02, 32, 16, "SPLAT", 1);
  PutChain(image, {{32, 16}}, Data(10, 4));
  PutEntry(image, 1, 5, 0x82, 31, 16, "FREE", 1);
  PutChain(image, {{31, 16}}, Data(10, 5));
  // Sector 16 is bit 0 of the third map byte, hence the + 3 past the track's count. The count is
  // raised below to match, so the block marked free while in use is the only thing wrong with
  // track 31.
  image[kBamOffset + 4 * 31 + 3] |= 0x01;  // 31/16 marked free again, count unchanged
  image[kBamOffset + 4 * 31] += 1;
  image[kBamOffset + 4 * 30] = 3;  // track 30's count disagrees with its map
  MarkUsed(image, 20, 0);          // held by nothing
  MarkUsed(image, 20, 1);
  WriteFile(dir / "disk.d64", image);
  ToolRun run = Run("IMGCHECK", {"disk.d64"});
  // The messages number entries from 1, so slot 0 is entry 1. Faults of files come first in
  // directory order, then those of the map by track, 30 before 31, and the notes last.
  EXPECT_EQ(run.output,
            kCheck +
                "Block 35/15 is in both \"A\" (entry 1) and \"B\" (entry 2).\r\n"
                "The chain of \"LOOP\" (entry 3) loops back to block 33/16.\r\n"
                "The chain of \"NOWHERE\" (entry 4) links to block 1/21, which does not exist.\r\n"
                "\"SPLAT\" (entry 5) was never closed.\r\n"
                "Track 30 counts 3 free blocks, its map 18.\r\n"
                "Block 31/16 of \"FREE\" (entry 6) is marked free in the map.\r\n"
                "Note: 2 blocks are marked in use that no file holds: a loader's data, or lost blocks. "
                "Freeing them would destroy a loader.\r\n"
                "6 problems, 1 note.\r\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(Companion, ImgcheckNotesHowDemosAndGamesAreBuilt) {
  // A demo disk: its boot file on track 18, art entries that show the boot file again,
  // a loader's blocks that no file holds, and a count far from its chain. Only notes.
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 18, 5, "BOOT", 2);
  PutChain(image, {{18, 5}, {18, 6}}, Data(400, 1));
  // These entries start at the same block as BOOT. Shared from the first block on, a chain counts
  // as directory art and gives one note for all three; a chain that only joins another further
  // along, as in the test above, is a problem.
  for (int slot = 1; slot <= 3; ++slot) PutEntry(image, 1, slot, 0x82, 18, 5, "ART", 0);
  PutEntry(image, 1, 4, 0x82, 35, 16, "PART", 9);
  PutChain(image, {{35, 16}}, Data(100, 2));
  MarkUsed(image, 1, 0);
  WriteFile(dir / "demo.d64", image);
  ToolRun run = Run("IMGCHECK", {"-q", "demo.d64"});
  EXPECT_EQ(
      run.output,
      "Note: \"BOOT\" (entry 1) is stored on track 18.\r\n"
      "Note: \"PART\" (entry 5) counts 9 blocks, its chains 1.\r\n"
      "Note: 3 entries share the file of \"BOOT\" (entry 1): directory art.\r\n"
      "Note: 1 block is marked in use that no file holds: a loader's data, or lost blocks. Freeing them "
      "would destroy a loader.\r\n"
      "0 problems, 4 notes.\r\n");
  // Notes alone leave the status at 0; it takes a problem to make it 1.
  EXPECT_EQ(run.status, 0);
}

TEST_F(Companion, BadImagesGetALineAndAStatusNeverACrash) {
  // The fixed seed gives the same twelve images on each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int n = 0; n < 12; ++n) {
    // A third of the images have the full size; the others reach from the end of 18/1 to 89,999
    // bytes past it, so some are longer than a real image. None is short enough to be refused
    // outright, so the programs have to work through the random bytes.
    Bytes image(n % 3 == 0 ? kImageSize : SectorOffset(18, 2) + random() % 90000);
    for (uint8_t& b : image) b = static_cast<uint8_t>(random());
    if (n % 2 == 0) {  // a directory chain that stays on track 18
      image[SectorOffset(18, 1)] = 18;
      // Sector 0 to 18 keeps the link on the disk, so the programs can read on into further random
      // blocks instead of stopping at the first link.
      image[SectorOffset(18, 1) + 1] = static_cast<uint8_t>(random() % 19);
    }
    WriteFile(dir / "bad.d64", image);
    for (std::string program : {"IMGDIR", "IMGCHECK", "IMGGET"}) {
      // A new folder for each program, with the image given by its full path, so what is found in
      // it afterwards was written by that program alone.
      ScratchDir out;
      ToolRun run = RunTool(ToolBinary(program), {dir / "bad.d64"}, out.path());
      // Status 0 or 1 is an answer about the image. Any other number means a runtime error or a
      // crash, which bad contents must not cause.
      EXPECT_TRUE(run.status == 0 || run.status == 1) << program << " " << run.status << run.output;
      // The names come from random bytes and may hold slashes or dots. The walk goes into
      // subfolders, so a name that made a folder would fail both checks.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        EXPECT_EQ(entry.path().parent_path(), out.path());
        EXPECT_TRUE(entry.is_regular_file());
      }
    }
  }
}

TEST_F(Companion, AFileThatCouldNotBeFinishedIsRemovedSoTheCommandCanBeRunAgain) {
  // A file-size limit stands for a full disk: the write fails with error 101, and
  // nothing half made stays behind.
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, "BIG", 8);
  std::vector<std::pair<int, int>> chain;
  for (int s = 16; s >= 9; --s) chain.push_back({35, s});
  // Eight full blocks make 2032 bytes, about twice the limit set below, so writing BIG.prg must
  // fail part of the way through.
  PutChain(image, chain, Data(254 * 8, 9));
  WriteFile(dir / "disk.d64", image);
  ToolOptions limited;
  limited.file_size_limit = 1000;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> made;
  } cases[] = {
      {"IMGNEW", {"new.d64"}, {"new.d64"}},
      {"IMGGET", {"disk.d64"}, {"BIG.prg"}},
      {"diskzip", {"disk.d64", "Z"}, {"1!Z", "2!Z", "3!Z", "4!Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // RunTool is called directly because the fixture's Run takes no ToolOptions. The second run
    // below goes through Run and so has no limit.
    ToolRun run = RunTool(ToolBinary(c.program), c.args, dir.path(), limited);
    EXPECT_EQ(run.status, 101) << run.output;
    for (const std::string& name : c.made) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    // A leftover would get in the way here: IMGNEW refuses a name that exists and IMGGET does not
    // copy over one, so status 0 also shows that the failed run cleaned up.
    EXPECT_EQ(Run(c.program, c.args).status, 0);  // the same command, run again
    for (const std::string& name : c.made) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  }
  EXPECT_EQ(ReadFile(dir / "disk.d64"), image);
}

TEST_F(Companion, ImgcheckCallsAShortImageAProblem) {
  Bytes image = BlankImage();
  // This is just long enough to hold 18/1, one byte more than the image refused as too short in
  // the test above, so IMGCHECK has to go on and report the length as a problem.
  image.resize(91904);  // up to track 18 sector 2
  WriteFile(dir / "short.d64", image);
  ToolRun run = Run("IMGCHECK", {"short.d64"});
  // Only this line is looked for, as the check may have more to say about an image cut in half.
  EXPECT_NE(run.output.find("The image is 91,904 bytes: a 35-track image has 174,848.\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.status, 1);
}

TEST_F(Companion, AWordWithABlankIsOneWord) {
  WriteFile(dir / "my disk.d64", BlankImage("MY DISK"));
  ToolRun run = Run("IMGDIR", {"my disk.d64"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("664 BLOCKS FREE."), std::string::npos);
  EXPECT_EQ(Run("IMGNEW", {"new disk.d64"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "new disk.d64"));
  // A name split at the blank would have made a file called "new", so its absence shows that the
  // word arrived whole.
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
}

}  // namespace
