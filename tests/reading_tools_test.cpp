// The reading tools on the disks people have: the image kinds told by length, error
// bytes, 40 tracks, names as the C64 shows them, directory art, track loaders.

#include <gtest/gtest.h>
#include <filesystem>
#include <map>
#include <set>

#include "tests/companion_test.h"
#include "tests/image_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

Bytes Data(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 11 + i * 7 + i / 50);
  return b;
}

constexpr size_t kFortyTracks = 196608;

size_t FortyTrackOffset(int track, int sector) {
  return track <= 35
             ? SectorOffset(track, sector)
             : 174848 + (static_cast<size_t>(track) - 36) * 17 * 256 + static_cast<size_t>(sector) * 256;
}

// A name as a reading tool shows it when run in the tests: in the C locale's plain
// form on Linux; the Windows programs show the C64's glyphs wherever output goes.
std::string AsShown(const std::string& plain, const std::string& glyphs) {
  return UnderWine() ? glyphs : plain;
}

// The host name IMGGET gives the demo disk's "Game".
const std::string kGameName = AsShown("_AME.prg", "\U0001FB71AME.prg");

// A demo disk as real ones are built: the boot file on track 18, art entries that
// show it again, a loader's blocks that no file holds, a name in PC letters.
Bytes DemoImage() {
  Bytes image = BlankImage("DEMO", "DM");
  PutEntry(image, 1, 0, 0x82, 18, 5, "BOOT", 2);
  PutChain(image, {{18, 5}, {18, 6}}, Data(400, 1));
  const std::string art[] = {"\xB0\xC0\xC0\xAE", "\xDD\xD3\xD3\xDD", "\xAD\xC0\xC0\xBD"};
  for (int i = 0; i < 3; ++i) PutEntry(image, 1, 1 + i, 0x82, 18, 5, art[i], 0);
  PutEntry(image, 1, 4, 0x82, 35, 16, "\xC7\x41\x4D\x45", 1);  // "Game" as PC tools write it
  PutChain(image, {{35, 16}}, Data(200, 2));
  for (int s = 0; s < 4; ++s) MarkUsed(image, 20, s);  // the track loader's data
  return image;
}

// The demo disk with its error bytes: 35/16, "Game"'s block, read with error 23.
Bytes WithErrorBytes(Bytes image) {
  image.resize(174848 + 683, 0);
  image[174848 + 682] = 5;
  return image;
}

// The demo disk whose map went stale: "Game"'s block 35/16 marked free again.
Bytes StaleMapImage() {
  Bytes image = DemoImage();
  image[kBamOffset + 4 * 35] += 1;
  image[kBamOffset + 4 * 35 + 3] |= 0x01;
  return image;
}

const Bytes kFarData = Data(100, 9);

// The demo disk grown to 40 tracks, with a file "FAR" on 36/0 and, if asked, the map
// of tracks 36 to 40 at $C0 that holds it.
Bytes FortyTrackImage(bool with_map) {
  Bytes forty = DemoImage();
  forty.resize(kFortyTracks, 0);
  PutEntry(forty, 1, 5, 0x82, 36, 0, "FAR", 1);
  std::copy(kFarData.begin(), kFarData.end(),
            forty.begin() + static_cast<std::ptrdiff_t>(FortyTrackOffset(36, 0) + 2));
  forty[FortyTrackOffset(36, 0) + 1] = 101;
  for (int t = 0; with_map && t < 5; ++t) {
    uint8_t* entry = forty.data() + kBamOffset + 0xC0 + 4 * t;
    entry[0] = t == 0 ? 16 : 17;
    entry[1] = t == 0 ? 0xFE : 0xFF;  // 36/0 in use
    entry[2] = 0xFF;
    entry[3] = 0x01;
  }
  return forty;
}

class ReadingTools : public CompanionTest {};

