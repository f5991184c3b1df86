// IMGCHECK's block map: the text map's cells by class on each kind of disk, the files'
// letters, colour only on a terminal, and the SVG image as a real renderer draws it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <regex>
#include <tuple>

#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"

namespace {

using namespace testing_support;

// Marks a block of tracks 36 to 40 in use in the map of those tracks at $C0.
void MarkUsedBeyond35(Bytes& image, int track, int sector) {
  uint8_t* entry = image.data() + kBamOffset + 0xC0 + 4 * (track - 36);
  entry[1 + sector / 8] &= static_cast<uint8_t>(~(1u << (sector % 8)));
  --entry[0];
}

void MarkFree(Bytes& image, int track, int sector) {
  uint8_t* entry = image.data() + kBamOffset + 4 * track;
  entry[1 + sector / 8] |= static_cast<uint8_t>(1u << (sector % 8));
  ++entry[0];
}

struct D64Variant {
  std::string name;
  size_t blocks;  // in the image, for its error bytes
  int tracks = 35;
  bool extra_map = false;
};

// A disk with a block of every class where the test looks for it, on the first 35
// tracks of any D64 kind:
//   A FIRST   17/0 -> 17/1, shown again by ALIAS (same first block) and art
//   B SECOND  20/5, read with an error (a problem)
//   C STALE   30/3, which the map calls free (a problem)
//   D BROKEN  10/0, whose link points to 10/40 (a problem)
//   E CROSS   12/0 -> 17/1, FIRST's block (a problem there)
//   a loader's 25/0 and 25/1, in use and held by nothing; 25/2 too, read with an error
//   1/0 free and read with an error
// With 40 tracks, F FAR on 36/0 (on 42 tracks on 41/0, where no map reaches), and
// 36/0 and 36/1 in use where tracks 36 to 40 have a map.
Bytes EveryClass(const D64Variant& kind) {
  Bytes image = BlankImage("EVERY CLASS", "EC");
  PutEntry(image, 1, 0, 0x82, 17, 0, "FIRST", 2);
  PutChain(image, {{17, 0}, {17, 1}}, Bytes(300, 1));
  PutEntry(image, 1, 1, 0x82, 17, 0, "ALIAS", 0);
  PutEntry(image, 1, 2, 0x80, 0, 0, "----------------", 0);
  PutEntry(image, 1, 3, 0x81, 20, 5, "SECOND", 1);
  PutChain(image, {{20, 5}}, Bytes(10, 2));
  PutEntry(image, 1, 4, 0x82, 30, 3, "STALE", 1);
  PutChain(image, {{30, 3}}, Bytes(10, 3));
  MarkFree(image, 30, 3);
  PutEntry(image, 1, 5, 0x82, 10, 0, "BROKEN", 1);
  PutChain(image, {{10, 0}}, Bytes(10, 4));
  image[SectorOffset(10, 0)] = 10;
  image[SectorOffset(10, 0) + 1] = 40;
  PutEntry(image, 1, 6, 0x82, 12, 0, "CROSS", 2);
  PutChain(image, {{12, 0}}, Bytes(10, 5));
  image[SectorOffset(12, 0)] = 17;
  image[SectorOffset(12, 0) + 1] = 1;
  for (int s = 0; s < 3; ++s) MarkUsed(image, 25, s);
  if (kind.tracks > 35) {
    image.resize(SectorOffset(kind.tracks + 1, 0), 0);
    const int far = kind.tracks == 42 ? 41 : 36;  // tracks 41 and 42 never have a map
    PutEntry(image, 1, 7, 0x82, far, 0, "FAR", 1);
    image[SectorOffset(far, 0) + 1] = 20;
    for (int t = 36; kind.extra_map && t <= 40; ++t) {
      uint8_t* entry = image.data() + kBamOffset + 0xC0 + 4 * (t - 36);
      entry[0] = 17;
      entry[1] = entry[2] = 0xFF;
      entry[3] = 0x01;
    }
    if (kind.extra_map) {
      MarkUsedBeyond35(image, 36, 0);
      MarkUsedBeyond35(image, 36, 1);
    }
  }

  image.resize(image.size() + kind.blocks, 0);
  const size_t errors = image.size() - kind.blocks;
  image[errors + SectorOffset(20, 5) / 256] = 5;  // error 23
  image[errors + SectorOffset(1, 0) / 256] = 2;   // error 20
  image[errors + SectorOffset(25, 2) / 256] = 2;
  return image;
}

// Links blocks of a D71 or a D81 into a chain, its last block holding 9 bytes, each
// marked in use but those in free.
void PutKindChain(KindImage& image, const std::vector<std::pair<int, int>>& blocks,
                  const std::vector<std::pair<int, int>>& free = {}) {
  image.PutChain(blocks, Bytes(254 * (blocks.size() - 1) + 9, 0));
  for (auto [track, sector] : free) image.MarkFree(track, sector);
}

// A D71 with a file on each side, a loader's block on side two and a block of the
// second side's file that the map calls free.
Bytes BothSides() {
  KindImage image(DiskKind::kD71, "DISK", "ID");
  image.PutEntry(1, 0, 0x82, 17, 0, "FRONT", 1);
  PutKindChain(image, {{17, 0}});
  image.PutEntry(1, 1, 0x82, 40, 0, "BACK", 2);
  PutKindChain(image, {{40, 0}, {40, 1}}, {{40, 1}});
  image.MarkUsed(60, 0);
  return image.bytes;
}

// A D81 with a file, a partition of three blocks, a loader's block and a block of the
// file that the map calls free.
Bytes ThreeAndHalf() {
  KindImage image(DiskKind::kD81, "DISK", "ID");
  image.PutEntry(3, 0, 0x82, 39, 0, "DATA", 2);
  PutKindChain(image, {{39, 0}, {39, 1}}, {{39, 1}});
  image.PutEntry(3, 1, 0x85, 41, 0, "AREA", 3);
  for (int s = 0; s < 3; ++s) image.MarkUsed(41, s);
  image.MarkUsed(80, 39);
  return image.bytes;
}

// A D82 with a file over both sides and the rest of track 38, one of its blocks the map
// calls free, and a loader's block.
Bytes EightyFiftyBothSides() {
  KindImage image(DiskKind::kD82, "DISK", "ID");
  image.PutEntry(1, 0, 0x82, 154, 22, "BOTH", 3);
  PutKindChain(image, {{154, 22}, {38, 1}, {78, 0}}, {{78, 0}});
  image.MarkUsed(100, 5);
  return image.bytes;
}

// The text map of a run's output: the lines from the units row of the header to the
// last track's.
struct TextMap {
  std::vector<std::string> lines;  // the output's lines
  size_t units_row = 0;
  size_t prefix = 0;  // the width of a track's number and its blank

