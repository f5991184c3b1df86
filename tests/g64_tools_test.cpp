// G64 images through the tools: the readers take the decoded sectors, the tools that
// change an image refuse them, and IMGCONV converts both ways.

#include <gtest/gtest.h>
#include <filesystem>

#include "tests/companion_test.h"
#include "tests/g64_builder.h"
#include "tests/image_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

// One block per sector of a 35-track disk: 17 tracks of 21, 7 of 19, 6 of 18 and 5 of 17 make 683.
// A D64 with error bytes carries one more byte for each, in block order, so a block's error byte
// is at kImageSize plus its number.
constexpr size_t kBlocks = 683;

// Text as RunCompanion gives a tool's lines on both hosts: each ending CR LF.
std::string Lines(const std::string& text) {
  // Takes text with bare LF only: a CR already there would stay and get a second one beside it.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Blocks count from 0 at 1/0 through the whole image, so 18/0 is 17 * 21 = 357. This indexes the
// error bytes after the sectors.
size_t BlockOf(int track, int sector) {
  return SectorOffset(track, sector) / 256;
}

// A disk with two files: "ONE" on 35/16-35/15 and "TWO" on 34/16.
Bytes TwoFileImage() {
  Bytes image = BlankImage("G64 DISK", "GD");
  // Type $82 comes out of IMGGET as .prg and $81 as .seq, so the two files also differ in their
  // extension.
  PutEntry(image, 1, 0, 0x82, 35, 16, "ONE", 2);
  Bytes one(400);
  // The pattern differs between the two blocks of the chain, so swapped or repeated blocks would
  // show in the file's bytes.
  for (size_t i = 0; i < one.size(); ++i) one[i] = static_cast<uint8_t>(i * 3 + 1);
  PutChain(image, {{35, 16}, {35, 15}}, one);
  PutEntry(image, 1, 1, 0x81, 34, 16, "TWO", 1);
  PutChain(image, {{34, 16}}, Bytes(100, 0x42));
  return image;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  // A directory iterator gives names in no set order; they are sorted so that two listings can be
  // compared whole.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class G64Tools : public CompanionTest {};

TEST_F(G64Tools, TheReadersSeeTheDecodedDiskAsTheD64ItCameFrom) {
  Bytes image = TwoFileImage();
  WriteFile(dir / "disk.d64", image);
  // Two G64s of one disk: this one from the tests' own builder, made.g64 from IMGCONV. A mistake
  // shared by the product's encoder and decoder would cancel out in made.g64 but not here.
  WriteFile(dir / "built.g64", G64OfImage(image, {{{35, 15}, SectorFault::kDataChecksum}}));
  ToolRun made = Run("IMGCONV", {"-q", "disk.d64", "made.g64"});
  ASSERT_EQ(made.status, 0) << made.errors;
  ToolRun from_d64 = Run("IMGDIR", {"-q", "disk.d64"});
  EXPECT_EQ(Run("IMGDIR", {"-q", "made.g64"}).output, from_d64.output);
  EXPECT_EQ(Run("IMGDIR", {"-q", "built.g64"}).output, from_d64.output);

  // ONE's second block reads with error 23: copied with the note; TWO as it was.
  ToolRun got = Run("IMGGET", {"-q", "built.g64"});
  // A wrong data checksum still leaves the bytes read, so IMGGET copies the file, adds a note and
  // ends with 0. IMGCHECK below counts the same block as a problem and ends with 1.
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_NE(got.output.find("ONE.prg - 2 blocks...   Copied, but block 35/15 was read with error 23"),
            std::string::npos)
      << got.output;
  EXPECT_EQ(ReadFile(dir / "TWO.seq"), Bytes(100, 0x42));

  ToolRun checked = Run("IMGCHECK", {"-q", "built.g64"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.output.find("Block 35/15 of \"ONE\" (entry 1) was read with error 23."),
            std::string::npos)
      << checked.output;
  // The builder was given whole tracks only, so the note on half tracks must stay away.
  EXPECT_EQ(checked.output.find("Half tracks"), std::string::npos);
}

TEST_F(G64Tools, ImgcheckNotesHalfTracksThatHoldDataOnce) {
  Bytes image = TwoFileImage();
  Bytes g64 = G64OfImage(image);
  // Track 1.5 and 2.5 hold data: a copy of track 1 each.
  auto entry = [&](int n) {
    // The track table starts after the 12-byte header, four bytes an entry, low byte first. Entry
    // 0 is track 1, entry 1 track 1.5 and entry 3 track 2.5, at bytes 12, 16 and 24.
    size_t at = 12 + 4 * static_cast<size_t>(n);
    return uint32_t{g64[at]} | g64[at + 1] << 8 | g64[at + 2] << 16 | uint32_t{g64[at + 3]} << 24;
  };
  // Both half tracks are pointed at track 1's data, so nothing has to be added to the file. There
  // are two of them so that a note given per half track would appear twice and fail the comparison
  // below.
  for (int half : {1, 3}) {
    for (int i = 0; i < 4; ++i) g64[12 + 4 * half + i] = static_cast<uint8_t>(entry(0) >> (8 * i));
  }
  WriteFile(dir / "disk.g64", g64);
  ToolRun checked = Run("IMGCHECK", {"-q", "disk.g64"});
  // A note is no problem: the status stays 0.
  EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
  EXPECT_EQ(checked.output, Lines("Note: Half tracks hold data; they are not read.\n0 problems, 1 note.\n"));
  ToolRun converted = Run("IMGCONV", {"-q", "disk.g64", "disk.d64"});
  EXPECT_NE(converted.output.find(Lines("Half tracks hold data; they are not read.\n")), std::string::npos);
  // Every sector comes from the whole tracks, so the result is the image the G64 was built from.
  EXPECT_EQ(ReadFile(dir / "disk.d64"), image);
}

TEST_F(G64Tools, TheToolsThatChangeAnImageRefuseAG64AndLeaveItAsItWas) {
  const Bytes g64 = G64OfImage(TwoFileImage());
  // The G64 lies under the name disk.d64 throughout this test: the tools must know it by its
  // content, as the extension says otherwise.
  const std::string line =
      "ERROR: disk.d64 is a G64 image, which is only read: IMGCONV converts it to a D64 image\n";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {"IMGDEL", {"disk.d64", "ONE"}, line},
      {"IMGREN", {"disk.d64", "ONE", "THREE"}, line},
      {"IMGCHECK", {"--fix", "disk.d64"}, line},
      {"IMGCOPY", {"disk.d64", "disk.d64"}, line},
      {"diskzip",
       {"disk.d64", "GAME"},
       "ERROR: disk.d64 is a G64 image, and a Zipcode disk holds a 35-track disk\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // Written afresh for each program, so that damage done by one cannot fail, or hide in, the
    // next case.
    WriteFile(dir / "disk.d64", g64);
    ToolRun run = Run(c.program, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, Lines(c.errors));
    EXPECT_EQ(ReadFile(dir / "disk.d64"), g64);
    // Nothing may be left beside the image, neither a temporary file nor the output diskzip was
    // asked for.
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"disk.d64"});
  }
  WriteFile(dir / "disk.d64", g64);
  WriteFile(dir / "A.PRG", Bytes(10, 1));
  ToolRun put = RunTool(ToolBinary("IMGPUT"), {"disk.d64", "A.PRG"}, dir.path());
  EXPECT_EQ(put.status, 1);
  // IMGPUT's message is looked for in the output rather than in the errors, and its line end is
  // spelt out here instead of going through Lines.
  EXPECT_NE(put.output.find("ERROR: Convert a G64 image with IMGCONV first: disk.d64\r\n"), std::string::npos)
      << put.output;
  EXPECT_EQ(put.output.find("blocks free"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "disk.d64"), g64);
}

// A G64 as a source of IMGCOPY is the disk it decodes to, as the readers take it: its
// files are copied in, not the G64 as one host file; one whose tables are cut off is
// refused.
TEST_F(G64Tools, ImgcopyCopiesTheFilesOfAG64Source) {
  const Bytes image = TwoFileImage();
  WriteFile(dir / "disk.d64", image);
  WriteFile(dir / "disk.g64", G64OfImage(image));
  // The target has the source's name and id, so that after the copy the two directory listings can
  // be equal as a whole.
  WriteFile(dir / "target.d64", BlankImage("G64 DISK", "GD"));
  ToolRun copied = Run("IMGCOPY", {"-q", "target.d64", "disk.g64"});
  EXPECT_EQ(copied.status, 0) << copied.output << copied.errors;
  EXPECT_EQ(Run("IMGDIR", {"-q", "target.d64"}).output, Run("IMGDIR", {"-q", "disk.d64"}).output);
  // A folder of its own, so that the listing holds only what IMGGET extracts and none of the
  // images.
  ScratchDir out;
  ASSERT_EQ(RunCompanion("IMGGET", {"-q", dir / "target.d64"}, out.path()).status, 0);
  EXPECT_EQ(FolderNames(out.path()), (std::vector<std::string>{"ONE.prg", "TWO.seq"}));
  EXPECT_EQ(ReadFile(out / "TWO.seq"), Bytes(100, 0x42));

  Bytes cut = G64OfImage(image);
  // 20 bytes keep the 12-byte header and two of the 84 track entries: the file is still known as a
  // G64, but its table is cut off.
  cut.resize(20);
  WriteFile(dir / "cut.g64", cut);
  const Bytes before = ReadFile(dir / "target.d64");
  ToolRun refused = Run("IMGCOPY", {"-q", "target.d64", "cut.g64"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find(Lines("ERROR: cut.g64: the G64 image cannot be read: ")), std::string::npos)
      << refused.errors;
  EXPECT_EQ(ReadFile(dir / "target.d64"), before);
}

TEST_F(G64Tools, ConvertingAD64WithErrorBytesAndBack) {
  Bytes image = TwoFileImage();
  // Error byte 1 means read fine. All blocks start with it, and the loop below then sets seven of
  // them.
  image.resize(kImageSize + kBlocks, 1);
  // Error bytes against the drive's numbers: 2 is 20, 3 is 21, 4 is 22, 5 is 23, 9 is 27 and 11 is
  // 29. Two of the seven cannot be kept: 21 on the single sector 4/0, and 20 on 18/0, without
  // whose header the disk could not be read back.
  const std::pair<std::pair<int, int>, uint8_t> errors[] = {
      {{1, 0}, 2}, {{1, 1}, 4}, {{35, 16}, 5}, {{2, 5}, 9}, {{3, 7}, 11}, {{4, 0}, 3}, {{18, 0}, 2}};
  for (const auto& [where, error] : errors) image[kImageSize + BlockOf(where.first, where.second)] = error;
  WriteFile(dir / "disk.d64", image);
  ToolRun to_g64 = Run("IMGCONV", {"-q", "disk.d64", "disk.G64"});
  EXPECT_EQ(to_g64.status, 0);
  EXPECT_EQ(to_g64.output,
            Lines("2 sectors are written as reading fine, as a G64 image has no form for their errors (the "
                  "first, 4/0, error 21)\n"));

  ToolRun back = Run("IMGCONV", {"-q", "disk.G64", "back.d64"});
  EXPECT_EQ(back.status, 0) << back.errors;
  std::string lines;
  // IMGCONV prints one digit a sector, the error byte in hexadecimal, so 11 on 3/7 is a B in
  // eighth place. Tracks 4 and 18 show only 1s, as their errors were not written.
  for (int t = 1; t <= 35; ++t) {
    std::string digits(static_cast<size_t>(MaxSectorOf(t) + 1), '1');
    if (t == 1) digits.replace(0, 2, "24");
    if (t == 2) digits[5] = '9';
    if (t == 3) digits[7] = 'B';
    if (t == 35) digits[16] = '5';
    lines += "Track " + std::to_string(t) + " " + digits + "\n";
  }
  lines +=
      "5 sectors were read with errors (error 20: 1, error 22: 1, error 23: 1, error 27: 1, error 29: 1); "
      "the image keeps their error bytes.\n";
  EXPECT_EQ(back.output, Lines(lines));
  Bytes expected = image;
  // 1/0 and 1/1 lie side by side, two sectors of 256 bytes. With no header or no data block there
  // is nothing to read, while the sectors with errors 23, 27 and 29 keep their bytes.
  std::fill_n(expected.begin() + static_cast<long>(SectorOffset(1, 0)), 512, 0);  // 20 and 22: zeros
  expected[kImageSize + BlockOf(4, 0)] = 1;
  expected[kImageSize + BlockOf(18, 0)] = 1;
  EXPECT_EQ(ReadFile(dir / "back.d64"), expected);

  // Error bytes that all read fine are not written back.
  Bytes fine = TwoFileImage();
  // Error byte 0 counts as reading fine too. The D64 that comes back has the plain length, without
  // the 683 bytes.
  fine.resize(kImageSize + kBlocks, 0);
  WriteFile(dir / "fine.d64", fine);
  ASSERT_EQ(Run("IMGCONV", {"-q", "fine.d64", "fine.g64"}).status, 0);
  ASSERT_EQ(Run("IMGCONV", {"-q", "fine.g64", "fine-back.d64"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "fine-back.d64"), TwoFileImage());
}

TEST_F(G64Tools, AFortyTrackG64BecomesAFortyTrackD64) {
  Bytes image = TwoFileImage();
  // Sector 17 is one past the last of track 40, so this offset is the length of a 40-track image,
  // 768 * 256 = 196,608. The added tracks hold $33, so that tracks lost on the way would show.
  image.resize(AnySectorOffset(40, 17), 0x33);
  WriteFile(dir / "forty.d64", image);
  ASSERT_EQ(Run("IMGCONV", {"-q", "forty.d64", "forty.g64"}).status, 0);
  ToolRun back = Run("IMGCONV", {"-q", "forty.g64", "back.d64"});
  EXPECT_NE(back.output.find(Lines("Track 40 11111111111111111\n")), std::string::npos)
      << back.output << back.errors;
  EXPECT_EQ(ReadFile(dir / "back.d64"), image);
}

// A G64 cut off after its tables has no header block: no tool lists, extracts or
// converts a disk it cannot read.
TEST_F(G64Tools, ADiskWhoseHeaderBlockCannotBeReadIsRefusedByEveryReader) {
  const Bytes g64 = G64OfImage(TwoFileImage());
  // The 12-byte header, 84 track offsets and 84 speeds, 684 bytes in all. The tables are whole, so
  // the refusal comes from track 18, whose offset now points past the file's end: no sync is found
  // there, error 21.
  WriteFile(dir / "tables.g64", Bytes(g64.begin(), g64.begin() + 12 + 84 * 8));
  const std::string line =
      "ERROR: The G64 image cannot be read: its header block, track 18 sector 0, cannot be read (error 21)\n";
  ScratchDir out;
  // The first string is the program, the rest its arguments.
  const std::vector<std::string> cases[] = {{"IMGDIR", "-q", "tables.g64"},
                                            {"IMGGET", "-q", "-d", out.path(), "tables.g64"},
                                            {"IMGCONV", "-q", "tables.g64", "t.d64"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    ToolRun run = Run(c[0], std::vector<std::string>(c.begin() + 1, c.end()));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, Lines(line));
  }
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
  EXPECT_FALSE(std::filesystem::exists(dir / "t.d64"));
}

TEST_F(G64Tools, ImgconvRefusesAndLeavesNothing) {
  const Bytes image = TwoFileImage();
  const Bytes g64 = G64OfImage(image);
  // 180,000 lies between the lengths of a 35-track and a 40-track image and fits neither with
  // error bytes, so it gets the list of lengths; the 1,000 bytes of short.d64 are less than any
  // disk and get a message of their own.
  const std::string odd_length =
      "ERROR: The image is 180,000 bytes: an image has 174,848, 196,608 or 205,312 (D64: 35, 40 or 42 "
      "tracks), 349,696 (D71), 533,248 (D80), 819,200 (D81) or 1,066,496 (D82), or one more byte a block "
      "with error bytes\n";
  struct Case {
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {{"disk.d64", "disk.img"},
       "ERROR: disk.img: the target's extension names its kind: .d64, .d71, .d81, .d80, .d82, .g64, .t64 or "
       ".tap\n"},
      {{"disk.d64", "copy.D64"}, "ERROR: disk.d64 is a D64 image already: copy the file to make another\n"},
      {{"disk.g64", "copy.g64"}, "ERROR: disk.g64 is a G64 image already: copy the file to make another\n"},
      {{"disk.d64", "taken.g64"}, "ERROR: taken.g64 already exists (-f replaces it)\n"},
      {{"cut.g64", "cut.d64"}, "ERROR: The G64 image cannot be read: its track table is cut off\n"},
      {{"short.d64", "short.g64"}, "ERROR: The image is 1,000 bytes, short of a whole disk's 174,848\n"},
      {{"odd.d64", "odd.g64"}, odd_length},
      // No image of any kind: said as such, whatever the target. (A D71 or a tape goes to
      // a D64 or a G64 file by file.)
      {{"odd.d64", "odd-too.d64"}, odd_length},
  };
  WriteFile(dir / "disk.d64", image);
  WriteFile(dir / "disk.g64", g64);
  // Three bytes that are no image: that the file exists is enough for the refusal, and they show
  // afterwards that it was not touched.
  WriteFile(dir / "taken.g64", {1, 2, 3});
  WriteFile(dir / "cut.g64", Bytes(g64.begin(), g64.begin() + 100));
  WriteFile(dir / "short.d64", Bytes(1000, 0));
  WriteFile(dir / "odd.d64", Bytes(180000, 0));
  // Taken after all the sources are written and before the first run, so any file a refused run
  // leaves behind makes the lists differ.
  const std::vector<std::string> names = FolderNames(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ToolRun run = Run("IMGCONV", c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, Lines(c.errors));
    EXPECT_EQ(FolderNames(dir.path()), names);
  }
  EXPECT_EQ(ReadFile(dir / "taken.g64"), (Bytes{1, 2, 3}));
  ToolRun forced = Run("IMGCONV", {"-q", "-f", "disk.d64", "taken.g64"});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(FolderNames(dir.path()), names);
  // Converting the replaced file back shows that it is a whole G64 now, not the old three bytes or
  // a part of the new ones.
  ASSERT_EQ(Run("IMGCONV", {"-q", "taken.g64", "again.d64"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "again.d64"), image);
}

TEST_F(G64Tools, AWriteCutShortLeavesNoTargetAndNoTemporaryFile) {
  if (UnderWine()) GTEST_SKIP() << "file-size limits are Linux's";
  WriteFile(dir / "disk.d64", TwoFileImage());
  ToolOptions limited;
  // The G64 of a 35-track disk takes about 252,000 bytes of track data, so the limit stops the
  // write partway.
  limited.file_size_limit = 100000;
  ToolRun run = Run("IMGCONV", {"-q", "disk.d64", "disk.g64"}, limited);
  // Not the 1 of the refusals above: here the conversion itself was accepted and the writing
  // failed.
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"disk.d64"});
}

}  // namespace
