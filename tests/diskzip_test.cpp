// diskzip run as the real binary, and diskmend of what it writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"
#include "tests/sample_images.h"

namespace {

using namespace testing_support;

const std::string kHead = "\r\nDiskZip - Make Zipcode disks from Retrox .D64 images\r\n";

class Diskzip : public ::testing::Test {
 protected:
  ToolRun Zip(const std::vector<std::string>& args) { return RunCompanion("diskzip", args, dir.path()); }
  ScratchDir dir;
};

TEST_F(Diskzip, DiskmendGivesBackEveryImage) {
  for (const SampleImage& sample : SampleImages()) {
    SCOPED_TRACE(sample.name);
    std::filesystem::remove_all(dir / "zip");
    std::filesystem::create_directory(dir / "zip");
    WriteFile(dir / "disk.d64", sample.bytes);
    ToolRun zipped = Zip({"disk.d64", "zip/GAME"});
    ASSERT_EQ(zipped.status, 0);
    ToolRun mended = RunTool(DiskmendBinary(), {"zip/GAME", "out"}, dir.path());
    ASSERT_EQ(mended.status, 0);
    EXPECT_EQ(ReadFile(dir / "out.D64"), sample.bytes);
    // Both tools print the same progress lines.
    const std::string diskmend_head = "\r\nDiskMend - Extract Zipcode disks to Retrox .D64 images\r\n";
    EXPECT_EQ(zipped.output.substr(kHead.size()), mended.output.substr(diskmend_head.size()));
  }
}

TEST_F(Diskzip, TakesThe35TracksOfEveryKindOfImage) {
  Bytes image = BlankImage("KINDS");
  // Error bytes are not kept, and it says so.
  Bytes with_errors = image;
  with_errors.insert(with_errors.end(), 683, 0);
  with_errors[174848 + 400] = 5;
  WriteFile(dir / "errors.d64", with_errors);
  ToolRun run = Zip({"-q", "errors.d64", "E"});
  EXPECT_EQ(run.output, "The error bytes are not kept: a Zipcode disk has none.\r\n");
  EXPECT_EQ(run.status, 0);
  // Forty and 42 tracks whose tracks past 35 are empty: the 35 tracks; with data
  // there, refused before any part file is made.
  for (size_t length : {196608, 205312}) {
    SCOPED_TRACE(length);
    Bytes longer = image;
    longer.resize(length, 0);
    WriteFile(dir / "longer.d64", longer);
    EXPECT_EQ(Zip({"-q", "longer.d64", "F"}).status, 0);
    for (const char* prefix : {"1!", "2!", "3!", "4!"}) {
      EXPECT_EQ(ReadFile(dir / (std::string(prefix) + "E")), ReadFile(dir / (std::string(prefix) + "F")));
      std::filesystem::remove(dir / (std::string(prefix) + "F"));
    }
    // The first byte of track 36, a byte inside track 37, the last byte of the image.
    const std::pair<size_t, std::string> past_35[] = {{174848, "36/0"},
                                                      {174848 + 256 * 20 + 7, "37/3"},
                                                      {length - 1, length == 196608 ? "40/16" : "42/16"}};
    for (const auto& [offset, block] : past_35) {
      Bytes data = longer;
      data[offset] = 1;
      WriteFile(dir / "longer.d64", data);
      run = Zip({"-q", "longer.d64", "G"});
      EXPECT_EQ(run.errors, "ERROR: Block " + block + " holds data, and a Zipcode disk has 35 tracks\r\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_FALSE(std::filesystem::exists(dir / "1!G"));
    }
  }
  // Both sides of a 5.25" disk, or a 3.5" disk, with or without error bytes: refused
  // before any part file is made.
  const std::pair<Bytes, std::string> others[] = {{KindImage(DiskKind::kD71).bytes, "D71"},
                                                  {KindImage(DiskKind::kD81).bytes, "D81"}};
  for (const auto& [other, kind] : others) {
    for (bool errors : {false, true}) {
      Bytes data = other;
      if (errors) data.resize(data.size() + data.size() / 256, 0);
      WriteFile(dir / "other.img", data);
      run = Zip({"-q", "other.img", "K"});
      EXPECT_EQ(run.errors,
                "ERROR: other.img is a " + kind + " image, and a Zipcode disk holds a 35-track disk\r\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_FALSE(std::filesystem::exists(dir / "1!K"));
    }
  }
  // A length no kind has.
  Bytes odd = image;
  odd.resize(180000, 0);
  WriteFile(dir / "odd.d64", odd);
  run = Zip({"-q", "odd.d64", "H"});
  EXPECT_EQ(run.errors,
            "ERROR: The image is 180,000 bytes: an image has 174,848, 196,608 or 205,312 (D64: 35, 40 or 42 "
            "tracks), 349,696 (D71), 533,248 (D80), 819,200 (D81) or 1,066,496 (D82), or one more byte a "
            "block with error bytes\r\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(Diskzip, PartsHoldTheirTracksBehindTheirHeaders) {
  WriteFile(dir / "disk.d64", BlankImage("X", "7Q"));
  ASSERT_EQ(Zip({"disk.d64", "GAME"}).status, 0);
  const size_t kFillRecord = 3;
  // A blank disk is fill records but for track 18's first two sectors.
  const size_t expected_sizes[4] = {4 + 168 * kFillRecord, 2 + 168 * kFillRecord, 0, 2 + 175 * kFillRecord};
  for (int part = 1; part <= 4; ++part) {
    Bytes bytes = ReadFile(dir / (std::to_string(part) + "!GAME"));
    if (part == 1) {
      EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0xFE, 0x03, '7', 'Q'}));
    } else {
      EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 2), (Bytes{0x00, 0x04}));
    }
    if (part != 3) {
      EXPECT_EQ(bytes.size(), expected_sizes[part - 1]) << part;
    }
    size_t first_record = part == 1 ? 4 : 2;
    int first_track = std::vector<int>{1, 9, 17, 26}[static_cast<size_t>(part - 1)];
    EXPECT_EQ(bytes[first_record], 0x40 | first_track);  // fill record, track, sector 0
    EXPECT_EQ(bytes[first_record + 1], 0);
  }
}