  explicit TextMap(const std::string& output) {
    std::stringstream in(output);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    for (units_row = 0; units_row < lines.size(); ++units_row) {
      size_t digits = lines[units_row].find_first_not_of(' ');
      if (digits != std::string::npos && lines[units_row].compare(digits, 10, "0123456789") == 0) break;
    }
    prefix = units_row < lines.size() ? lines[units_row].find('0') : 0;
  }
  bool Found() const { return units_row < lines.size(); }
  const std::string& Row(int track) const { return lines.at(units_row + static_cast<size_t>(track)); }
  char Cell(int track, int sector) const { return Row(track).at(prefix + static_cast<size_t>(sector)); }
  bool HasLine(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

class BlockMap : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& args, const ToolOptions& options = {}) {
    return RunCompanion("IMGCHECK", args, dir.path(), options);
  }
  ScratchDir dir;
};

const D64Variant kD64Kinds[] = {
    {"35 tracks", 683},
    {"40 tracks with their map", 768, 40, true},
    {"40 tracks without their map", 768, 40, false},
    {"42 tracks", 802, 42, true},
};

TEST_F(BlockMap, EachCellShowsItsBlocksClassOnEachKind) {
  const struct {
    int track, sector;
    char cell;
  } everywhere[] = {
      {1, 0, '~'},  {1, 1, '.'},  {1, 20, '.'}, {10, 0, '!'}, {10, 1, '.'},  {12, 0, 'E'},  {17, 0, 'A'},
      {17, 1, '!'}, {18, 0, '='}, {18, 1, '='}, {18, 2, '.'}, {18, 19, ' '}, {18, 20, ' '}, {20, 5, '!'},
      {25, 0, '+'}, {25, 1, '+'}, {25, 2, '~'}, {30, 3, '!'}, {30, 4, '.'},  {35, 16, '.'}, {35, 17, ' '},
  };
  for (const D64Variant& kind : kD64Kinds) {
    SCOPED_TRACE(kind.name);
    WriteFile(dir / "disk.d64", EveryClass(kind));
    ToolRun run = Run({"-q", "--map", "disk.d64"});
    EXPECT_EQ(run.status, 1) << run.errors;
    TextMap map(run.output);
    ASSERT_TRUE(map.Found()) << run.output;
    EXPECT_EQ(map.prefix, 3u);
    for (const auto& c : everywhere) {
      EXPECT_EQ(map.Cell(c.track, c.sector), c.cell) << c.track << "/" << c.sector << "\n" << run.output;
    }
    if (kind.tracks > 35) {
      EXPECT_EQ(map.Cell(kind.tracks == 42 ? 41 : 36, 0), 'F');
      if (kind.tracks == 42) {
        EXPECT_EQ(map.Cell(36, 0), '+');
      }
      EXPECT_EQ(map.Cell(36, 1), kind.extra_map ? '+' : '.');  // no map, nothing holds it: free
      EXPECT_EQ(map.Cell(kind.tracks, 16), '.');
      EXPECT_EQ(map.Row(kind.tracks).size(), map.prefix + 21);
    }
    // The header rows over the widest track, the map after the findings and before
    // the last line, the legend in directory order with ALIAS and the art unlettered.
    EXPECT_EQ(map.lines[map.units_row - 1], "             11111111112");
    EXPECT_EQ(map.lines[map.units_row], "   012345678901234567890");
    EXPECT_EQ(map.Row(1), " 1 ~....................");
    const size_t legend = map.units_row + static_cast<size_t>(kind.tracks) + 1;
    const std::vector<std::string> expected_legend = {
        "A  \"FIRST\"  PRG  2 blocks", "B  \"SECOND\"  SEQ  1 block", "C  \"STALE\"  PRG  1 block",
        "D  \"BROKEN\"  PRG  1 block", "E  \"CROSS\"  PRG  2 blocks"};
    for (size_t i = 0; i < expected_legend.size(); ++i)
      EXPECT_EQ(map.lines.at(legend + i), expected_legend[i]);
    size_t symbols = legend + expected_legend.size() + (kind.tracks > 35 ? 1 : 0);
    EXPECT_EQ(map.lines.at(symbols).substr(0, 7), ". free ");
    EXPECT_EQ(map.lines.at(symbols + 1).find(" problems, "), 1u);
    EXPECT_EQ(symbols + 2, map.lines.size()) << "the count of the findings stays last";
    EXPECT_EQ(map.lines.at(map.units_row - 2).rfind("Note: ", 0), 0u) << "the findings come first";
  }
}

// With --fix the map is the repaired image's, once, before the last line.
TEST_F(BlockMap, WithFixTheMapShowsTheRepairedImage) {
  WriteFile(dir / "disk.d64", EveryClass(kD64Kinds[0]));
  ToolRun run = Run({"-q", "--fix", "--map", "disk.d64"});
  TextMap map(run.output);
  ASSERT_TRUE(map.Found()) << run.output;
  EXPECT_EQ(map.Cell(30, 3), 'C') << "marked in use by the repair";
  EXPECT_EQ(map.Cell(10, 0), '!') << "a broken link stays";
  EXPECT_EQ(run.output.find("   0123456789"), run.output.rfind("   0123456789")) << "one map";
  EXPECT_NE(run.output.find("Marked 1 block in use."), std::string::npos);
  EXPECT_LT(run.output.find("Marked 1 block in use."), run.output.find("   0123456789"));
}

// The map's problems are the check's: an entry that starts in the directory is art,
// which the check notes, and a partition that runs into an earlier file's block meets
// it there once, its run ending, as the one problem the check reports.
TEST_F(BlockMap, TheMapMarksTheProblemsTheCheckFinds) {
  Bytes art = BlankImage("ART", "AR");
  PutEntry(art, 1, 0, 0x82, 18, 1, "ART", 1);
  WriteFile(dir / "art.d64", art);
  ToolRun art_run = Run({"-q", "--map", "art.d64"});
  EXPECT_EQ(art_run.status, 0) << art_run.output;
  TextMap art_map(art_run.output);
  ASSERT_TRUE(art_map.Found()) << art_run.output;
  EXPECT_EQ(art_map.Cell(18, 1), '=') << art_run.output;

  KindImage overlap(DiskKind::kD81);
  overlap.PutEntry(3, 0, 0x82, 39, 0, "DATA", 3);
  PutKindChain(overlap, {{39, 0}, {39, 1}, {39, 2}});
  overlap.PutEntry(3, 1, 0x85, 38, 38, "AREA", 5);
  overlap.MarkUsed(38, 38);
  overlap.MarkUsed(38, 39);
  WriteFile(dir / "overlap.d81", overlap.bytes);
  ToolRun overlap_run = Run({"-q", "--map", "overlap.d81"});
  EXPECT_EQ(overlap_run.status, 1);
  EXPECT_NE(overlap_run.output.find("\n1 problem, "), std::string::npos) << overlap_run.output;
  TextMap overlap_map(overlap_run.output);
  ASSERT_TRUE(overlap_map.Found()) << overlap_run.output;
  EXPECT_EQ(overlap_map.Row(38).substr(overlap_map.prefix + 37), ".BB") << overlap_run.output;
  EXPECT_EQ(overlap_map.Row(39).substr(overlap_map.prefix, 4), "!AA.") << overlap_run.output;
}

// A D71's second side and a D81's 80 tracks of 40: three columns for the track
// numbers, each kind's own blocks, a partition's blocks held.
TEST_F(BlockMap, EachCellShowsItsClassOnADoubleSidedAndA35InchDiskAndAD82) {
  const struct {
    std::string name;
    Bytes image;
    int tracks;
    unsigned columns;
    std::vector<std::tuple<int, int, char>> cells;
  } disks[] = {
      {"disk.d71",
       BothSides(),
       70,
       21,
       {{18, 0, '='},
        {18, 1, '='},
        {53, 0, '='},
        {53, 18, '='},
        {53, 19, ' '},
        {17, 0, 'A'},
        {40, 0, 'B'},
        {40, 1, '!'},
        {60, 0, '+'},
        {36, 20, '.'},
        {70, 16, '.'},
        {70, 17, ' '},
        {35, 16, '.'}}},
      {"disk.d81",
       ThreeAndHalf(),
       80,
       40,
       {{40, 0, '='},
        {40, 1, '='},
        {40, 2, '='},
        {40, 3, '='},
        {40, 4, '.'},
        {39, 0, 'A'},
        {39, 1, '!'},
        {41, 0, 'B'},
        {41, 2, 'B'},
        {41, 3, '.'},
        {80, 39, '+'},
        {1, 39, '.'}}},
      {"disk.d82",
       EightyFiftyBothSides(),
       154,
       29,
       {{39, 0, '='},
        {39, 1, '='},
        {39, 2, '.'},
        {38, 0, '='},
        {38, 9, '='},
        {38, 1, 'A'},
        {154, 22, 'A'},
        {154, 23, ' '},
        {78, 0, '!'},
        {100, 5, '+'},
        {1, 28, '.'}}},
  };
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.name);
    WriteFile(dir / disk.name, disk.image);
    ToolRun run = Run({"-q", "--map", disk.name});
    TextMap map(run.output);
    ASSERT_TRUE(map.Found()) << run.output;
    EXPECT_EQ(map.prefix, 4u);
    EXPECT_EQ(map.Row(1).substr(0, 4), "  1 ");
    EXPECT_EQ(map.Row(disk.tracks).size(), map.prefix + disk.columns);
    for (const auto& [track, sector, cell] : disk.cells) {
      EXPECT_EQ(map.Cell(track, sector), cell) << track << "/" << sector << "\n" << run.output;
    }
  }
  const std::string d81_output = Run({"-q", "--map", "disk.d81"}).output;
  TextMap d81(d81_output);
  EXPECT_EQ(d81.lines.at(d81.units_row - 1),
            std::string(14, ' ') + std::string(10, '1') + std::string(10, '2') + std::string(10, '3'));
  // The partition in the legend with its letter and count (its type as IMGDIR names it).
  const std::string& area = d81.lines.at(d81.units_row + 82);
  EXPECT_EQ(area.rfind("B  \"AREA\"  ", 0), 0u) << d81_output;
  EXPECT_TRUE(area.ends_with("  3 blocks")) << area;
  EXPECT_EQ(area, "B  \"AREA\"  CBM  3 blocks");
}

