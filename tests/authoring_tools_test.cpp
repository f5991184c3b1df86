// The tools that author a disk: names in escapes and glyphs, the escaped listing that
// types back, the disk's header changed in place, IMGNEW's kinds and the 35-track disk
// given five more tracks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/companion_test.h"
#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

class Authoring : public CompanionTest {};

ToolOptions Utf8() {
  ToolOptions options;
  options.locale = "C.UTF-8";
  return options;
}

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7);
  return b;
}

// Names no typing of plain letters gives: lower-case bytes, a backslash, a quote, a
// control byte, graphics, a tail behind the first $A0 with an $A0 of its own.
const std::string kAwkwardNames[] = {
    std::string("\x61\x62\x63", 3),       "A\\B\"C", std::string("\x05\xC1\xB0\xDD", 4),
    std::string("GAME\xA0,8,1\xA0X", 11), "SPACE  ",
};

TEST_F(Authoring, TheEscapedListingTypesBackToTheSameBytes) {
  KindImage disk(DiskKind::kD64,
                 std::string("MY,DISK\xA0"
                             "1",
                             9),
                 std::string("\x61,", 2));
  for (int i = 0; i < 5; ++i) {
    disk.PutEntry(1, i, 0x82, 35, 16 - i, kAwkwardNames[i], 1);
    disk.PutChain({{35, 16 - i}}, Data(20, static_cast<uint8_t>(i)));
  }
  WriteFile(dir / "disk.d64", disk.bytes);
  ToolRun run = Run("IMGDIR", {"-q", "--escaped", "disk.d64"}, Utf8());
  EXPECT_EQ(run.output,
            "0 \"MY\\x2CDISK\\xA01\"  \\x61\\x2C 2A\r\n"
            "1    \"\\x61\\x62\\x63\"     PRG\r\n"
            "1    \"A\\\\B\\x22C\"        PRG\r\n"
            "1    \"\\x05\\xC1\\xB0\\xDD\" PRG\r\n"
            "1    \"GAME\",8,1\\xA0X    PRG\r\n"
            "1    \"SPACE  \"          PRG\r\n"
            "659 BLOCKS FREE.\r\n");

  // Each name and the header typed back as the listing shows them (between the
  // quotes, the tail behind the closing one) give the same bytes.
  const std::string typed[] = {"\\x61\\x62\\x63", "A\\\\B\\x22C", "\\x05\\xC1\\xB0\\xDD", "GAME\",8,1\\xA0X",
                               "SPACE  "};
  KindImage blank(DiskKind::kD64, "BLANK", "01");
  for (int i = 0; i < 5; ++i) {
    blank.PutEntry(1, i, 0x82, 35, 16 - i, "F" + std::to_string(i), 1);
    blank.PutChain({{35, 16 - i}}, Data(20, static_cast<uint8_t>(i)));
  }
  WriteFile(dir / "blank.d64", blank.bytes);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(Run("IMGREN", {"-q", "blank.d64", "F" + std::to_string(i), typed[i]}).status, 0) << typed[i];
  }
  ASSERT_EQ(Run("IMGREN", {"-q", "--disk", "MY\\x2CDISK\\xA01,\\x61\\x2C", "blank.d64"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "blank.d64"), disk.bytes);

  // Typed with escapes, each name picks its entry in every tool that takes names.
  EXPECT_EQ(Run("IMGDEL", {"-q", "disk.d64", "\\x61\\x62\\x63", "\\x05\\xC1*"}, Utf8()).output,
            "   ♠\U0001FB72\U0001FB78 - 1 block freed\r\n   E♠┌│ - 1 block freed\r\n");
}