TEST_F(Diskzip, NeverReplacesAPartFile) {
  WriteFile(dir / "disk.d64", BlankImage());
  WriteFile(dir / "3!GAME", {1, 2});
  ToolRun run = Zip({"disk.d64", "GAME"});
  EXPECT_EQ(run.output, kHead);
  EXPECT_EQ(run.errors, "ERROR: 3!GAME already exists\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "1!GAME"));
  EXPECT_EQ(ReadFile(dir / "3!GAME"), (Bytes{1, 2}));
}

// A part that appears while the run makes the others (another run, a user): the run
// stops there, and the parts it made before go, so no set is left half made.
TEST_F(Diskzip, APartMadeMeanwhileEndsTheRunWithoutTheEarlierParts) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  WriteFile(dir / "disk.d64", BlankImage());
  for (int part = 1; part <= 4; ++part) {
    const std::string name = std::to_string(part) + "!GAME";
    SCOPED_TRACE(name);
    // The part's move into place finds its name taken, as if made just before.
    ToolOptions taken;
    taken.wrapper = {"/usr/bin/strace",
                     "-o",
                     "/dev/null",
                     "-P",
                     name,
                     "-e",
                     "trace=renameat2",
                     "-e",
                     "inject=renameat2:error=EEXIST"};
    ToolRun run = RunCompanion("diskzip", {"-q", "disk.d64", "GAME"}, dir.path(), taken);
    EXPECT_EQ(run.errors, "ERROR: " + name + " already exists\r\n");
    EXPECT_EQ(run.status, 1);
    // No part of the run stays, nor a temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename(), "disk.d64");
    }
  }
}

TEST_F(Diskzip, UsageShortImagesAndMissingImages) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"a"}, {"a", "b", "c"}}) {
    ToolRun run = Zip(args);
    EXPECT_EQ(run.output, kHead);
    EXPECT_EQ(run.errors, "Usage: diskzip [-q] <d64 image> <zipcode file>\r\n");
    EXPECT_EQ(run.status, 1);
  }
  WriteFile(dir / "short.d64", Bytes(kImageSize - 1, 0));
  ToolRun run = Zip({"short.d64", "GAME"});
  EXPECT_EQ(run.output, kHead);
  EXPECT_EQ(run.errors, "Runtime error 100 at 0060:0012: short.d64: read past the end of the file.\r\n");
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(Zip({"missing.d64", "GAME"}).status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "1!GAME"));
}

}  // namespace