// Directory order decides the letters: a file that holds no block takes none; A-Z, a-z,
// 0-9, then '#' for every file past the 62nd, counted in one legend line.
TEST_F(BlockMap, LettersFollowTheDirectoryAndFilesPastThe62ndShareHash) {
  Bytes image = BlankImage("MANY", "MN");
  for (int s = 1; s <= 9; ++s) {
    image[SectorOffset(18, s)] = s < 9 ? 18 : 0;
    image[SectorOffset(18, s) + 1] = s < 9 ? static_cast<uint8_t>(s + 1) : 0xFF;
    MarkUsed(image, 18, s);
  }
  PutEntry(image, 1, 0, 0x82, 50, 0, "NOWHERE", 3);  // no such block: holds nothing
  for (int n = 0; n < 64; ++n) {
    const int track = 1 + n / 21;
    const int sector = n % 21;
    PutEntry(image, 1 + (n + 1) / 8, (n + 1) % 8, 0x82, track, sector, "F" + std::to_string(n), 1);
    PutChain(image, {{track, sector}}, Bytes(5, 0));
  }
  WriteFile(dir / "many.d64", image);
  ToolRun run = Run({"-q", "--map", "many.d64"});
  TextMap map(run.output);
  ASSERT_TRUE(map.Found()) << run.output;
  EXPECT_EQ(map.Row(1), " 1 ABCDEFGHIJKLMNOPQRSTU");
  EXPECT_EQ(map.Row(2), " 2 VWXYZabcdefghijklmnop");
  EXPECT_EQ(map.Row(3), " 3 qrstuvwxyz0123456789#");
  EXPECT_EQ(map.Row(4), " 4 #....................");
  EXPECT_TRUE(map.HasLine("A  \"F0\"  PRG  1 block"));
  EXPECT_TRUE(map.HasLine("9  \"F61\"  PRG  1 block"));
  EXPECT_TRUE(map.HasLine("#  2 more files, 2 blocks"));
  EXPECT_FALSE(map.HasLine("#  \"F62\"  PRG  1 block"));
  EXPECT_EQ(run.output.find("NOWHERE\"  PRG"), std::string::npos);

  // Each image's part has its own map.
  WriteFile(dir / "blank.d64", BlankImage());
  TextMap second(Run({"-q", "--map", "many.d64", "blank.d64"}).output);
  ASSERT_TRUE(second.Found());
  std::string rest;
  for (size_t i = second.units_row + 36; i < second.lines.size(); ++i) rest += second.lines[i] + "\n";
  TextMap blank(rest);
  ASSERT_TRUE(blank.Found());
  EXPECT_EQ(blank.Row(1), " 1 .....................");
  EXPECT_EQ(blank.lines.at(blank.units_row - 2), "blank.d64:");
}