// The header of every kind: the name, the id (on a D81 its copies in both map sectors
// too) and the DOS type, each written as typed, nothing else changed.
TEST_F(Authoring, ImgrenSetsTheDiskNameIdAndDosTypeOnEveryKind) {
  for (DiskKind kind : {DiskKind::kD64, DiskKind::kD64Forty, DiskKind::kD71, DiskKind::kD81}) {
    KindImage disk(kind, "OLD NAME", "01");
    KindImage expected(kind, std::string("NEW\xC1\x61", 5), "Z9");
    const bool d81 = kind == DiskKind::kD81;
    uint8_t* dos_type = expected.Sector(d81 ? 40 : 18, 0) + (d81 ? 0x19 : 0xA5);
    dos_type[0] = '2';
    dos_type[1] = 'B';
    WriteFile(dir / "disk.img", disk.bytes);
    ToolRun run = Run("IMGREN", {"-q", "--disk", "new♠\\x61,z9", "--dos-type", "2B", "disk.img"}, Utf8());
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string dos = d81 ? "3D" : "2A";
    EXPECT_EQ(run.output, "   \"OLD NAME        \" 01 " + dos + " - now \"NEW♠♠           \" Z9 2B\r\n");
    EXPECT_TRUE(ReadFile(dir / "disk.img") == expected.bytes) << static_cast<int>(kind);
    EXPECT_TRUE(Problems("disk.img").empty());
  }
  // A name alone keeps the id; an empty one is all padding.
  WriteFile(dir / "disk.d64", KindImage(DiskKind::kD64, "OLD", "01").bytes);
  ASSERT_EQ(Run("IMGREN", {"-q", "--disk", "ONLY NAME", "disk.d64"}).status, 0);
  ASSERT_EQ(Run("IMGREN", {"-q", "--disk", ",AB", "disk.d64"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "disk.d64"), KindImage(DiskKind::kD64, "", "AB").bytes);
}

TEST_F(Authoring, ImgrenRefusesAHeaderItCannotWrite) {
  const Bytes image = KindImage(DiskKind::kD81, "DISK", "01").bytes;
  WriteFile(dir / "disk.d81", image);
  const std::string usage =
      "Usage: IMGREN [-q] [-l] [-t TYPE] [-L|-U] [--disk NAME,ID] [--dos-type XX] [--partition NAME]... "
      "<.D64 file> [<name> [<new "
      "name>]]\r\n";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--disk", "SEVENTEEN BYTES!!,01", "disk.d81"},
       "ERROR: A disk name holds up to 16 bytes: SEVENTEEN BYTES!!\r\n"},
      {{"--disk", "NAME,1", "disk.d81"}, "ERROR: An id holds 2 bytes: 1\r\n"},
      {{"--disk", "NAME,ABC", "disk.d81"}, "ERROR: An id holds 2 bytes: ABC\r\n"},
      {{"--disk", "N\\xZZ,01", "disk.d81"}, "ERROR: \\x stands before two hex digits: N\\xZZ\r\n"},
      {{"--dos-type", "3", "disk.d81"}, "ERROR: A DOS type holds 2 bytes: 3\r\n"},
      {{"--disk", "NAME,01", "disk.d81", "FILE"}, usage},
      {{"--disk", "NAME,01", "-L", "disk.d81"}, usage},
  };
  for (const auto& c : cases) {
    ToolRun run = Run("IMGREN", c.args);
    EXPECT_EQ(run.errors, c.error);
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_EQ(ReadFile(dir / "disk.d81"), image);
}

