// IMGCOPY's placing through the real tool, on targets built in code: a file that fits
// exactly or not at all, relative files at and past their side sectors' limits, -f
// over files that share blocks, a full directory, sources it passes by, targets it
// refuses, blocks the error bytes mark unreadable, a D71 that says it is single-sided,
// a run's second file after its first, a directory's third sector. After every run the
// image has no problem it did not have.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/companion_test.h"
#include "tests/container_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// An image with one error byte a block, every block read fine but the ones given.
Bytes WithErrors(Bytes image, int blocks, const std::vector<size_t>& unreadable) {
  const size_t size = image.size();
  image.resize(size + static_cast<size_t>(blocks), 1);
  for (size_t block : unreadable) image[size + block] = 5;  // error 23
  return image;
}

class ImgcopyPlacing : public CompanionTest {
 protected:
  // What IMGGET -p writes out of an image of the folder, by host name.
  std::map<std::string, Bytes> Saved(const std::string& image) {
    ScratchDir out;
    EXPECT_EQ(RunCompanion("IMGGET", {"-q", "-p", dir / image}, out.path()).status, 0);
    std::map<std::string, Bytes> files;
    for (const auto& file : std::filesystem::directory_iterator(out.path())) {
      files[file.path().filename()] = ReadFile(file.path());
    }
    return files;
  }
};