std::string WithoutSgr(const std::string& text) {
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

// Colour goes to a terminal only, and not there with NO_COLOR set or TERM=dumb; the
// characters are the same either way.
TEST_F(BlockMap, ColoursOnlyOnATerminalThatTakesThem) {
  WriteFile(dir / "disk.d64", EveryClass(kD64Kinds[0]));
  const std::string piped = Run({"-q", "--map", "disk.d64"}).output;
  ASSERT_EQ(piped.find('\x1b'), std::string::npos) << "no escape sequence when piped";
  const struct {
    std::optional<std::string> no_color, term;
    bool colour;
  } cases[] = {
      {std::nullopt, "xterm", true}, {"", "xterm", true},           {std::nullopt, std::nullopt, true},
      {"1", "xterm", false},         {std::nullopt, "dumb", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no_color.value_or("(unset)") + ", TERM " + c.term.value_or("(unset)"));
    ToolOptions options;
    options.terminal = true;
    options.environment = {{"NO_COLOR", c.no_color}, {"TERM", c.term}};
    ToolRun run = Run({"-q", "--map", "disk.d64"}, options);
    EXPECT_EQ(WithoutSgr(run.output), piped);
    if (!c.colour) {
      EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
      continue;
    }
    TextMap map(run.output);
    ASSERT_TRUE(map.Found());
    // Track 17: A, then a problem in red reverse, then dim free blocks; track 25 the
    // loader's blocks in yellow and an error byte nothing holds in red.
    EXPECT_EQ(map.Row(17), "17 \x1b[32mA\x1b[0m\x1b[31;7m!\x1b[0m\x1b[2m...................\x1b[0m");
    EXPECT_EQ(map.Row(25).rfind("25 \x1b[33m++\x1b[0m\x1b[31m~\x1b[0m\x1b[2m.", 0), 0u);
    EXPECT_TRUE(map.HasLine("\x1b[34mB\x1b[0m  \"SECOND\"  SEQ  1 block"));
  }
}

// A PNG image as rsvg-convert writes it: 8-bit RGB or RGBA, not interlaced.
struct Picture {
  unsigned width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
  std::string Colour(unsigned x, unsigned y) const {
    const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", p[0], p[1], p[2]);
    return hex;
  }
};

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

Picture ReadPng(const Bytes& png) {
  Picture picture;
  Bytes packed;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = BigEndian(&png[at]);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const uint8_t* data = &png[at + 8];
    if (type == "IHDR") {
      picture.width = BigEndian(data);
      picture.height = BigEndian(data + 4);
      EXPECT_EQ(data[8], 8) << "8 bits a channel";
      picture.channels = data[9] == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      packed.insert(packed.end(), data, data + length);
    }
    at += 12 + length;
  }
  const size_t stride = size_t{picture.width} * picture.channels;
  Bytes filtered((stride + 1) * picture.height);
  uLongf size = filtered.size();
  EXPECT_EQ(uncompress(filtered.data(), &size, packed.data(), packed.size()), Z_OK);
  picture.pixels.resize(stride * picture.height);
  for (size_t y = 0; y < picture.height; ++y) {
    const uint8_t filter = filtered[y * (stride + 1)];
    const uint8_t* in = &filtered[y * (stride + 1) + 1];
    uint8_t* out = &picture.pixels[y * stride];
    const uint8_t* above = y > 0 ? out - stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= picture.channels ? out[i - picture.channels] : 0;
      const int b = above != nullptr ? above[i] : 0;
      const int c = above != nullptr && i >= picture.channels ? above[i - picture.channels] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = static_cast<uint8_t>(in[i] + predicted);
    }
  }
  return picture;
}