TEST_F(ReadingTools, ADemoDiskHasNotesAndNoProblemsAndEveryFileComesOutOnce) {
  WriteFile(dir / "demo.d64", DemoImage());
  ToolRun check = Run("IMGCHECK", {"-q", "demo.d64"});
  EXPECT_EQ(
      check.output,
      "Note: \"BOOT\" (entry 1) is stored on track 18.\r\n"
      "Note: 3 entries share the file of \"BOOT\" (entry 1): directory art.\r\n"
      "Note: 4 blocks are marked in use that no file holds: a loader's data, or lost blocks. Freeing them "
      "would destroy a loader.\r\n"
      "0 problems, 3 notes.\r\n");
  EXPECT_EQ(check.status, 0);
  std::filesystem::create_directory(dir / "out");
  ToolRun get = Run("IMGGET", {"-q", "-d", "out", "demo.d64"});
  EXPECT_EQ(get.output,
            "   BOOT.prg - 2 blocks...   Copied\r\n"
            "   " +
                AsShown("????", "\u250C\u2500\u2500\u2510") +
                " - 0 blocks...  same file as \"BOOT\" (entry 1)\r\n" + "   " +
                AsShown("????", "\u2502\u2665\u2665\u2502") +
                " - 0 blocks...  same file as \"BOOT\" (entry 1)\r\n" + "   " +
                AsShown("????", "\u2514\u2500\u2500\u2518") +
                " - 0 blocks...  same file as \"BOOT\" (entry 1)\r\n" + "   " + kGameName +
                " - 1 block...   Copied\r\n");
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(ReadFile(dir / "out/BOOT.prg"), Data(400, 1));
  EXPECT_EQ(ReadFile(dir / ("out/" + kGameName)), Data(200, 2));
  EXPECT_EQ(Run("IMGGET", {"-d", "nowhere", "demo.d64"}).errors, "ERROR: nowhere is no folder\r\n");
}

TEST_F(ReadingTools, NamesAsTheC64ShowsThemInAUtf8Locale) {
  WriteFile(dir / "demo.d64", DemoImage());
  ToolOptions utf8;
  utf8.locale = "C.UTF-8";
  ToolRun run = Run("IMGDIR", {"-q", "demo.d64"}, utf8);
  EXPECT_EQ(run.output,
            "0 \"DEMO            \" DM 2A\r\n"
            "2    \"BOOT\"             PRG\r\n"
            "0    \"┌──┐\"             PRG\r\n"
            "0    \"│♥♥│\"             PRG\r\n"
            "0    \"└──┘\"             PRG\r\n"
            "1    \"🭱AME\"             PRG\r\n"
            "659 BLOCKS FREE.\r\n");
  // The lower-case/upper-case set reads the PC tools' names.
  run = Run("IMGDIR", {"-q", "--lower", "demo.d64"}, utf8);
  EXPECT_NE(run.output.find("1    \"Game\"             PRG\r\n"), std::string::npos) << run.output;
  // A control byte is its glyph plus $40 in reverse video: SGR 7 on a terminal only.
  Bytes image = DemoImage();
  PutEntry(image, 1, 5, 0x82, 35, 16, "A\x05", 1);
  WriteFile(dir / "demo.d64", image);
  EXPECT_NE(Run("IMGDIR", {"-q", "demo.d64"}, utf8).output.find("1    \"AE\"               PRG\r\n"),
            std::string::npos);
  utf8.terminal = true;
  ToolRun terminal = RunTool(ToolBinary("IMGDIR"), {"-q", "demo.d64"}, dir.path(), utf8);
  EXPECT_NE(terminal.output.find("\"A\x1b[7mE\x1b[27m\""), std::string::npos) << terminal.output;
  // Host names take the glyphs too; IMGGET of the lower set gives "Game.prg".
  std::filesystem::create_directory(dir / "out");
  ToolOptions quiet_utf8;
  quiet_utf8.locale = "C.UTF-8";
  ASSERT_EQ(Run("IMGGET", {"-q", "-l", "-d", "out", "demo.d64", "?AME"}, quiet_utf8).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "out/Game.prg"));
}