TEST_F(Authoring, ImgnewTakesEscapesAndMakesFortyTwoTracks) {
  ASSERT_EQ(Run("IMGNEW", {"-q", "a.d64", "my\\x61\\\\\"x,\\xFF1"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "a.d64"), BlankImage(std::string("MY\x61\\\xA0X", 6), "\xFF\x31"));
  ASSERT_EQ(Run("IMGNEW", {"-q", "b.d64", "┌SPADE♠,♠1"}, Utf8()).status, 0);
  EXPECT_EQ(ReadFile(dir / "b.d64"), BlankImage("\xB0SPADE\xC1", "\xC1\x31"));
  ToolRun run = Run("IMGNEW", {"-q", "c.d64", "BAD\\x1"});
  EXPECT_EQ(run.errors, "ERROR: \\x stands before two hex digits: BAD\\x1\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "c.d64"));

  run = Run("IMGNEW", {"-q", "--kind", "d64-42", "big.d64", "BIG,42"});
  EXPECT_EQ(run.output, "Disk Image File: big.d64\r\n     749 blocks free.\r\n");
  EXPECT_EQ(ReadFile(dir / "big.d64"), KindImage(DiskKind::kD64FortyTwo, "BIG", "42").bytes);
  EXPECT_TRUE(Problems("big.d64").empty());
}

// A 35-track disk given tracks 36 to 40: its bytes as they were but the map of the new
// tracks at $C0, the new tracks zero, error bytes moved behind them; the new blocks
// take files.
TEST_F(Authoring, ImgnewExtendsAThirtyFiveTrackDisk) {
  KindImage disk(DiskKind::kD64, "GAMES", "01");
  disk.PutEntry(1, 0, 0x82, 35, 16, "GAME", 2);
  disk.PutChain({{35, 16}, {35, 15}}, Data(300, 1));
  KindImage forty(DiskKind::kD64Forty, "GAMES", "01");
  forty.PutEntry(1, 0, 0x82, 35, 16, "GAME", 2);
  forty.PutChain({{35, 16}, {35, 15}}, Data(300, 1));

  Bytes errors(683, 1);
  errors[5] = 5;
  Bytes with_errors = disk.bytes;
  with_errors.insert(with_errors.end(), errors.begin(), errors.end());
  Bytes forty_errors = forty.bytes;
  forty_errors.insert(forty_errors.end(), errors.begin(), errors.end());
  forty_errors.resize(forty_errors.size() + 85, 1);

  Bytes half_done = disk.bytes;  // a run killed between its two writes
  std::copy_n(forty.Sector(18, 0) + 0xC0, 20, half_done.begin() + kBamOffset + 0xC0);
  const struct {
    Bytes image;
    Bytes extended;
  } cases[] = {{disk.bytes, forty.bytes}, {with_errors, forty_errors}, {half_done, forty.bytes}};
  for (const auto& c : cases) {
    WriteFile(dir / "disk.d64", c.image);
    ToolRun run = Run("IMGNEW", {"-q", "--extend", "disk.d64"});
    EXPECT_EQ(run.output, "Disk Image File: disk.d64\r\n     747 blocks free.\r\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(ReadFile(dir / "disk.d64") == c.extended);
    EXPECT_TRUE(Problems().empty());
  }
  WriteFile(dir / "big.prg", Data(254 * 700, 2));
  EXPECT_EQ(Run("IMGCOPY", {"-q", "disk.d64", "big.prg"}).status, 0);

  Bytes taken = disk.bytes;
  taken[kBamOffset + 0xC5] = 0x42;
  const std::string no_disk =
      " is no 35-track D64 image of 174,848 bytes (175,531 with error bytes), the one "
      "image that is given tracks 36 to 40\r\n";
  const struct {
    Bytes image;
    std::string error;
  } refused[] = {
      {forty.bytes, "ERROR: disk.d64" + no_disk},
      {KindImage(DiskKind::kD71).bytes, "ERROR: disk.d64" + no_disk},
      {KindImage(DiskKind::kD81).bytes, "ERROR: disk.d64" + no_disk},
      {Bytes(disk.bytes.begin(), disk.bytes.begin() + 100000), "ERROR: disk.d64" + no_disk},
      {taken,
       "ERROR: disk.d64 holds bytes at $C0 to $D3 of its BAM, where the map of tracks 36 to 40 goes\r\n"},
  };
  for (const auto& c : refused) {
    WriteFile(dir / "disk.d64", c.image);
    ToolRun run = Run("IMGNEW", {"-q", "--extend", "disk.d64"});
    EXPECT_EQ(run.errors, c.error);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(ReadFile(dir / "disk.d64") == c.image);
  }
  EXPECT_EQ(Run("IMGNEW", {"-q", "--extend", "disk.d64", "NAME"}).status, 1);
}

}  // namespace