// A program of this machine, run as it is also when the tools under test run under wine.
ToolRun RunHostProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd) {
  ToolOptions options;
  options.wrapper = {"/usr/bin/env"};
  return RunTool(program, args, cwd, options);
}

std::string Text(const std::string& path) {
  Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The centre of a cell of the SVG image, from its rect (found by its title).
std::pair<unsigned, unsigned> CellCentre(const std::string& svg, int track, int sector) {
  std::smatch m;
  const std::regex rect("<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\"[^>]*><title>" +
                        std::to_string(track) + "/" + std::to_string(sector) + ":");
  if (!std::regex_search(svg, m, rect)) {
    ADD_FAILURE() << "no cell " << track << "/" << sector;
    return {0, 0};
  }
  const unsigned half = static_cast<unsigned>(std::stoul(m[3])) / 2;
  return {static_cast<unsigned>(std::stoul(m[1])) + half, static_cast<unsigned>(std::stoul(m[2])) + half};
}

TEST_F(BlockMap, TheSvgImageDrawsEachClassInItsColour) {
  WriteFile(dir / "disk.d64", EveryClass(kD64Kinds[0]));
  ToolRun run = Run({"-q", "--svg", "map.svg", "disk.d64"});
  EXPECT_EQ(run.status, 1) << "the check's status: the disk has problems";
  EXPECT_NE(run.output.find(" problems, "), std::string::npos);
  const std::string svg = Text(dir / "map.svg");
  ToolRun lint = RunHostProgram("/usr/bin/xmllint", {"--noout", "map.svg"}, dir.path());
  EXPECT_EQ(lint.status, 0) << lint.errors;
  for (const char* outside : {"<script", "href", "url(", "<image", "<foreignObject"}) {
    EXPECT_EQ(svg.find(outside), std::string::npos) << outside;
  }
  const std::regex title("<title>[^<]*</title>");
  EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), title), std::sregex_iterator()),
            683 + 1);
  for (const char* shown : {"<title>17/0: FIRST, block 1 of 2</title>", "<title>18/0: the BAM</title>",
                            "<title>18/1: the directory</title>", "<title>1/1: free</title>",
                            "<title>25/0: in use, held by nothing</title>",
                            "<title>30/3: STALE, block 1 of 1: marked free in the map</title>",
                            "<title>1/0: free, error 20 when read</title>"}) {
    EXPECT_NE(svg.find(shown), std::string::npos) << shown;
  }

  ToolRun render = RunHostProgram("/usr/bin/rsvg-convert", {"-o", "map.png", "map.svg"}, dir.path());
  ASSERT_EQ(render.status, 0) << render.errors;
  const Picture picture = ReadPng(ReadFile(dir / "map.png"));
  auto colour = [&](int track, int sector) {
    auto [x, y] = CellCentre(svg, track, sector);
    return picture.Colour(x, y);
  };
  const std::string white = "#ffffff", grey = "#9a9a9a", yellow = "#f5d000", red = "#e00000";
  const struct {
    int track, sector;
    std::string colour;
  } cells[] = {
      {18, 0, grey},
      {18, 1, grey},
      {1, 1, white},
      {25, 0, yellow},
      {30, 3, red},
      {10, 0, red},
      {17, 1, red},
      {20, 5, red},  // an error byte's mark leaves the centre in the class
                     // colour
      {1, 0, white},
      {25, 2, yellow},
  };
  for (const auto& c : cells) EXPECT_EQ(colour(c.track, c.sector), c.colour) << c.track << "/" << c.sector;
  const std::string first = colour(17, 0);
  const std::string cross = colour(12, 0);
  EXPECT_NE(first, cross) << "each file its own colour";
  for (const std::string& file_colour : {first, cross}) {
    for (const std::string& class_colour : {white, grey, yellow, red}) EXPECT_NE(file_colour, class_colour);
  }
}

