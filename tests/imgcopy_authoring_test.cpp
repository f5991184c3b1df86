// IMGCOPY as a disk's author uses it: names, types and locks from the command line,
// the interleave and start track of each file, separators and aliases, on a D64, a D71
// and a D81, against images built in code with the exact directory and chain bytes;
// the refusals that leave the image as it was; where a file goes past its track and
// what bytes each entry keeps; the escaped listing typed back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/companion_test.h"
#include "tests/container_fixture.h"
#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

class CopyAuthoring : public CompanionTest {
 protected:
  // The sectors where two images differ, for a failure's message.
  static std::string Differences(const KindImage& got, const KindImage& expected) {
    std::ostringstream out;
    KindImage a = got;
    KindImage b = expected;
    for (int track = 1; track <= a.Tracks(); ++track) {
      for (int sector = 0; sector < a.SectorsOf(track); ++sector) {
        if (!std::equal(a.Sector(track, sector), a.Sector(track, sector) + 256, b.Sector(track, sector))) {
          out << track << "/" << sector << " ";
        }
      }
    }
    return out.str();
  }
};

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 37 + i * 11 + i / 254);
  return b;
}

ToolOptions Utf8() {
  ToolOptions options;
  options.locale = "C.UTF-8";
  return options;
}

// One run of every option, on each kind: a locked file named in escapes, a separator,
// a file with an interleave on a track asked for, a SEQ separator of graphics, an
// alias of the first file, a REL file (on a D81 with its super side sector), a file
// on a new track.
TEST_F(CopyAuthoring, EachOptionGivesTheExactEntriesAndChains) {
  const struct {
    DiskKind kind;
    int last;    // the last track in the kind's order, where blocks come from first
    int track;   // the track asked for
    int top;     // the last track's highest sector
    bool super;  // a REL file's entry names a super side sector
  } kinds[] = {
      {DiskKind::kD64, 35, 17, 16, false},
      {DiskKind::kD71, 70, 17, 16, false},
      {DiskKind::kD81, 80, 39, 39, true},
  };
  WriteFile(dir / "a.bin", Data(300, 1));
  WriteFile(dir / "b.bin", Data(600, 2));
  WriteFile(dir / "c.bin", Data(100, 3));
  WriteFile(dir / "d.bin", Data(300, 4));
  for (const auto& k : kinds) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    KindImage blank(k.kind, "AUTHOR", "01");
    WriteFile(dir / "disk.img", blank.bytes);
    std::vector<std::string> args = {"-q",
                                     "disk.img",
                                     "-n",
                                     "boot\\x61",
                                     "-L",
                                     "a.bin",
                                     "--separator",
                                     "----------------",
                                     "--interleave",
                                     "3",
                                     "--track",
                                     std::to_string(k.track),
                                     "-n",
                                     "♠GAME",
                                     "b.bin",
                                     "-t",
                                     "seq",
                                     "--separator",
                                     "\\xC0\\xC0",
                                     "--alias",
                                     "LOADER=boot\\x61"};
    args.insert(args.end(), {"-t", "rel", "-r", "20", "-n", "RECORDS", "c.bin"});
    args.insert(args.end(), {"--new-track", "-n", "MUSIC", "d.bin"});
    ToolRun run = Run("IMGCOPY", args, Utf8());
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    std::string lines =
        "   BOOTa - 2 blocks...   Copied\r\n"
        "   ---------------- - separator, 0 blocks...   Added\r\n"
        "   ♠GAME - 3 blocks...   Copied\r\n"
        "   ── - separator, 0 blocks...   Added\r\n"
        "   LOADER - alias of \"BOOTa\", 0 blocks...   Added\r\n";
    lines = std::regex_replace(lines, std::regex("BOOTa"), "BOOT♠");
    lines += k.super ? "   RECORDS - 3 blocks...   Copied\r\n" : "   RECORDS - 2 blocks...   Copied\r\n";
    lines += "   MUSIC - 2 blocks...   Copied\r\n";
    EXPECT_EQ(run.output, lines);

    KindImage expected = blank;
    const int dir_sector = k.kind == DiskKind::kD81 ? 3 : 1;
    int slot = 0;
    expected.PutEntry(dir_sector, slot++, 0xC2, k.last, k.top, "BOOT\x61", 2);
    expected.PutChain({{k.last, k.top}, {k.last, k.top - 1}}, Data(300, 1));
    expected.PutEntry(dir_sector, slot++, 0x80, 0, 0, "----------------", 0);
    expected.PutEntry(dir_sector, slot++, 0x82, k.track, 0, "\xC1GAME", 3);
    expected.PutChain({{k.track, 0}, {k.track, 3}, {k.track, 6}}, Data(600, 2));
    expected.PutEntry(dir_sector, slot++, 0x81, 0, 0, "\xC0\xC0", 0);
    expected.PutEntry(dir_sector, slot++, 0xC2, k.last, k.top, "LOADER", 2);
    int new_track = k.last;
    {
      // Its data block, then (on a D81 after its super side sector, which links to it
      // and lists it as group 0's first) its side sector, each 3 sectors on: its
      // number, the record length, the side sectors' list and the data blocks' list.
      const uint8_t last = static_cast<uint8_t>(k.last);
      const uint8_t side_at = k.super ? 6 : 3;
      expected.PutEntry(dir_sector, slot, 0x84, k.last, 0, "RECORDS", k.super ? 3 : 2);
      uint8_t* entry = expected.Sector(k.super ? 40 : 18, dir_sector) + 32 * slot++;
      entry[21] = last, entry[22] = 3, entry[23] = 20;
      expected.PutChain({{k.last, 0}}, Data(100, 3));
      uint8_t* side = expected.Sector(k.last, side_at);
      side[0] = 0, side[1] = 17, side[2] = 0, side[3] = 20;
      side[4] = last, side[5] = side_at;
      side[16] = last, side[17] = 0;
      expected.MarkUsed(k.last, side_at);
      if (k.super) {
        uint8_t* super = expected.Sector(k.last, 3);
        super[0] = last, super[1] = side_at, super[2] = 0xFE, super[3] = last, super[4] = side_at;
        expected.MarkUsed(k.last, 3);
      }
    }
    --new_track;  // the first track with no block in use
    expected.PutEntry(dir_sector, slot++, 0x82, new_track, 0, "MUSIC", 2);
    expected.PutChain({{new_track, 0}, {new_track, 3}}, Data(300, 4));
    KindImage got(k.kind, ReadFile(dir / "disk.img"));
    EXPECT_TRUE(got.bytes == expected.bytes) << Differences(got, expected);
    EXPECT_EQ(Problems("disk.img"), std::set<std::string>());
  }
}