// IMGGET's patterns pick a name as the listing shows it: in its glyphs in a UTF-8
// locale ('?' one glyph), in the plain form everywhere; a pattern that picks nothing is
// said, as IMGDEL says it.
TEST_F(ReadingTools, ImggetPatternsTakeTheGlyphsShownOrThePlainForm) {
  Bytes image = BlankImage();
  // "┌GAME", "♥♥", and a name with bytes after its $A0, typed GAME",8,1
  const std::string names[] = {"\xB0GAME", "\xD3\xD3", "PLAIN", std::string("GAME\xA0,8,1", 9)};
  for (int i = 0; i < 4; ++i) {
    PutEntry(image, 1, i, 0x82, 35, 16 - i, names[i], 1);
    PutChain(image, {{35, 16 - i}}, Data(30, static_cast<uint8_t>(i)));
  }
  WriteFile(dir / "glyphs.d64", image);
  const struct {
    std::string locale;
    std::vector<std::string> patterns;
    std::set<std::string> made;
    std::string errors;
  } cases[] = {
      {"C.UTF-8", {"┌*"}, {"┌GAME.prg"}, ""},
      {"C.UTF-8", {"?game"}, {"┌GAME.prg"}, ""},
      {"C.UTF-8", {"♥?"}, {"♥♥.prg"}, ""},
      {"C.UTF-8", {"?GAME", "??"}, {"┌GAME.prg", "♥♥.prg"}, ""},
      {"C", {"?GAME"}, {"_GAME.prg"}, ""},
      {"C", {"┌*"}, {}, "ERROR: No file matches ┌*\r\n"},
      {"C", {"GAME\",8,1"}, {"GAME.prg"}, ""},
      {"C", {"GAME"}, {}, "ERROR: No file matches GAME\r\n"},  // a name is matched whole
      {"C.UTF-8",
       {"PLAIN", "nothing", "♥"},
       {"PLAIN.prg"},
       "ERROR: No file matches nothing\r\nERROR: No file matches ♥\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale + " " + c.patterns[0]);
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    std::vector<std::string> args = {"-q", "-d", "out", "glyphs.d64"};
    args.insert(args.end(), c.patterns.begin(), c.patterns.end());
    ToolOptions options;
    options.locale = c.locale;
    ToolRun run = Run("IMGGET", args, options);
    std::set<std::string> made;
    for (const auto& file : std::filesystem::directory_iterator(dir / "out")) {
      made.insert(file.path().filename().string());
    }
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, c.errors.empty() ? 0 : 1);
  }
}

TEST_F(ReadingTools, TheNamesTailFollowsTheClosingQuote) {
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, 0x82, 35, 16, std::string("GAME\xA0,8,1", 9), 1);
  PutChain(image, {{35, 16}}, Data(10, 3));
  WriteFile(dir / "tail.d64", image);
  EXPECT_EQ(Run("IMGDIR", {"-q", "tail.d64"}).output,
            "0 \"BLANK           \" 01 2A\r\n1    \"GAME\",8,1         PRG\r\n663 BLOCKS FREE.\r\n");
}