// Names with the characters XML keeps for itself: escaped in every title, the legend and
// the disk's name, so the picture stays well-formed.
TEST_F(BlockMap, NamesWithXmlsOwnCharactersAreEscaped) {
  Bytes image = BlankImage("R&D <DISK>", "01");
  PutEntry(image, 1, 0, 0x82, 17, 0, "A&B \"<1>\"", 1);
  PutChain(image, {{17, 0}}, Bytes(20, 1));
  WriteFile(dir / "disk.d64", image);
  ASSERT_EQ(Run({"-q", "--svg", "map.svg", "disk.d64"}).status, 0);
  ToolRun lint = RunHostProgram("/usr/bin/xmllint", {"--noout", "map.svg"}, dir.path());
  EXPECT_EQ(lint.status, 0) << lint.errors;
  const std::string svg = Text(dir / "map.svg");
  EXPECT_NE(svg.find("<title>17/0: A&amp;B &quot;&lt;1&gt;&quot;, block 1 of 1</title>"), std::string::npos);
  EXPECT_NE(svg.find("R&amp;D &lt;DISK&gt;"), std::string::npos);
  EXPECT_EQ(svg.find("A&B"), std::string::npos);
}

// A D81's 3,200 cells: its header, maps and directory grey, a partition's blocks in
// the partition's colour.
TEST_F(BlockMap, TheSvgImageOfA35InchDisk) {
  WriteFile(dir / "disk.d81", ThreeAndHalf());
  ASSERT_NE(Run({"-q", "--svg", "map.svg", "disk.d81"}).status, 2);
  const std::string svg = Text(dir / "map.svg");
  EXPECT_EQ(RunHostProgram("/usr/bin/xmllint", {"--noout", "map.svg"}, dir.path()).status, 0);
  const std::regex title("<title>[^<]*</title>");
  EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), title), std::sregex_iterator()),
            3200 + 1);
  for (const char* shown : {"<title>40/0: the header</title>", "<title>40/1: the BAM</title>",
                            "<title>40/3: the directory</title>", "<title>41/2: AREA, block 3 of 3</title>",
                            "\"AREA\" CBM, 3 blocks"}) {
    EXPECT_NE(svg.find(shown), std::string::npos) << shown;
  }
  ASSERT_EQ(RunHostProgram("/usr/bin/rsvg-convert", {"-o", "map.png", "map.svg"}, dir.path()).status, 0);
  const Picture picture = ReadPng(ReadFile(dir / "map.png"));
  auto colour = [&](int track, int sector) {
    auto [x, y] = CellCentre(svg, track, sector);
    return picture.Colour(x, y);
  };
  for (int sector : {0, 1, 2, 3}) EXPECT_EQ(colour(40, sector), "#9a9a9a") << sector;
  EXPECT_EQ(colour(40, 4), "#ffffff");
  EXPECT_EQ(colour(80, 39), "#f5d000");
  EXPECT_EQ(colour(39, 1), "#e00000");
  EXPECT_EQ(colour(41, 0), colour(41, 2));
  EXPECT_NE(colour(41, 0), colour(39, 0));
}

