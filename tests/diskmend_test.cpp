// diskmend run as the real binary: round trips, every way a run ends, and what the
// image holds then.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/image_fixture.h"
#include "tests/run_tool.h"
#include "tests/sample_images.h"
#include "tests/zipcode_encoder.h"

namespace {

using namespace testing_support;

// The expected output of failed runs and of usage runs starts with this banner too, so a test adds
// just the text that follows it. Lines end in CR LF, and the comparisons are byte for byte.
const std::string kHead = "\r\nDiskMend - Extract Zipcode disks to Retrox .D64 images\r\n";
const std::string kUsage = "Usage: diskmend <zipcode file> <d64 image>\r\n";

// The image length of tracks 1 to the given one: where the next track would begin.
size_t TracksLength(int tracks) {
  // A track has 21 sectors of 256 bytes in the first zone, so TracksLength(4) is 4 * 21 * 256 =
  // 21504, which is also the offset of track 5.
  return SectorOffset(tracks + 1, 0);
}

// GoogleTest builds a new fixture object for each test, so a test starts with its own scratch
// folder, while several runs inside one test share that folder and find what earlier runs left
// there.
class Diskmend : public ::testing::Test {
 protected:
  // The tool runs with the scratch folder as its working folder, so bare names such as "GAME" and
  // "out" in the arguments are the files that the test reaches through dir.
  ToolRun Run(const std::vector<std::string>& args, const ToolOptions& options = {}) {
    return RunTool(DiskmendBinary(), args, dir.path(), options);
  }
  // The default name carries the ".D64" that the tool adds to "out". file_size throws when the
  // file does not exist, so a missing image fails the test instead of counting as length 0.
  size_t ImageLength(const std::string& name = "out.D64") { return std::filesystem::file_size(dir / name); }
  ScratchDir dir;
};

TEST_F(Diskmend, WrongNumberOfArgumentsPrintsUsageAndCreatesNothing) {
  // The count alone does not decide: the last case has two arguments, but its image name is a
  // single space and still gets the usage text. Three arguments are refused even when two are
  // empty, and "GAME out" in one argument is not split.
  for (std::vector<std::string> args : {std::vector<std::string>{},
                                        {"GAME"},
                                        {"GAME", "out", "x"},
                                        {"GAME", "", ""},
                                        {"GAME out"},
                                        {"GAME", " "}}) {
    ToolRun run = Run(args);
    EXPECT_EQ(run.output, kHead + kUsage);
    EXPECT_EQ(run.status, 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(Diskmend, MistypedDiskNameLeavesTheImageUntouched) {
  // No 1!GAEM: the image, and the file a link of that name points to, keep every byte.
  WriteZipcode(dir.path(), "GAME", EncodeZipcode(BlankImage()));
  WriteFile(dir / "precious.d64", Bytes(1000, 0x5A));
  std::filesystem::create_symlink("precious.d64", dir / "game.d64");
  // The three names cover an image reached through a link, an existing image and one that does not
  // exist yet. They hold ".d64", so the tool uses them unchanged.
  for (std::string image : {"game.d64", "precious.d64", "new.d64"}) {
    ToolRun run = Run({"GAEM", image});
    EXPECT_EQ(run.output, kHead + "Error opening file\r\n");
    EXPECT_EQ(run.status, 2);
  }
  EXPECT_EQ(ReadFile(dir / "precious.d64"), Bytes(1000, 0x5A));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.d64"));
}

TEST_F(Diskmend, RoundTripsEveryKindOfImageInEveryRecordOrder) {
  for (const SampleImage& image : SampleImages()) {
    for (RecordOrder order : {RecordOrder::kReal, RecordOrder::kAscending, RecordOrder::kShuffled}) {
      ZipcodeDisk disk = EncodeZipcode(
          image.bytes, order, 7, image.block_escapes ? EscapeChoice::kBlockNumber : EscapeChoice::kRarest);
      WriteZipcode(dir.path(), "GAME", disk);
      ToolRun run = Run({"GAME", "out"});
      // out.D64 stays in place between rounds, and the three orders of one sample give the same
      // image. A failed run could leave the previous round's file looking right, so the status
      // must stop the test first.
      ASSERT_EQ(run.status, 0) << image.name;
      EXPECT_EQ(run.output, kHead + ProgressLines(disk)) << image.name;
      EXPECT_EQ(ReadFile(dir / "out.D64"), image.bytes) << image.name << " order " << static_cast<int>(order);
    }
  }
}

TEST_F(Diskmend, ProgressLinesCarryOneDigitPerRecordOfTheZone) {
  ZipcodeDisk disk = EncodeZipcode(SampleImages()[3].bytes);  // random: raw records throughout
  WriteZipcode(dir.path(), "GAME", disk);
  ToolRun run = Run({"GAME", "out"});
  std::string expected = kHead;
  for (int t = 1; t <= 35; ++t) {
    // The sectors per track by zone: 21 up to track 17, 19 up to 24, 18 up to 30, then 17. That
    // makes 357 + 133 + 108 + 85 = 683 digits. They are spelled out here so that the check does
    // not lean on ProgressLines.
    int digits = t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
    expected += "Track " + std::to_string(t) + " " + std::string(static_cast<size_t>(digits), '3') + "\r\n";
  }
  EXPECT_EQ(run.output, expected);
}

TEST_F(Diskmend, CompleteRunOutputByteForByte) {
  // A zero image in real order is fill records only: a "2" for every sector.
  WriteZipcode(dir.path(), "GAME", EncodeZipcode(Bytes(kImageSize, 0)));
  ToolRun run = Run({"GAME", "game"});
  // Banner and progress lines are written out here without kHead or ProgressLines, so a mistaken
  // edit to either of those cannot change this expectation along with it.
  std::string expected = "\r\nDiskMend - Extract Zipcode disks to Retrox .D64 images\r\n";
  for (int track = 1; track <= 35; ++track) {
    size_t records = track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
    expected += "Track " + std::to_string(track) + " " + std::string(records, '2') + "\r\n";
  }
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "game.D64"), Bytes(kImageSize, 0));
}

TEST_F(Diskmend, TerminalGetsTheSameBytes) {
  // Shuffled records give the digits of a line an order of their own, which ProgressLines takes
  // from the encoded disk.
  ZipcodeDisk disk = EncodeZipcode(SampleImages()[2].bytes, RecordOrder::kShuffled);
  WriteZipcode(dir.path(), "GAME", disk);
  ToolOptions options;
  options.terminal = true;
  ToolRun run = Run({"GAME", "out"}, options);
  EXPECT_EQ(run.output, kHead + ProgressLines(disk));
  EXPECT_EQ(run.status, 0);
}

TEST_F(Diskmend, ImageNameGetsD64UnlessItHoldsLowerCaseD64) {
  WriteZipcode(dir.path(), "G", EncodeZipcode(Bytes(kImageSize, 0)));
  // The test for the suffix is case sensitive and looks anywhere in the name: "old.d64.bak" is
  // kept although it ends otherwise, and "GAME.D64" gets a second ".D64".
  const std::pair<std::string, std::string> cases[] = {{"game", "game.D64"},
                                                       {"game.d64", "game.d64"},
                                                       {"GAME.D64", "GAME.D64.D64"},
                                                       {"old.d64.bak", "old.d64.bak"}};
  for (const auto& [argument, file] : cases) {
    ASSERT_EQ(Run({"G", argument}).status, 0);
    EXPECT_EQ(ImageLength(file), kImageSize) << argument;
  }
}

TEST_F(Diskmend, MissingOrReadOnlyPartIsFoundBeforeTheImageIsTouched) {
  ZipcodeDisk disk = EncodeZipcode(BlankImage());
  for (int part = 1; part <= 4; ++part) {
    for (bool read_only : {false, true}) {
      WriteZipcode(dir.path(), "GAME", disk);
      // The earlier image is longer than a D64 and has a fill of its own, so emptying it,
      // shortening it or writing over its start would show in the comparison below.
      WriteFile(dir / "out.D64", Bytes(500000, 0xAA));  // an earlier image
      std::filesystem::path missing = dir / (std::to_string(part) + "!GAME");
      // A part that can be read but not written ends the run just as a missing one does, with the
      // same message and status.
      if (read_only) {
        ::chmod(missing.c_str(), 0444);
      } else {
        std::filesystem::remove(missing);
      }
      ToolRun run = Run({"GAME", "out"});
      EXPECT_EQ(run.output, kHead + "Error opening file\r\n");
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(ReadFile(dir / "out.D64"), Bytes(500000, 0xAA)) << part;
      // The next round writes the four parts again, so the part must be writable by then.
      if (read_only) ::chmod(missing.c_str(), 0644);
    }
  }
}

TEST_F(Diskmend, ReadOnlyImageIsRefusedWhenItIsCreated) {
  WriteZipcode(dir.path(), "GAME", EncodeZipcode(BlankImage()));
  WriteFile(dir / "out.D64", Bytes(10, 1));
  ::chmod((dir / "out.D64").c_str(), 0444);
  // The parts are fine here, so the run gets as far as creating the image. The exit status equals
  // the runtime error number: 5 for a read-only file or a folder in its place, 3 for a path whose
  // folder does not exist.
  ToolRun run = Run({"GAME", "out"});
  EXPECT_EQ(run.output, kHead + "Runtime error 005 at 0030:0011.\r\n");
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(ReadFile(dir / "out.D64"), Bytes(10, 1));
  // The folder carries the suffix because the argument "folder" becomes "folder.D64".
  std::filesystem::create_directory(dir / "folder.D64");
  EXPECT_EQ(Run({"GAME", "folder"}).status, 5);
  EXPECT_EQ(Run({"GAME", "nodir/x"}).output, kHead + "Runtime error 003 at 0030:0011.\r\n");
}

TEST_F(Diskmend, TheImageReplacesALongerFileAndGoesIntoANamedPipe) {
  const Bytes image = SampleImages()[2].bytes;
  WriteZipcode(dir.path(), "GAME", EncodeZipcode(image));
  // With 500000 bytes in place and 174848 to write, an image written without cutting the old file
  // would keep a tail of 0xAA.
  WriteFile(dir / "out.D64", Bytes(500000, 0xAA));
  ASSERT_EQ(Run({"GAME", "out"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "out.D64"), image);

  // A pipe cannot be emptied, and needs no emptying.
  const std::string fifo = dir / "pipe.d64";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  Bytes received;
  // Opening a named pipe for writing waits for a reader, so the reader must run in its own thread
  // and start before the tool, or Run would not return.
  std::thread reader([&] { received = ReadFile(fifo); });
  ToolRun run = Run({"GAME", "pipe.d64"});
  // A reader still waiting for a writer is let go.
  if (int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  // The join must come before received is read, since the other thread writes it. If the tool
  // failed before opening the pipe, the brief open above gives the reader its end of file, so the
  // join still returns.
  reader.join();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(received, image);
}

TEST_F(Diskmend, PartFilesTakeOnlyTheirOwnTracks) {
  // Any header bytes, and records behind a part's last track, change nothing.
  Bytes image = SampleImages()[2].bytes;
  ZipcodeDisk disk = EncodeZipcode(image);
  for (int part = 0; part < 4; ++part) {
    // The header is 4 bytes in part 1 and 2 bytes in the others. Overwriting more than that would
    // damage the first record.
    std::fill_n(disk.parts[part].begin(), part == 0 ? 4 : 2, 0xC5);
    std::string digits;
    // The added track is the one after the part's last: parts 1 to 3 end at tracks 8, 16 and 25.
    // Part 4 ends the disk, so it gets a second track 35. The 0x11 data would show in the image if
    // these records were used.
    Bytes next_track = EncodeTrack(Bytes(kImageSize, 0x11),
                                   part == 0   ? 9
                                   : part == 1 ? 17
                                   : part == 2 ? 26
                                               : 35,
                                   RecordOrder::kAscending, 1, digits);
    disk.parts[part].insert(disk.parts[part].end(), next_track.begin(), next_track.end());
  }
  WriteZipcode(dir.path(), "GAME", disk);
  ToolRun run = Run({"GAME", "out"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "out.D64"), image);
}

TEST_F(Diskmend, PartFilesLieInTheDiskNamesFolder) {
  std::filesystem::create_directories(dir / "zips");
  std::filesystem::create_directories(dir / "work");
  ZipcodeDisk disk = EncodeZipcode(BlankImage());
  WriteZipcode(dir / "zips", "GAME", disk);
  // RunTool is called directly because the working folder must be "work": the parts are found as
  // ../zips/1!GAME and so on, while the image lands in the working folder.
  ToolRun run = RunTool(DiskmendBinary(), {"../zips/GAME", "out"}, dir / "work");
  EXPECT_EQ(run.output, kHead + ProgressLines(disk));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "work/out.D64"), BlankImage());
  // The prefix never goes in front of the folder.
  std::filesystem::create_directory(dir / "1!sub");
  WriteFile(dir / "1!sub/GAME", disk.parts[0]);
  run = Run({"sub/GAME", "out"});
  EXPECT_EQ(run.output, kHead + "Error opening file\r\n");
}

TEST_F(Diskmend, NeverCreatesItsImageOverOneOfItsPartFiles) {
  ZipcodeDisk disk = EncodeZipcode(BlankImage());
  WriteZipcode(dir.path(), "GAME.d64", disk);
  std::filesystem::create_symlink("3!GAME.d64", dir / "link.d64");
  // The disk name holds ".d64", so these image names are not extended and really meet the parts:
  // by plain name, through a link and by another spelling of the path. Comparing the names as text
  // would miss the last two.
  for (std::string image : {"2!GAME.d64", "link.d64", "./4!GAME.d64"}) {
    SCOPED_TRACE(image);
    ToolRun run = Run({"GAME.d64", image});
    EXPECT_EQ(run.output, kHead + "Error opening file\r\n");
    EXPECT_EQ(run.status, 2);
    for (int part = 1; part <= 4; ++part) {
      EXPECT_EQ(ReadFile(dir / (std::to_string(part) + "!GAME.d64")), disk.parts[part - 1]);
    }
  }
  // Another name next to them is fine.
  EXPECT_EQ(Run({"GAME.d64", "copy.d64"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "copy.d64"), BlankImage());
}

TEST_F(Diskmend, LongNamesAreUsedWhole) {
  // Paths over 79 and over 255 bytes, through nested folders; a file named by the
  // first 79 bytes of the image path is never touched.
  std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e') + "/" + std::string(60, 'f') + "/" +
                     std::string(60, 'g');
  std::filesystem::create_directories(dir / deep);
  ZipcodeDisk disk = EncodeZipcode(BlankImage());
  WriteZipcode(dir / deep, "GAME", disk);
  // deep is 4 * 60 + 3 = 243 bytes, so the image paths are 104 and 243 + 1 + 104 = 348 bytes long:
  // one passes 79 bytes, the other passes 255 as well.
  for (std::string image : {std::string(100, 'i') + ".d64", deep + "/" + std::string(100, 'i') + ".d64"}) {
    SCOPED_TRACE(image.size());
    std::string first79 = image.substr(0, 79);
    // The decoy is made for the first path alone, whose first 79 bytes are a plain file name. In
    // the second path they contain a slash.
    if (first79.find('/') == std::string::npos) WriteFile(dir / first79, {1, 2, 3});
    ToolRun run = Run({deep + "/GAME", image});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(dir / image), BlankImage());
    if (first79.find('/') == std::string::npos) {
      EXPECT_EQ(ReadFile(dir / first79), (Bytes{1, 2, 3}));
    }
  }
  // A name part the host refuses as too long is path not found.
  WriteZipcode(dir.path(), "GAME", disk);
  ToolRun run = Run({"GAME", std::string(300, 'n')});
  EXPECT_EQ(run.output, kHead + "Runtime error 003 at 0030:0011.\r\n");
  EXPECT_EQ(run.status, 3);
}

// A part 1 of four good tracks, three good records of track 5 (sectors 0 to 2, fill
// records) and then the bytes of a case.
class BadRecord : public Diskmend {
 protected:
  // Parts 2 to 4 are bare headers: they must exist because the tool opens the parts before it
  // starts, but the run ends in track 5, before their records are needed. The tail starts where
  // the fourth record of track 5 is due.
  ToolRun RunWithTail(const Bytes& tail) {
    Bytes part = PartHeader(1);
    for (int t = 1; t <= 4; ++t) {
      std::string digits;
      Bytes records = EncodeTrack(Bytes(kImageSize, 0), t, RecordOrder::kAscending, 1, digits);
      part.insert(part.end(), records.begin(), records.end());
    }
    for (uint8_t s = 0; s < 3; ++s) {
      Bytes record = FillRecord(0x45, s, 0x99);
      part.insert(part.end(), record.begin(), record.end());
    }
    part.insert(part.end(), tail.begin(), tail.end());
    WriteFile(dir / "1!GAME", part);
    for (int later = 2; later <= 4; ++later)
      WriteFile(dir / (std::to_string(later) + "!GAME"), PartHeader(later));
    return Run({"GAME", "out"});
  }
  // There is no line end after "222", because the tool prints a digit per record as it goes and
  // its error text follows on the same line.
  std::string Before() const {
    std::string out = kHead;
    for (int t = 1; t <= 4; ++t) out += "Track " + std::to_string(t) + " " + std::string(21, '2') + "\r\n";
    return out + "Track 5 222";
  }
};

TEST_F(BadRecord, EachEndsTheRunInItsTrack) {
  const Bytes sector100(100, 7);
  const Bytes sector256(256, 7);
  Bytes after(300, 0x01);  // bytes that would follow in the file
  // The 300 extra bytes are more than a whole sector, so a case built with them fails because of
  // its record and not because the file ends.
  auto with_after = [&](Bytes record) {
    record.insert(record.end(), after.begin(), after.end());
    return record;
  };
  // A 0x85 record is that byte, the sector, L, the escape E and then L data bytes, where E starts
  // a triple of E, count and value. In "expansion one byte past the sector" the triples give 255 +
  // 2 = 257 bytes. In "exactly 256 bytes" they give 255, the literal 9 makes 256, and a count of 0
  // adds nothing, so the record is good.
  struct Case {
    const char* what;
    Bytes tail;
    // The method digit is printed once the track and sector bytes have been accepted and before
    // the rest is read. Cases that fail on those two bytes therefore have no digit, and later
    // failures start with 1, 2 or 3.
    std::string text;  // printed after "Track 5 222"
    // Status 100 belongs to a file that ends at a track, sector, L, E or count byte. An end inside
    // the data, at a repeat value or at a fill value is reported as corruption, with status 2.
    int status;
  } cases[] = {
      {"track byte of another track", with_after({0x06, 3, 0}), "File is corrupted.\r\n", 2},
      {"track bits wrong under a method", with_after(FillRecord(0x44, 3, 0)), "File is corrupted.\r\n", 2},
      {"sector above MaxSector", with_after(FillRecord(0x45, 21, 0)), "File is corrupted.\r\n", 2},
      {"sector 255", with_after(FillRecord(0x45, 255, 0)), "File is corrupted.\r\n", 2},
      {"sector seen before", with_after(FillRecord(0x45, 1, 0x99)), "File is corrupted.\r\n", 2},
      {"end at the track byte", {}, "Runtime error 100 at 0031:0011.\r\n", 100},
      {"end at the sector byte", {0x85}, "Runtime error 100 at 0031:0012.\r\n", 100},
      {"end at L", {0x85, 3}, "1Runtime error 100 at 0031:0013.\r\n", 100},
      {"end at E", {0x85, 3, 5}, "1Runtime error 100 at 0031:0014.\r\n", 100},
      {"end at a data byte", {0x85, 3, 5, 0xEE, 'a', 'b'}, "1File is corrupted.\r\n", 2},
      {"end at the count", {0x85, 3, 5, 0xEE, 'a', 0xEE}, "1Runtime error 100 at 0031:0016.\r\n", 100},
      {"end at the value", {0x85, 3, 5, 0xEE, 0xEE, 4}, "1File is corrupted.\r\n", 2},
      {"end at the fill value", {0x45, 3}, "2File is corrupted.\r\n", 2},
      {"raw sector with 100 bytes left", RawRecord(0x05, 3, sector100), "3File is corrupted.\r\n", 2},
      {"raw sector with 255 bytes left", RawRecord(0x05, 3, Bytes(255, 1)), "3File is corrupted.\r\n", 2},
      {"escape as the last of L bytes", with_after({0x85, 3, 2, 0xEE, 'a', 0xEE}), "1File is corrupted.\r\n",
       2},
      {"escape as the next-to-last of L bytes", with_after({0x85, 3, 2, 0xEE, 0xEE, 5}),
       "1File is corrupted.\r\n", 2},
      {"escape at the end of L and of the file", {0x85, 3, 1, 0xEE, 0xEE}, "1File is corrupted.\r\n", 2},
      {"expansion one byte past the sector", with_after({0x85, 3, 6, 0xEE, 0xEE, 255, 1, 0xEE, 2, 1}),
       "1File is corrupted.\r\n", 2},
      // Good records, after which the file ends where the next track byte is due.
      {"an empty triple", {0x85, 3, 4, 0xEE, 0xEE, 0, 1, 9}, "1Runtime error 100 at 0031:0011.\r\n", 100},
      {"exactly 256 bytes, then an empty triple",
       {0x85, 3, 7, 0xEE, 0xEE, 255, 1, 9, 0xEE, 0, 0},
       "1Runtime error 100 at 0031:0011.\r\n",
       100},
      {"literal as byte 257", with_after({0x85, 3, 5, 0xEE, 0xEE, 255, 1, 9, 9}), "1File is corrupted.\r\n",
       2},
  };
  for (const Case& c : cases) {
    ToolRun run = RunWithTail(c.tail);
    EXPECT_EQ(run.output, Before() + c.text) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what;
    // The three good records of track 5 are not in the image: a track is written once it is
    // complete, so the file stops after track 4.
    EXPECT_EQ(ImageLength(), TracksLength(4)) << c.what;
  }
}

TEST_F(Diskmend, ShortPartFileEndsAtTheFirstRecord) {
  ZipcodeDisk disk = EncodeZipcode(Bytes(kImageSize, 0));
  // A short header is no error in itself. The run fails at the first track byte, after "Track 1 "
  // is printed and the image has been created empty.
  disk.parts[0] = {0xFE, 0x03};  // shorter than its header
  WriteZipcode(dir.path(), "GAME", disk);
  ToolRun run = Run({"GAME", "out"});
  EXPECT_EQ(run.output, kHead + "Track 1 Runtime error 100 at 0031:0011.\r\n");
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(ImageLength(), 0u);
}

TEST_F(Diskmend, ImageWriteCutShortIsError101OnTheProgressLine) {
  ZipcodeDisk disk = EncodeZipcode(SampleImages()[2].bytes);
  WriteZipcode(dir.path(), "GAME", disk);
  ToolOptions options;
  // The limit is 3 * 21 * 256 + 100 = 16228 bytes, so the write of track 4 is cut after 100 bytes.
  // Its digits are complete by then, because the write follows the decoding.
  options.file_size_limit = TracksLength(3) + 100;
  ToolRun run = Run({"GAME", "out"}, options);
  EXPECT_EQ(run.output, kHead + ProgressLines(disk, 1, 3) + "Track 4 " + disk.digits[4] +
                            "Runtime error 101 at 0030:0012.\r\n");
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(ImageLength(), TracksLength(3) + 100);
}

TEST_F(Diskmend, FullStandardOutputEndsWith101) {
  WriteZipcode(dir.path(), "GAME", EncodeZipcode(Bytes(kImageSize, 0)));
  ToolOptions options;
  options.stdout_path = "/dev/full";
  EXPECT_EQ(Run({"GAME", "out"}, options).status, 101);
  // The usage text alone normally ends with status 0, so this shows that its failed output is
  // noticed as well.
  EXPECT_EQ(Run({}, options).status, 101);
  ToolOptions closed;
  closed.closed_pipe = true;
  EXPECT_EQ(Run({"GAME", "out"}, closed).status, 101);
}

TEST_F(Diskmend, InterruptWhileBlockedEndsByTheSignalAfterItsPendingOutput) {
  WriteZipcode(dir.path(), "GAME", EncodeZipcode(BlankImage()));
  ASSERT_EQ(::mkfifo((dir / "out.D64").c_str(), 0644), 0);  // nobody reads it: the open blocks
  ToolOptions options;
  // The delay gives the tool time to open its parts and block on the pipe before the signal comes.
  options.interrupt_after_ms = 200;
  ToolRun run = Run({"GAME", "out"}, options);
  EXPECT_EQ(run.signal, SIGINT);
  EXPECT_EQ(run.output, kHead);  // the banner was still pending in the pipe's piece
}

TEST_F(Diskmend, InterruptStopsTheShellLoopAroundIt) {
  // The loop would run the tool three times; a death by SIGINT makes bash stop.
  WriteZipcode(dir.path(), "GAME", EncodeZipcode(BlankImage()));
  ASSERT_EQ(::mkfifo((dir / "out.D64").c_str(), 0644), 0);
  // bash takes the first argument after the command string as $0, which here is the path of the
  // tool.
  std::string loop = "for i in 1 2 3; do \"$0\" GAME out; echo next; done; echo after";
  ToolOptions options;
  options.interrupt_after_ms = 200;
  // The signal goes to the whole group, as Ctrl-C on a terminal does. bash waits for the running
  // command and stops the loop if that command died of SIGINT. A tool that caught the signal and
  // exited normally would let the loop go on.
  options.interrupt_group = true;
  ToolRun run = RunTool("/bin/bash", {"-c", loop, DiskmendBinary()}, dir.path(), options);
  EXPECT_EQ(run.output.find("next"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("after"), std::string::npos) << run.output;
  // bash may end by the signal itself or report it as status 128 + 2 = 130.
  EXPECT_TRUE(run.signal == SIGINT || run.status == 130) << run.status;
}

}  // namespace