TEST_F(ReadingTools, HostNamesWorkOnBothHostsAndMeetOnlyOnce) {
  Bytes image = BlankImage();
  const std::string names[] = {"  LEAD", "TRAIL..", "A:B", "SAME", "SAME", "SAME"};
  for (int i = 0; i < 6; ++i) {
    PutEntry(image, 1, i, 0x81, 35, 16 - i, names[i], 1);
    PutChain(image, {{35, 16 - i}}, Data(20, static_cast<uint8_t>(i)));
  }
  WriteFile(dir / "names.d64", image);
  std::filesystem::create_directory(dir / "out");
  WriteFile(dir / "out/SAME (3).seq", {7});  // there before the run: never replaced
  ToolRun run = Run("IMGGET", {"-q", "-d", "out/", "names.d64"});
  EXPECT_EQ(run.output,
            "   __LEAD.seq - 1 block...   Copied\r\n"
            "   TRAIL__.seq - 1 block...   Copied\r\n"
            "   A_B.seq - 1 block...   Copied\r\n"
            "   SAME.seq - 1 block...   Copied\r\n"
            "   SAME (2).seq - 1 block...   Copied\r\n"
            "   SAME (3).seq - 1 block...  Not copied: a file of that name exists\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(dir / "out/SAME (2).seq"), Data(20, 4));
  EXPECT_EQ(ReadFile(dir / "out/SAME (3).seq"), Bytes{7});
}

TEST_F(ReadingTools, ImageKindsAreToldByLength) {
  Bytes image = DemoImage();
  // Error bytes: a problem in a held block, a note in another, said on IMGGET's line.
  Bytes with_errors = WithErrorBytes(image);  // 35/16, "Game"'s block: error 23
  with_errors[174848 + 376 + 1] = 3;          // 19/1, nobody's: error 21
  with_errors[174848 + 100] = 1;              // 1 is a sector that read fine
  WriteFile(dir / "errors.d64", with_errors);
  ToolRun check = Run("IMGCHECK", {"-q", "errors.d64"});
  EXPECT_NE(check.output.find("Block 35/16 of \"" + AsShown("?AME", "\U0001FB71AME") +
                              "\" (entry 5) was read with error 23.\r\n"),
            std::string::npos)
      << check.output;
  EXPECT_NE(check.output.find("Note: Block 19/1 was read with error 21.\r\n"), std::string::npos);
  EXPECT_TRUE(check.output.ends_with("1 problem, 4 notes.\r\n")) << check.output;
  std::filesystem::create_directory(dir / "out");
  EXPECT_NE(Run("IMGGET", {"-q", "-d", "out", "errors.d64", "?AME"})
                .output.find("  Copied, but block 35/16 was read with error 23\r\n"),
            std::string::npos);

  // Forty tracks: a chain on track 36, and the map of tracks 36 to 40 at $C0.
  WriteFile(dir / "forty.d64", FortyTrackImage(false));
  check = Run("IMGCHECK", {"-q", "forty.d64"});
  EXPECT_NE(check.output.find("Note: Tracks 36 to 40 have no free map.\r\n"), std::string::npos)
      << check.output;
  EXPECT_EQ(check.status, 0);
  WriteFile(dir / "forty.d64", FortyTrackImage(true));
  EXPECT_NE(Run("IMGDIR", {"-q", "forty.d64"}).output.find("\r\n743 BLOCKS FREE.\r\n"), std::string::npos);
  EXPECT_EQ(Run("IMGCHECK", {"-q", "forty.d64"}).output.find("Tracks 36"), std::string::npos);
  ASSERT_EQ(Run("IMGGET", {"-q", "-d", "out", "forty.d64", "FAR"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "out/FAR.prg"), kFarData);

  // A length no kind has.
  Bytes odd = image;
  odd.resize(180000, 0);
  WriteFile(dir / "odd.d64", odd);
  ToolRun refused = Run("IMGDIR", {"odd.d64"});
  EXPECT_NE(refused.errors.find("ERROR: The image is 180,000 bytes: "), std::string::npos);
  EXPECT_EQ(refused.status, 1);
}

TEST_F(ReadingTools, AnImageIsReadToItsEndFromAPipe) {
  WriteFile(dir / "demo.d64", DemoImage());
  ToolRun piped =
      RunTool("/bin/sh", {"-c", "cat demo.d64 | \"$0\" -q /dev/stdin", ToolBinary("IMGDIR")}, dir.path());
  EXPECT_NE(piped.output.find("659 BLOCKS FREE."), std::string::npos) << piped.output << piped.errors;
  EXPECT_EQ(piped.status, 0);
}

// Each kind of real disk through every reading tool: IMGDIR lists it, IMGGET takes out
// every distinct file whole with status 0, and IMGCHECK finds a problem only where
// data is at risk (a held block marked free, a held block read with an error).
TEST_F(ReadingTools, EveryReadingToolTakesEachKindOfRealDisk) {
  const std::map<std::string, Bytes> demo_files = {{"BOOT.prg", Data(400, 1)}, {kGameName, Data(200, 2)}};
  std::map<std::string, Bytes> forty_files = demo_files;
  forty_files["FAR.prg"] = kFarData;
  const struct {
    std::string kind;
    Bytes image;
    std::map<std::string, Bytes> files;
    int check_status;
  } disks[] = {
      {"art, loader, track 18", DemoImage(), demo_files, 0},
      {"stale map", StaleMapImage(), demo_files, 1},
      {"error bytes", WithErrorBytes(DemoImage()), demo_files, 1},
      {"40 tracks", FortyTrackImage(true), forty_files, 0},
      {"40 tracks, no map", FortyTrackImage(false), forty_files, 0},
  };
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.kind);
    WriteFile(dir / "disk.d64", disk.image);
    ToolRun list = Run("IMGDIR", {"-q", "disk.d64"});
    EXPECT_EQ(list.status, 0) << list.errors;
    EXPECT_NE(list.output.find("\"BOOT\""), std::string::npos) << list.output;
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    ToolRun get = Run("IMGGET", {"-q", "-d", "out", "disk.d64"});
    EXPECT_EQ(get.status, 0) << get.output << get.errors;
    EXPECT_EQ(get.output.find("Not copied"), std::string::npos) << get.output;
    size_t made = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir / "out")) ++made;
    EXPECT_EQ(made, disk.files.size());
    for (const auto& [name, bytes] : disk.files) EXPECT_EQ(ReadFile(dir / ("out/" + name)), bytes) << name;
    ToolRun check = Run("IMGCHECK", {"-q", "disk.d64"});
    EXPECT_EQ(check.status, disk.check_status) << check.output;
  }
}

}  // namespace