TEST_F(BlockMap, TheSvgFileIsCreatedExclusivelyOrWrittenToStandardOutputAlone) {
  WriteFile(dir / "disk.d64", EveryClass(kD64Kinds[0]));
  WriteFile(dir / "clean.d64", BlankImage());
  WriteFile(dir / "taken.svg", Bytes{'x'});
  ToolRun taken = Run({"--svg", "taken.svg", "clean.d64"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.errors, "ERROR: taken.svg already exists\r\n");
  EXPECT_EQ(ReadFile(dir / "taken.svg"), Bytes{'x'});
  EXPECT_EQ(Run({"-q", "--svg", "new.svg", "clean.d64"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "new.svg"));

  // The image's bytes as they are, on either host.
  ToolRun out = RunTool(ToolBinary("IMGCHECK"), {"--svg", "-", "disk.d64"}, dir.path());
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.output.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u) << "no banner";
  EXPECT_EQ(out.output.substr(out.output.size() - 7), "</svg>\n");
  EXPECT_NE(out.errors.find("Block 30/3 of \"STALE\" (entry 5) is marked free in the map."),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(out.errors, std::regex("\\n\\d+ problems, \\d+ notes\\.\r?\n$")))
      << out.errors;

  // One image only, and standard output for the image alone.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--svg", "two.svg", "disk.d64", "clean.d64"},
        {"--svg", "-", "--map", "disk.d64"},
        {"--svg", "-", "--fix", "disk.d64"},
        {"--svg", "", "disk.d64"}}) {
    ToolRun refused = Run(words);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("Usage: IMGCHECK"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "two.svg"));
  }

  // A tape archive has no blocks to draw: the map is refused, and standard output
  // never holds the findings in place of an image.
  Bytes tape(3000, 0);
  std::copy_n("C64 tape image file", 19, tape.begin());
  WriteFile(dir / "tape.t64", tape);
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-q", "--svg", "-", "tape.t64"},
                                                {"-q", "--svg", "tape.svg", "tape.t64"},
                                                {"-q", "--map", "tape.t64"}}) {
    SCOPED_TRACE(words[1]);
    ToolRun refused = Run(words);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("ERROR: tape.t64 is a T64 tape archive: it has no block map to draw"),
              std::string::npos)
        << refused.errors;
    if (words[2] == "-") {
      EXPECT_EQ(refused.output, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "tape.svg"));
  }
}