TEST_F(ImgcopyPlacing, EdgeCases) {
  // Three blocks left for files: 35/16 to 35/14, and the directory track's as a blank
  // disk has them, which no file takes.
  KindImage three_left(DiskKind::kD64);
  for (int track = 1; track <= 35; ++track) {
    for (int sector = 0; sector < three_left.SectorsOf(track); ++sector) {
      if (track != 18 && (track != 35 || sector < 14)) three_left.MarkUsed(track, sector);
    }
  }
  // X's chain and Y's run into one block, 35/15; A and B start at one block, 35/16.
  KindImage crossed(DiskKind::kD64);
  crossed.PutEntry(1, 0, 0x82, 35, 16, "X", 2);
  crossed.PutEntry(1, 1, 0x82, 35, 14, "Y", 2);
  crossed.PutChain({{35, 14}, {35, 15}}, Pattern(300, 2));
  crossed.PutChain({{35, 16}, {35, 15}}, Pattern(300, 1));
  KindImage one_start(DiskKind::kD64);
  one_start.PutEntry(1, 0, 0x82, 35, 16, "A", 1);
  one_start.PutEntry(1, 1, 0x82, 35, 16, "B", 1);
  one_start.PutChain({{35, 16}}, Pattern(100, 3));
  // Every directory sector in use but 18/18, the last in the kind's order, which a
  // file's chain holds though the map calls it free.
  KindImage full_directory(DiskKind::kD64);
  const int order[] = {1, 4, 7, 10, 13, 16, 2, 5, 8, 11, 14, 17, 3, 6, 9, 12, 15};
  for (size_t n = 0; n < std::size(order); ++n) {
    if (n > 0) full_directory.LinkDirectory(order[n - 1], order[n]);
    for (int slot = 0; slot < 8; ++slot) {
      full_directory.PutEntry(order[n], slot, 0x80, 0, 0, "ART" + std::to_string(8 * n + slot), 0);
    }
  }
  full_directory.PutEntry(1, 0, 0x82, 18, 18, "ON 18", 1);
  full_directory.PutChain({{18, 18}}, Pattern(50, 4));
  full_directory.MarkFree(18, 18);
  // A source with a file never closed beside a closed one.
  KindImage unclosed(DiskKind::kD64);
  unclosed.PutEntry(1, 0, 0x02, 35, 16, "OPEN", 1);
  unclosed.PutEntry(1, 1, 0x82, 35, 15, "GOOD", 1);
  unclosed.PutChain({{35, 16}}, Pattern(20, 5));
  unclosed.PutChain({{35, 15}}, Pattern(20, 6));
  // The first block IMGCOPY takes (35/16, block 682; on a D81 80/39, block 3199) and
  // the sector the directory grows by next (18/4, block 361) read with error 23.
  KindImage eight_entries(DiskKind::kD64);
  for (int slot = 0; slot < 8; ++slot)
    eight_entries.PutEntry(1, slot, 0x80, 0, 0, "ART" + std::to_string(slot), 0);
  const Bytes unreadable = WithErrors(eight_entries.bytes, 683, {682, 361});
  const Bytes unreadable_d81 = WithErrors(KindImage(DiskKind::kD81).bytes, 3200, {3199});
  // Error bytes of 0 read as fine, as 1 does.
  Bytes all_zero = KindImage(DiskKind::kD64).bytes;
  all_zero.resize(all_zero.size() + 683, 0);
  // Two full directory sectors, 18/1 and 18/4: the third, 18/7, is linked from the last.
  KindImage two_sectors(DiskKind::kD64);
  two_sectors.LinkDirectory(1, 4);
  for (int slot = 0; slot < 16; ++slot)
    two_sectors.PutEntry(slot < 8 ? 1 : 4, slot % 8, 0x80, 0, 0, "ART" + std::to_string(slot), 0);
  // A name that differs from a file's only in its sixteenth byte.
  KindImage sixteen(DiskKind::kD64);
  sixteen.PutEntry(1, 0, 0x82, 35, 16, "ABCDEFGHIJKLMNOP", 1);
  sixteen.PutChain({{35, 16}}, Pattern(100, 12));
  // A directory chain that links to a sector track 18 does not have.
  KindImage broken(DiskKind::kD64);
  broken.PutEntry(1, 0, 0x82, 35, 16, "A", 1);
  broken.PutChain({{35, 16}}, Pattern(100, 16));
  broken.Sector(18, 1)[0] = 18;
  broken.Sector(18, 1)[1] = 30;
  // A D81 source with a partition beside a file.
  KindImage partition(DiskKind::kD81);
  partition.PutEntry(3, 0, 0x85, 30, 0, "AREA", 80);
  for (int track = 30; track <= 31; ++track) {
    for (int sector = 0; sector < 40; ++sector) partition.MarkUsed(track, sector);
  }
  partition.PutEntry(3, 1, 0x82, 1, 0, "TOP", 1);
  partition.PutChain({{1, 0}}, Pattern(100, 13));
  KindImage one_side(DiskKind::kD71);
  one_side.Sector(18, 0)[3] = 0;
  Bytes short_image = KindImage(DiskKind::kD64).bytes;
  short_image.resize(100000);

  const std::string refused_length =
      "bytes: an image has 174,848, 196,608 or 205,312 (D64: 35, 40 or 42 tracks), 349,696 (D71), 533,248 "
      "(D80), 819,200 (D81) or 1,066,496 (D82), or one more byte a block with error bytes\n";
  const struct Case {
    std::string what;
    std::string target;
    Bytes image;
    std::vector<std::string> sources;
    int status;
    std::string output;
    std::string errors;
    std::function<void(KindImage&)> after = [](KindImage&) {};
  } cases[] = {
      {"a file that exactly fits the free space",
       "disk.d64",
       three_left.bytes,
       {"three.txt"},
       0,
       "   THREE.TXT - 3 blocks...   Copied\n",
       "",
       [](KindImage& image) { EXPECT_EQ(*image.CountOf(35), 0); }},
      {"one block more than is free",
       "disk.d64",
       three_left.bytes,
       {"four.txt"},
       1,
       "   FOUR.TXT - 4 blocks...  Not enough disk space\n",
       ""},
      {"a file of the run that no longer fits after another",
       "disk.d64",
       three_left.bytes,
       {"one.txt", "three.txt"},
       1,
       "   ONE.TXT - 1 block...   Copied\n   THREE.TXT - 3 blocks...  Not enough disk space\n",
       "",
       [](KindImage& image) { EXPECT_EQ(*image.CountOf(35), 2); }},
      {"a REL file of 720 data blocks: six side sectors",
       "disk.d71",
       KindImage(DiskKind::kD71).bytes,
       {"rel720.r00"},
       0,
       "   RELATIVE - 726 blocks...   Copied\n",
       "",
       [](KindImage& image) {
         const uint8_t* entry = image.Sector(18, 1);
         EXPECT_EQ(entry[2], 0x84);
         EXPECT_EQ(entry[30] | (entry[31] << 8), 726) << "the count's high byte too";
       }},
      {"a REL file of 721 data blocks on a 5.25\" disk",
       "disk.d71",
       KindImage(DiskKind::kD71).bytes,
       {"rel721.r00"},
       1,
       "   RELATIVE - 728 blocks...  Too large: six side sectors list 720 blocks of a relative file\n",
       ""},
      {"a REL file of 721 data blocks on a D81: two groups and the super side sector",
       "disk.d81",
       KindImage(DiskKind::kD81).bytes,
       {"rel721.r00"},
       0,
       "   RELATIVE - 729 blocks...   Copied\n",
       "",
       [](KindImage& image) {
         const uint8_t* entry = image.Sector(40, 3);
         const uint8_t* super = image.Sector(entry[21], entry[22]);
         EXPECT_EQ(super[2], 0xFE);
         // Its link and its first group both name the first side sector; the second
         // group's first side sector is the seventh in the chain.
         EXPECT_EQ(super[0], super[3]);
         EXPECT_EQ(super[1], super[4]);
         EXPECT_NE(super[5], 0);
         EXPECT_EQ(super[7], 0);
       }},
      {"-f over a file whose chain runs into another's: the shared block stays",
       "disk.d64",
       crossed.bytes,
       {"-f", "x.p00"},
       0,
       "   X - 1 block...   Copied\n",
       "",
       [](KindImage& image) {
         EXPECT_FALSE(image.IsFree(35, 15));
         EXPECT_TRUE(image.IsFree(35, 16));
       }},
      {"-f over one of two entries with one start: the block stays the other's",
       "disk.d64",
       one_start.bytes,
       {"-f", "a.p00"},
       0,
       "   A - 1 block...   Copied\n",
       "",
       [](KindImage& image) { EXPECT_FALSE(image.IsFree(35, 16)); }},
      {"a full directory beside a directory-track block a file holds",
       "disk.d64",
       full_directory.bytes,
       {"three.txt"},
       1,
       "   THREE.TXT - 3 blocks...  The directory is full\n",
       ""},
      {"an unclosed file in a source is passed by",
       "disk.d64",
       KindImage(DiskKind::kD64).bytes,
       {"unclosed.d64"},
       1,
       "   OPEN - skipped: the file was never closed\n   GOOD - 1 block...   Copied\n",
       ""},
      {"a .d81 of a wrong length as the target",
       "disk.d81",
       Bytes(819000, 0),
       {"three.txt"},
       1,
       "",
       "ERROR: The image is 819,000 " + refused_length},
      {"a .d81 of a wrong length as a source",
       "disk.d81",
       KindImage(DiskKind::kD81).bytes,
       {"odd.d81"},
       1,
       "",
       "ERROR: odd.d81: the image is 819,000 " + refused_length},
      {"a target shorter than its kind is refused, not grown",
       "disk.d64",
       short_image,
       {"three.txt"},
       1,
       "",
       "ERROR: The image is 100,000 " + refused_length},
      {"no block the error bytes mark unreadable, for the file or the directory",
       "disk.d64",
       unreadable,
       {"three.txt"},
       0,
       "   THREE.TXT - 3 blocks...   Copied\n",
       "",
       [](KindImage& image) {
         EXPECT_EQ(image.Sector(18, 1)[1], 7) << "the directory grows by 18/7, not 18/4";
         EXPECT_EQ(image.Sector(18, 7)[3], 35);
         EXPECT_EQ(image.Sector(18, 7)[4], 15) << "the file starts at 35/15, not 35/16";
       }},
      {"no unreadable block on a D81",
       "disk.d81",
       unreadable_d81,
       {"three.txt"},
       0,
       "   THREE.TXT - 3 blocks...   Copied\n",
       "",
       [](KindImage& image) { EXPECT_EQ(image.Sector(40, 3)[4], 38); }},
      {"error bytes of 0 mark no block unreadable",
       "disk.d64",
       all_zero,
       {"three.txt"},
       0,
       "   THREE.TXT - 3 blocks...   Copied\n",
       "",
       [](KindImage& image) { EXPECT_EQ(image.Sector(18, 1)[4], 16) << "the file starts at 35/16"; }},
      {"a third directory sector is linked from the second",
       "disk.d64",
       two_sectors.bytes,
       {"three.txt"},
       0,
       "   THREE.TXT - 3 blocks...   Copied\n",
       "",
       [](KindImage& image) {
         EXPECT_EQ(image.Sector(18, 1)[1], 4);
         EXPECT_EQ(image.Sector(18, 4)[0], 18);
         EXPECT_EQ(image.Sector(18, 4)[1], 7);
         EXPECT_EQ(image.Sector(18, 7)[2], 0x82);
       }},
      {"a broken directory chain takes no file",
       "disk.d64",
       broken.bytes,
       {"three.txt"},
       1,
       "   THREE.TXT - 3 blocks...  Not copied: the target's directory chain is broken\n",
       ""},
      {"a name that differs in its sixteenth byte is another",
       "disk.d64",
       sixteen.bytes,
       {"sixteen.p00"},
       0,
       "   ABCDEFGHIJKLMNOQ - 1 block...   Copied\n",
       ""},
      {"two entries of blocks that start at one block are two files",
       "disk.d64",
       KindImage(DiskKind::kD64).bytes,
       {"one_start.d64"},
       0,
       "   A - 1 block...   Copied\n   B - 1 block...   Copied\n",
       ""},
      {"a partition in a source is passed by",
       "disk.d64",
       KindImage(DiskKind::kD64).bytes,
       {"partition.d81"},
       1,
       "   AREA - skipped: a partition is an area of the disk, not a file\n   TOP - 1 block...   Copied\n",
       ""},
      {"an image's extension in capitals, of a wrong length",
       "disk.d64",
       KindImage(DiskKind::kD64).bytes,
       {"OTHER.D81"},
       1,
       "",
       "ERROR: OTHER.D81: the image is 819,000 " + refused_length},
      {"a D71 that says it is single-sided is filled as one side",
       "disk.d71",
       one_side.bytes,
       {"three.txt"},
       0,
       "   THREE.TXT - 3 blocks...   Copied\n",
       "",
       [](KindImage& image) {
         EXPECT_EQ(image.Sector(18, 1)[3], 35);
         EXPECT_EQ(*image.CountOf(70), 17) << "the second side is not touched";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    WriteFile(dir / c.target, c.image);
    WriteFile(dir / "three.txt", Pattern(3 * 254 - 4, 7));
    WriteFile(dir / "four.txt", Pattern(3 * 254 + 4, 8));
    WriteFile(dir / "rel720.r00", P00Container("RELATIVE", Pattern(720 * 254, 9), 127));
    WriteFile(dir / "rel721.r00", P00Container("RELATIVE", Pattern(721 * 254, 9), 127));
    WriteFile(dir / "x.p00", P00Container("X", Pattern(100, 10)));
    WriteFile(dir / "a.p00", P00Container("A", Pattern(100, 11)));
    WriteFile(dir / "unclosed.d64", unclosed.bytes);
    WriteFile(dir / "odd.d81", Bytes(819000, 0));
    WriteFile(dir / "OTHER.D81", Bytes(819000, 0));
    WriteFile(dir / "one.txt", Pattern(200, 14));
    WriteFile(dir / "sixteen.p00", P00Container("ABCDEFGHIJKLMNOQ", Pattern(100, 15)));
    WriteFile(dir / "one_start.d64", one_start.bytes);
    WriteFile(dir / "partition.d81", partition.bytes);
    const bool readable = c.image.size() != 819000 && c.image.size() != 100000;
    const std::set<std::string> before = readable ? Problems(c.target) : std::set<std::string>{};
    std::vector<std::string> args = {"-q"};
    if (!c.sources.empty() && c.sources[0] == "-f") args.push_back("-f");
    args.push_back(c.target);
    for (const std::string& source : c.sources) {
      if (source != "-f") args.push_back(source);
    }
    ToolRun run = Run("IMGCOPY", args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, Crlf(c.output));
    EXPECT_EQ(run.errors, Crlf(c.errors));
    const Bytes after = ReadFile(dir / c.target);
    if (!readable || (c.status != 0 && c.output.find("Copied") == std::string::npos)) {
      EXPECT_EQ(after, c.image) << "a refused run writes nothing";
      continue;
    }
    for (const std::string& problem : Problems(c.target))
      EXPECT_TRUE(before.count(problem)) << "new: " << problem;
    const DiskKind kind = c.target == "disk.d81"   ? DiskKind::kD81
                          : c.target == "disk.d71" ? DiskKind::kD71
                                                   : DiskKind::kD64;
    KindImage image(kind, after);
    c.after(image);
  }
}

// What IMGGET writes, with and without -p, IMGCOPY takes back into a blank D81: the same
// files come out again, for every image the tests build of every kind of file.
TEST_F(ImgcopyPlacing, ImggetThenImgcopyIntoABlankD81KeepsEveryFile) {
  KindImage art(DiskKind::kD64);
  art.PutEntry(1, 0, 0x82, 35, 16, "BOOT", 1);
  art.PutChain({{35, 16}}, Pattern(100, 6));
  art.PutEntry(1, 1, 0x80, 0, 0, "----------------", 0);
  art.PutEntry(1, 2, 0x81, 35, 15, "NOTES", 2);
  art.PutChain({{35, 15}, {35, 14}}, Pattern(400, 7));
  art.PutEntry(1, 3, 0x83, 35, 13, "USER", 1);
  art.PutChain({{35, 13}}, Pattern(254, 8));
  const std::pair<std::string, Bytes> images[] = {
      {"types.d64", TypesImage()}, {"geos.d64", GeosImage()}, {"art.d64", art.bytes}};
  for (const auto& [name, bytes] : images) {
    for (bool containers : {false, true}) {
      SCOPED_TRACE(name + (containers ? " through -p" : ""));
      WriteFile(dir / name, bytes);
      ScratchDir out;
      std::vector<std::string> get = {"-q"};
      if (containers) get.push_back("-p");
      get.push_back(dir / name);
      ASSERT_EQ(RunCompanion("IMGGET", get, out.path()).status, 0);
      WriteFile(dir / "copy.d81", KindImage(DiskKind::kD81).bytes);
      std::vector<std::string> args = {"-q", "copy.d81"};
      for (const auto& file : std::filesystem::directory_iterator(out.path())) args.push_back(file.path());
      ToolRun run = Run("IMGCOPY", args);
      const bool passed_by = run.output.find(" - not copied: ") != std::string::npos;
      EXPECT_EQ(run.status, passed_by ? 1 : 0) << run.output << run.errors;
      EXPECT_TRUE(Problems("copy.d81").empty());
      ScratchDir again;
      std::vector<std::string> back = get;
      back.back() = dir / "copy.d81";
      ASSERT_EQ(RunCompanion("IMGGET", back, again.path()).status, 0);
      // Each file comes back the same, or IMGCOPY said on its line why it could not
      // take it (a .rel file keeps no record length).
      for (const auto& file : std::filesystem::directory_iterator(out.path())) {
        const std::filesystem::path twin = again / file.path().filename().string();
        if (!std::filesystem::exists(twin)) {
          EXPECT_NE(run.output.find("   " + file.path().stem().string() + " - not copied: "),
                    std::string::npos)
              << file.path().filename() << run.output;
          continue;
        }
        EXPECT_EQ(ReadFile(twin), ReadFile(file.path())) << file.path().filename();
      }
    }
  }
}

}  // namespace