// Each request that cannot be met is refused with a line naming the file and why,
// and writes nothing; the others of the run are copied, and the status is 1.
TEST_F(CopyAuthoring, ARefusedRequestLeavesTheImageAsItWas) {
  WriteFile(dir / "a.bin", Data(300, 1));
  WriteFile(dir / "big.bin", Data(254 * 30, 2));
  KindImage d64(DiskKind::kD64, "REFUSE", "01");
  d64.PutEntry(1, 0, 0x82, 18, 2, "HELD", 1);  // track 18 has one block left after it
  d64.PutChain({{18, 2}}, Data(10, 3));
  for (int s = 3; s < 19; ++s) d64.MarkUsed(18, s);
  KindImage d71(DiskKind::kD71, "REFUSE", "01");
  // Tracks 36 to 40 without a map: twenty zero bytes at $C0 and no file there.
  KindImage forty(DiskKind::kD64Forty, "REFUSE", "01");
  std::fill_n(forty.Sector(18, 0) + 0xC0, 20, 0);
  KindImage broken = d64;  // its directory chain links to 18/30
  broken.Sector(18, 1)[0] = 18;
  broken.Sector(18, 1)[1] = 30;
  KindImage twice = d64;
  twice.PutEntry(1, 1, 0x82, 18, 2, "HELD", 1);
  // A full first directory sector and a full track 17: the directory would grow by
  // 18/4 for a file that finds no block on the track asked for.
  KindImage eight(DiskKind::kD64, "REFUSE", "01");
  for (int slot = 0; slot < 8; ++slot) eight.PutEntry(1, slot, 0x80, 0, 0, "ART" + std::to_string(slot), 0);
  for (int s = 0; s < 21; ++s) eight.MarkUsed(17, s);
  const struct {
    KindImage image;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {d64,
       {"--track", "36", "a.bin"},
       "   A.BIN - 2 blocks...  Not copied: track 36 does not exist on this disk\r\n"},
      {d64,
       {"--track", "0", "a.bin"},
       "   A.BIN - 2 blocks...  Not copied: track 0 does not exist on this disk\r\n"},
      {d64, {"--track", "18", "a.bin"}, "   A.BIN - 2 blocks...  Not copied: track 18 has no free block\r\n"},
      {d71, {"--track", "53", "a.bin"}, "   A.BIN - 2 blocks...  Not copied: track 53 is the disk's own\r\n"},
      {forty, {"--track", "37", "a.bin"}, "   A.BIN - 2 blocks...  Not copied: track 37 has no free map\r\n"},
      {eight,
       {"--track", "17", "a.bin"},
       "   A.BIN - 2 blocks...  Not copied: track 17 has no free block\r\n"},
      {d64,
       {"--interleave", "0", "a.bin"},
       "   A.BIN - 2 blocks...  Not copied: the interleave 0 is not 1 to 16, as a track of this disk has 17 "
       "sectors\r\n"},
      {d64,
       {"--interleave", "17", "a.bin"},
       "   A.BIN - 2 blocks...  Not copied: the interleave 17 is not 1 to 16, as a track of this disk has 17 "
       "sectors\r\n"},
      {d64,
       {"-t", "rel", "a.bin"},
       "   A.BIN - 2 blocks...  Not copied: a REL file needs its record length, -r N\r\n"},
      {d64,
       {"-r", "10", "a.bin"},
       "   A.BIN - 2 blocks...  Not copied: -r gives a REL file's record length, and the file is no REL file "
       "(-t "
       "rel)\r\n"},
      {d64, {"-n", "HELD", "a.bin"}, "   HELD - 2 blocks...  A file of that name exists\r\n"},
      {d64,
       {"--alias", "X=NOPE"},
       "   X - alias of NOPE, 0 blocks...  No file on the disk is named NOPE\r\n"},
      {d64,
       {"--alias", "HELD=HELD"},
       "   HELD - alias of \"HELD\", 0 blocks...  A file of that name exists\r\n"},
      {broken,
       {"--separator", "----"},
       "   ---- - separator, 0 blocks...  Not copied: the target's directory chain is broken\r\n"},
      {twice,
       {"--alias", "X=HELD"},
       "   X - alias of HELD, 0 blocks...  2 files on the disk are named HELD\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    WriteFile(dir / "disk.d64", c.image.bytes);
    std::vector<std::string> args = {"-q", "disk.d64"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun run = Run("IMGCOPY", args);
    EXPECT_EQ(run.output, c.line);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(ReadFile(dir / "disk.d64") == c.image.bytes);
  }

  // In a mixed run the refused requests are left out, an alias of a file named later
  // among them; the others go in as if alone.
  WriteFile(dir / "disk.d64", d64.bytes);
  ToolRun run = Run("IMGCOPY", {"-q", "disk.d64", "--alias", "EARLY=LATER", "--track", "36", "a.bin", "-n",
                                "LATER", "a.bin", "--alias", "AFTER=LATER"});
  EXPECT_EQ(run.output,
            "   EARLY - alias of LATER, 0 blocks...  No file on the disk is named LATER\r\n"
            "   A.BIN - 2 blocks...  Not copied: track 36 does not exist on this disk\r\n"
            "   LATER - 2 blocks...   Copied\r\n"
            "   AFTER - alias of \"LATER\", 0 blocks...   Added\r\n");
  EXPECT_EQ(run.status, 1);
  KindImage expected = d64;
  expected.PutEntry(1, 1, 0x82, 35, 16, "LATER", 2);
  expected.PutChain({{35, 16}, {35, 15}}, Data(300, 1));
  expected.PutEntry(1, 2, 0x82, 35, 16, "AFTER", 2);
  KindImage got(DiskKind::kD64, ReadFile(dir / "disk.d64"));
  EXPECT_TRUE(got.bytes == expected.bytes) << Differences(got, expected);
  // Scratching the alias frees nothing the other entry holds.
  EXPECT_EQ(Run("IMGDEL", {"-q", "disk.d64", "AFTER"}).output,
            "   AFTER - 0 blocks freed, 2 kept: another entry holds them too\r\n");
  EXPECT_TRUE(Problems().empty());

  // A line that cannot be run writes nothing at all.
  WriteFile(dir / "disk.d64", d64.bytes);
  run = Run("IMGCOPY", {"-q", "disk.d64", "a.bin", "-t", "exe", "big.bin"});
  EXPECT_EQ(run.errors, "ERROR: No such type: exe (prg, seq, usr, rel or del)\r\n");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(ReadFile(dir / "disk.d64") == d64.bytes);
  WriteFile(dir / "source.d64", d64.bytes);
  run = Run("IMGCOPY", {"-q", "disk.d64", "-n", "X", "source.d64"});
  EXPECT_EQ(
      run.errors,
      "ERROR: source.d64: -n, -t, -r and -L stand for one host file, and an image or archive brings its own "
      "entries\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(ReadFile(dir / "disk.d64") == d64.bytes);
}

// The tracks a chain runs over from an entry's first block, each with its number of
// blocks, in chain order.
std::vector<std::pair<int, int>> TrackRuns(KindImage& image, int dir_sector, int slot) {
  const uint8_t* entry = image.Sector(image.DirectoryTrack(), dir_sector) + 32 * slot;
  std::vector<std::pair<int, int>> runs;
  int track = entry[3], sector = entry[4];
  for (int n = 0; track != 0 && n < 1000; ++n) {
    if (runs.empty() || runs.back().first != track) runs.emplace_back(track, 0);
    ++runs.back().second;
    const uint8_t* block = image.Sector(track, sector);
    track = block[0], sector = block[1];
  }
  return runs;
}

// Past the track asked for, a file goes on in the kind's order: from the last track
// down without an interleave; with one, on from the track after it and round. A new
// track is one no file's block is on, whatever the map says. The options before a
// pattern stand for its first match alone.
TEST_F(CopyAuthoring, AFileGoesOnInTheKindsOrderAndOptionsStandForTheFirstMatch) {
  WriteFile(dir / "long.bin", Data(254 * 25, 1));
  WriteFile(dir / "longer.bin", Data(254 * 46, 2));
  WriteFile(dir / "f1.bin", Data(100, 3));
  WriteFile(dir / "f2.bin", Data(100, 4));
  // A file on 35/16, which a stale map calls free: track 35 is no new track.
  KindImage stale(DiskKind::kD64);
  stale.PutEntry(1, 0, 0x82, 35, 16, "HELD", 1);
  stale.PutChain({{35, 16}}, Data(50, 5));
  stale.MarkFree(35, 16);
  const Bytes blank = KindImage(DiskKind::kD64).bytes;
  const struct {
    std::vector<std::string> args;
    std::vector<std::vector<std::pair<int, int>>> runs;  // of each entry in turn
    std::vector<uint8_t> types;
    const Bytes& image;
  } cases[] = {
      {{"--track", "2", "long.bin"}, {{{2, 21}, {35, 4}}}, {0x82}, blank},
      {{"--track", "2", "--interleave", "10", "longer.bin"}, {{{2, 21}, {1, 21}, {35, 4}}}, {0x82}, blank},
      {{"-t", "seq", "--track", "17", "f*.bin"}, {{{17, 1}}, {{35, 1}}}, {0x81, 0x82}, blank},
      {{"--new-track", "f1.bin"}, {{{35, 1}}, {{34, 1}}}, {0x82, 0x82}, stale.bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    WriteFile(dir / "disk.d64", c.image);
    const std::set<std::string> before = Problems("disk.d64");
    std::vector<std::string> args = {"-q", "disk.d64"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun run = Run("IMGCOPY", args);
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    KindImage image(DiskKind::kD64, ReadFile(dir / "disk.d64"));
    for (size_t n = 0; n < c.runs.size(); ++n) {
      EXPECT_EQ(TrackRuns(image, 1, static_cast<int>(n)), c.runs[n]) << n;
      EXPECT_EQ(image.Sector(18, 1)[32 * n + 2], c.types[n]) << n;
    }
    EXPECT_EQ(Problems("disk.d64"), before);
  }
}

// Each entry keeps only the bytes its type has: an alias of a REL file its side
// sectors and record length, an alias or a file retyped from REL none of them, a
// separator its lock.
TEST_F(CopyAuthoring, EntriesKeepOnlyTheBytesTheirTypeHas) {
  WriteFile(dir / "rel.r00", P00Container("RECORDS", Data(300, 5), 40));
  WriteFile(dir / "disk.d64", KindImage(DiskKind::kD64).bytes);
  ToolRun run =
      Run("IMGCOPY", {"-q", "disk.d64", "rel.r00", "--alias", "R2=RECORDS", "-t", "prg", "--alias",
                      "P=RECORDS", "-t", "prg", "-n", "PLAIN", "rel.r00", "-L", "--separator", "----"});
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  KindImage image(DiskKind::kD64, ReadFile(dir / "disk.d64"));
  const uint8_t* records = image.Sector(18, 1);
  const uint8_t* r2 = records + 32;
  const uint8_t* p = records + 64;
  const uint8_t* plain = records + 96;
  EXPECT_EQ(records[2], 0x84);
  EXPECT_NE(records[21], 0);
  EXPECT_EQ(records[23], 40);
  EXPECT_EQ(r2[2], 0x84);
  EXPECT_TRUE(std::equal(records + 21, records + 24, r2 + 21)) << "the same side sectors";
  EXPECT_EQ(p[2], 0x82);
  EXPECT_EQ(p[3], records[3]);
  EXPECT_EQ(p[21] | p[22] | p[23], 0);
  EXPECT_EQ(plain[2], 0x82);
  EXPECT_EQ(plain[21] | plain[22] | plain[23], 0);
  EXPECT_EQ(records[4 * 32 + 2], 0xC0) << "a locked DEL separator";
  EXPECT_EQ(Problems("disk.d64"), std::set<std::string>());
}

// The names a listing shows for its entries, escaped: what stands between the quotes
// and, behind the closing one, the tail, up to the column blanks before the type.
std::vector<std::string> EscapedNames(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("0 \"") || line.ends_with("BLOCKS FREE.")) continue;
    std::string rest = line.substr(line.find('"') + 1);
    rest = rest.substr(0, rest.find_last_of(' '));  // the type and the closed mark
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    const size_t quote = rest.find('"');  // the closing quote; a tail follows it as typed
    names.push_back(rest.substr(quote + 1).empty() ? rest.substr(0, quote) : rest);
  }
  return names;
}

// A demo disk built in one run: names in escapes and glyphs, art lines, an alias, an
// interleave, a start track, a REL file. It lists as asked, checks clean, gives every
// file back; its escaped listing typed back into IMGCOPY and IMGREN --disk on a blank
// image builds the same image byte for byte.
TEST_F(CopyAuthoring, ADemoDiskBuiltInOneRunTypesBackFromItsListing) {
  const Bytes boot = Data(300, 1), intro = Data(2000, 2), records = Data(500, 3), music = Data(900, 4);
  WriteFile(dir / "boot.bin", boot);
  WriteFile(dir / "intro.bin", intro);
  WriteFile(dir / "records.bin", records);
  WriteFile(dir / "music.bin", music);
  // Each entry's name as first typed; the words of the run around them.
  const std::vector<std::string> typed = {
      "boot\",8,1",           "----------------", "\\xB0\\xC0\\xC0\\xAE", "♥ INTRO ♥",
      "\\xAB\\xC0\\xC0\\xB3", "LOADER",           "RECORDS\\xA0\\x61",    "music\\x61"};
  auto run_words = [](const std::vector<std::string>& names, const std::string& loader_of) {
    return std::vector<std::string>{"-q",          "disk.d64",     "-n",
                                    names[0],      "-L",           "boot.bin",
                                    "--separator", names[1],       "--separator",
                                    names[2],      "--interleave", "10",
                                    "--track",     "17",           "-n",
                                    names[3],      "intro.bin",    "--separator",
                                    names[4],      "--alias",      names[5] + "=" + loader_of,
                                    "-t",          "rel",          "-r",
                                    "50",          "-n",           names[6],
                                    "records.bin", "--new-track",  "-n",
                                    names[7],      "music.bin"};
  };
  WriteFile(dir / "disk.d64", BlankImage("BLANK", "01"));
  ToolRun run = Run("IMGCOPY", run_words(typed, "boot\",8,1"), Utf8());
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  ASSERT_EQ(Run("IMGREN", {"-q", "--disk", "DEMO\\xA0DISK,d1", "disk.d64"}).status, 0);

  EXPECT_EQ(Run("IMGDIR", {"-q", "disk.d64"}, Utf8()).output,
            "0 \"DEMO DISK       \" D1 2A\r\n"
            "2    \"BOOT\",8,1         PRG<\r\n"
            "0    \"----------------\" DEL\r\n"
            "0    \"┌──┐\"             DEL\r\n"
            "8    \"♥ INTRO ♥\"        PRG\r\n"
            "0    \"├──┤\"             DEL\r\n"
            "2    \"LOADER\"           PRG<\r\n"
            "3    \"RECORDS\"♠         REL\r\n"
            "4    \"MUSIC♠\"           PRG\r\n"
            "647 BLOCKS FREE.\r\n");
  const std::string escaped = Run("IMGDIR", {"-q", "--escaped", "disk.d64"}, Utf8()).output;
  EXPECT_EQ(escaped,
            "0 \"DEMO\\xA0DISK\"     D1 2A\r\n"
            "2    \"BOOT\",8,1         PRG<\r\n"
            "0    \"----------------\" DEL\r\n"
            "0    \"\\xB0\\xC0\\xC0\\xAE\" DEL\r\n"
            "8    \"\\xD3 INTRO \\xD3\"  PRG\r\n"
            "0    \"\\xAB\\xC0\\xC0\\xB3\" DEL\r\n"
            "2    \"LOADER\"           PRG<\r\n"
            "3    \"RECORDS\"\\x61      REL\r\n"
            "4    \"MUSIC\\x61\"        PRG\r\n"
            "647 BLOCKS FREE.\r\n");
  ToolRun check = Run("IMGCHECK", {"-q", "disk.d64"});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(Problems(), std::set<std::string>());

  // Every file comes back, the alias's as its file again.
  std::filesystem::create_directory(dir / "out");
  ToolRun get = Run("IMGGET", {"-q", "-d", "out", "disk.d64"});
  EXPECT_EQ(get.status, 0) << get.output;
  std::multiset<Bytes> back;
  for (const auto& file : std::filesystem::directory_iterator(dir / "out"))
    back.insert(ReadFile(file.path()));
  EXPECT_EQ(back, (std::multiset<Bytes>{boot, boot, intro, records, music}));

  // The listing typed back, in any locale, builds the same disk.
  const Bytes built = ReadFile(dir / "disk.d64");
  const std::vector<std::string> names = EscapedNames(escaped);
  ASSERT_EQ(names.size(), typed.size());
  WriteFile(dir / "disk.d64", BlankImage("BLANK", "01"));
  run = Run("IMGCOPY", run_words(names, names[0]));
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  ASSERT_EQ(Run("IMGREN", {"-q", "--disk", "DEMO\\xA0DISK,D1", "disk.d64"}).status, 0);
  EXPECT_TRUE(ReadFile(dir / "disk.d64") == built)
      << Differences(KindImage(DiskKind::kD64, ReadFile(dir / "disk.d64")), KindImage(DiskKind::kD64, built));
}

// Killed at any of its writes, a run of separators, aliases and placed files leaves no
// problem the image did not have, and the files already there whole.
TEST_F(CopyAuthoring, KilledAtAnyWriteLeavesNoNewProblem) {
  if (UnderWine() || ::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace runs Linux programs";
  WriteFile(dir / "a.bin", Data(700, 5));
  for (DiskKind kind : {DiskKind::kD64, DiskKind::kD81}) {
    SCOPED_TRACE(static_cast<int>(kind));
    KindImage image(kind, "KILL", "01");
    const int dir_track = image.DirectoryTrack();
    const int first = kind == DiskKind::kD81 ? 3 : 1;
    for (int slot = 0; slot < 7; ++slot)
      image.PutEntry(first, slot, 0x80, 0, 0, "ART" + std::to_string(slot), 0);
    image.PutEntry(first, 7, 0x82, 10, 0, "OLD", 1);
    image.PutChain({{10, 0}}, Data(100, 6));
    const std::vector<std::string> args = {"-q",      "disk.img",  "--separator", "--------",
                                           "--alias", "AGAIN=OLD", "--track",     std::to_string(dir_track),
                                           "-n",      "ON DIR",    "a.bin",       "--interleave",
                                           "5",       "a.bin"};
    WriteFile(dir / "disk.img", image.bytes);
    const std::set<std::string> before = Problems("disk.img");
    bool completed = false;
    int writes = 0;
    std::string killed_output;
    for (int n = 1; !completed && n < 40; ++n) {
      SCOPED_TRACE("killed at write " + std::to_string(n));
      WriteFile(dir / "disk.img", image.bytes);
      ToolRun killed = Run("IMGCOPY", args, InjectedAt("pwrite64", n));
      completed = killed.signal == 0;
      writes = n;
      killed_output = killed.output + killed.errors;
      for (const std::string& problem : Problems("disk.img")) EXPECT_TRUE(before.count(problem)) << problem;
      ScratchDir out;
      RunCompanion("IMGGET", {"-q", std::string(dir / "disk.img"), "OLD"}, out.path());
      EXPECT_EQ(ReadFile(out / "OLD.prg"), Data(100, 6));
    }
    EXPECT_TRUE(completed);
    // At least the blocks, the map and the entries apart (runs of sectors next to each
    // other on the image go in one write).
    EXPECT_GT(writes, 4) << killed_output;
  }
}

}  // namespace