// A demo disk as they come: a boot file shown again by three lines of directory art,
// the parts and the music stored with the drive's interleave of 10, a track loader's
// data on tracks 30 to 33 that no file holds, and one problem: a block of PART TWO
// that the map calls free.
Bytes SummerDemo() {
  Bytes image = BlankImage("SUMMER DEMO", "SD");
  std::vector<bool> taken(683, false);
  auto chain_from = [&](int track, size_t count) {
    std::vector<std::pair<int, int>> blocks;
    int sector = 0;
    for (; blocks.size() < count; ++track) {
      if (track == 18) continue;
      const int sectors = MaxSectorOf(track) + 1;
      for (int n = 0; n < sectors && blocks.size() < count; ++n, sector = (sector + 10) % sectors) {
        while (taken[SectorOffset(track, sector) / 256]) sector = (sector + 1) % sectors;
        taken[SectorOffset(track, sector) / 256] = true;
        blocks.emplace_back(track, sector);
      }
    }
    return blocks;
  };
  const struct {
    const char* name;
    int track;
    size_t blocks;
  } files[] = {{"SUMMER DEMO", 17, 4},
               {"PART ONE", 19, 24},
               {"PART TWO", 21, 31},
               {"THE END", 16, 6},
               {"MUSIC", 23, 12}};
  int slot = 0;
  for (const auto& file : files) {
    std::vector<std::pair<int, int>> blocks = chain_from(file.track, file.blocks);
    PutEntry(image, 1, slot++, 0x82, blocks[0].first, blocks[0].second, file.name,
             static_cast<int>(file.blocks));
    PutChain(image, blocks, Bytes(file.blocks * 254 - 100, static_cast<uint8_t>(slot)));
    if (slot == 1) {
      for (const char* art : {"\xB0\xC0\xC0\xC0\xC0\xAE", "\xDD SD 1991 \xDD", "\xAD\xC0\xC0\xC0\xC0\xBD"}) {
        PutEntry(image, 1, slot++, 0x82, blocks[0].first, blocks[0].second, art, 0);
      }
    }
    if (file.track == 21) MarkFree(image, blocks[17].first, blocks[17].second);
  }
  for (int track = 30; track <= 33; ++track) {
    for (int sector = 0; sector <= MaxSectorOf(track); ++sector) MarkUsed(image, track, sector);
  }
  return image;
}

// The picture in the tools' documentation is the one IMGCHECK draws of that disk; with
// D64_WRITE_DOCS set the test writes it there instead.
TEST_F(BlockMap, TheDocumentedPictureIsTheOneTheToolDraws) {
  WriteFile(dir / "summer.d64", SummerDemo());
  ToolRun run = Run({"-q", "--svg", "summer.svg", "summer.d64"});
  EXPECT_EQ(run.status, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find("1 problem, "), std::string::npos) << run.output;
  const std::string committed = std::string(PROJECT_SOURCE_DIR) + "/docs/block-map.svg";
  if (std::getenv("D64_WRITE_DOCS") != nullptr) WriteFile(committed, ReadFile(dir / "summer.svg"));
  EXPECT_TRUE(Text(committed) == Text(dir / "summer.svg"))
      << "docs/block-map.svg is out of date: run this test with D64_WRITE_DOCS=1 to write it again";
}

// The documented map of the demo's disk is the one IMGCHECK draws of it: the bundled
// programs copied into a blank image one after the other, as the demo does.
TEST_F(BlockMap, TheDocumentsShowTheDemosDiskAsTheToolDrawsIt) {
  for (const char* program : {"game.prg", "music.prg"}) {
    std::filesystem::copy_file(std::string(PROJECT_SOURCE_DIR) + "/samples/" + program, dir / program);
  }
  ASSERT_EQ(RunTool(ToolBinary("IMGNEW"), {"-q", "games.d64", "MY", "GAMES,01"}, dir.path()).status, 0);
  for (const char* program : {"game.prg", "music.prg"}) {
    ASSERT_EQ(RunTool(ImgputBinary(), {"games.d64", program}, dir.path()).status, 0);
  }
  const std::string shown = "$ IMGCHECK -q --map games.d64\n";
  const std::string page = Text(std::string(PROJECT_SOURCE_DIR) + "/docs/tools.md");
  const size_t from = page.find(shown);
  ASSERT_NE(from, std::string::npos);
  const size_t to = page.find("```", from);
  std::string drawn = RunTool(ToolBinary("IMGCHECK"), {"-q", "--map", "games.d64"}, dir.path()).output;
  drawn.erase(std::remove(drawn.begin(), drawn.end(), '\r'), drawn.end());
  EXPECT_EQ(page.substr(from + shown.size(), to - from - shown.size()), drawn);
}

}  // namespace
