// IMGDIR --json and IMGCHECK --json: every kind of image and the damaged ones give
// one line each that their schemas in docs/ accept (python3-jsonschema), with the
// findings' code words expected; the fields carry what the listing shows; nothing but
// the lines reaches standard output.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/companion_test.h"
#include "tests/container_fixture.h"
#include "tests/g64_builder.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"
#include "tests/tap_builder.h"

namespace {

using namespace testing_support;

uint8_t* Slot(Bytes& image, int sector, int slot) {
  return image.data() + SectorOffset(18, sector) + 32 * slot;
}

// Directory art and the marks of the listing: a name with a tail after its $A0, a
// file never closed, a locked one, a DEL separator, an entry in the directory's own
// blocks and one that shows the first file again.
Bytes ArtImage() {
  Bytes image = BlankImage("ART DISK", "AD");
  PutEntry(image, 1, 0, 0x82, 35, 16, "BOOT", 1);
  PutChain(image, {{35, 16}}, Pattern(100, 1));
  uint8_t* boot = Slot(image, 1, 0);
  std::copy_n(",8,1", 4, boot + 5 + 5);  // BOOT $A0 ,8,1
  PutEntry(image, 1, 1, 0x80, 0, 0, "----------------", 0);
  PutEntry(image, 1, 2, 0x82, 18, 1, "IN THE DIRECTORY", 0);
  PutEntry(image, 1, 3, 0x82, 35, 16, "BOOT AGAIN", 0);
  PutEntry(image, 1, 4, 0x02, 35, 15, "OPEN", 1);
  PutChain(image, {{35, 15}}, Pattern(10, 2));
  PutEntry(image, 1, 5, 0xC1, 35, 14, "LOCKED", 1);
  PutChain(image, {{35, 14}}, Pattern(20, 3));
  return image;
}

// Chains gone wrong: FIRST's block marked free (and its track's count left), SECOND
// linking to a block that does not exist, THIRD running into FIRST, FOURTH counting
// far more blocks than its chain has, and a block in use that nothing holds.
Bytes DamagedImage() {
  Bytes image = BlankImage("DAMAGED", "DM");
  PutEntry(image, 1, 0, 0x82, 35, 16, "FIRST", 2);
  PutChain(image, {{35, 16}, {35, 15}}, Pattern(300, 1));
  image[kBamOffset + 4 * 35 + 3] |= 0x01;  // 35/16 free, the count as it was
  PutEntry(image, 1, 1, 0x82, 34, 16, "SECOND", 1);
  PutChain(image, {{34, 16}}, Pattern(200, 2));
  image[SectorOffset(34, 16)] = 34, image[SectorOffset(34, 16) + 1] = 30;
  PutEntry(image, 1, 2, 0x82, 33, 16, "THIRD", 9);
  PutChain(image, {{33, 16}}, Pattern(200, 3));
  image[SectorOffset(33, 16)] = 35, image[SectorOffset(33, 16) + 1] = 15;
  PutEntry(image, 1, 3, 0x82, 32, 16, "FOURTH", 9);
  PutChain(image, {{32, 16}}, Pattern(100, 4));
  MarkUsed(image, 30, 0);
  return image;
}

Bytes BrokenDirectoryImage() {
  Bytes image = BlankImage("LOOP", "LP");
  PutEntry(image, 1, 0, 0x82, 35, 16, "BEFORE", 1);
  PutChain(image, {{35, 16}}, Pattern(30, 1));
  image[SectorOffset(18, 1)] = 18, image[SectorOffset(18, 1) + 1] = 1;  // 18/1 links to itself
  return image;
}

// The demo's kind of damage a drive reports: error bytes on a held and an unheld block.
Bytes ErrorBytesImage() {
  Bytes image = BlankImage("ERRORS", "ER");
  PutEntry(image, 1, 0, 0x82, 35, 16, "READ BADLY", 1);
  PutChain(image, {{35, 16}}, Pattern(30, 1));
  image.resize(174848 + 683, 1);
  image[174848 + 682] = 5;  // 35/16: error 23
  image[174848 + 0] = 2;    // 1/0: error 20
  return image;
}

Bytes MarksImage() {
  KindImage image(DiskKind::kD81, "MARKS", "MK");
  image.Sector(40, 1)[1] = 9;     // links to 40/9
  image.Sector(40, 2)[3] = 0xBA;  // 'D' $BA
  return image.bytes;
}

Bytes SingleSidedImage() {
  KindImage image(DiskKind::kD71, "ONE SIDE", "OS");
  image.Sector(18, 0)[3] = 0;
  return image.bytes;
}

// A disk of the kind with one file, and on a D81 a partition before it.
Bytes KindDisk(DiskKind kind) {
  KindImage image(kind, "KIND DISK", "KD");
  const int dir = image.DirectoryTrack() == 40 ? 3 : 1;
  int slot = 0;
  if (kind == DiskKind::kD81) {
    image.PutEntry(dir, slot++, 0x85, 20, 0, "PART", 40);
    for (int s = 0; s < 40; ++s) image.MarkUsed(20, s);
  }
  image.PutEntry(dir, slot, 0x82, 1, 0, "FILE", 1);
  image.PutChain({{1, 0}}, Pattern(100, 4));
  return image.bytes;
}

Bytes Tape(bool damaged) {
  const auto file = [](const std::string& name, Bytes data, uint8_t kind = 1) {
    TapeFile tape_file;
    tape_file.name = name;
    tape_file.data = std::move(data);
    tape_file.kind = kind;
    return tape_file;
  };
  std::vector<TapeFile> files = {file("GAME", Pattern(500, 1)), file("MUSIC", Pattern(300, 2))};
  if (damaged) {
    files.push_back(file("SNAPSHOT", Pattern(10, 3), 3));
    files[1].end = 0x0A00;
    files.push_back(file("FAR AWAY", {}));
    files.back().offset = 100000;
    files.push_back(file("SAME", {}));
    files.back().offset = 0x40 + 32 * 5;
  }
  return TapeArchive("MY TAPE", files, damaged ? std::optional<uint16_t>(9) : std::nullopt);
}

// A TAP tape of one program, and a damaged one: a byte wrong in both copies of the
// program's data, another loader's block before it.
Bytes TapTape(bool damaged) {
  TapBuilder tape;
  if (damaged) tape.OtherLoader(40, 7);
  tape.Program("TAPE GAME", 0x0801, Pattern(300, 5),
               damaged ? TapBuilder::Damage{{10}, {10}} : TapBuilder::Damage{});
  return tape.Tap();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class JsonOutput : public CompanionTest {
 protected:
  // The validator's lines for a file of JSON lines: image, kind and codes by tabs.
  std::vector<std::string> Validate(const std::string& schema, const std::string& lines) {
    WriteFile(dir / "lines.jsonl", Bytes(lines.begin(), lines.end()));
    // The validator is a Linux program, also when the tools under test are not.
    ToolOptions linux_program;
    linux_program.wrapper = {"/usr/bin/env"};
    ToolRun run = RunTool("python3",
                          {std::string(PROJECT_SOURCE_DIR) + "/tests/validate_json.py",
                           std::string(PROJECT_SOURCE_DIR) + "/docs/" + schema, "lines.jsonl"},
                          dir.path(), linux_program);
    if (run.status == 77) return {"skipped"};
    EXPECT_EQ(run.status, 0) << schema << ":\n" << run.errors << lines;
    return Lines(run.output);
  }
};

TEST_F(JsonOutput, EveryKindAndEveryDamagedImageValidatesAgainstTheSchemas) {
  const Bytes blank = BlankImage();
  struct Case {
    std::string file;
    Bytes bytes;
    std::string kind;
    std::string codes;  // IMGCHECK's findings, in order
  };
  std::vector<Case> cases = {
      {"d64.d64", KindDisk(DiskKind::kD64), "D64", ""},
      {"forty.d64", KindDisk(DiskKind::kD64Forty), "D64", ""},
      {"fortytwo.d64", KindDisk(DiskKind::kD64FortyTwo), "D64", "no-free-map"},
      {"d71.d71", KindDisk(DiskKind::kD71), "D71", ""},
      {"d81.d81", KindDisk(DiskKind::kD81), "D81", ""},
      {"d80.d80", KindDisk(DiskKind::kD80), "D80", ""},
      {"d82.d82", KindDisk(DiskKind::kD82), "D82", ""},
      {"g64.g64", G64OfImage(KindDisk(DiskKind::kD64), {{{1, 0}, SectorFault::kDataChecksum}}), "G64",
       "error-in-held-block"},
      {"tape.t64", Tape(false), "T64", ""},
      {"art.d64", ArtImage(), "D64", "never-closed shared-file directory-art"},
      {"types.d64", TypesImage(), "D64", ""},
      {"geos.d64", GeosImage(), "D64", ""},
      {"damaged.d64", DamagedImage(), "D64",
       "broken-chain cross-link held-but-free track-count block-count unheld-in-use"},
      {"loop.d64", BrokenDirectoryImage(), "D64", "directory-chain"},
      {"short.d64", Bytes(blank.begin(), blank.begin() + 91904), "D64", "short-image"},
      {"errors.d64", ErrorBytesImage(), "D64", "error-in-held-block error-in-unheld-block"},
      {"marks.d81", MarksImage(), "D81", "map-sector-link map-sector-mark"},
      {"one side.d71", SingleSidedImage(), "D71", "single-sided no-free-map"},
      {"tape.tap", TapTape(false), "TAP", ""},
      {"bad tape.tap", TapTape(true), "TAP", "tap-wrong-in-both tap-passed-by"},
      {"bad tape.t64", Tape(true), "T64",
       "tape-data-past-end tape-shared-data tape-end-address tape-not-a-file tape-end-address "
       "tape-used-entries"},
  };
  if (!UnderWine()) {
    // Names JSON must escape, and a byte of no UTF-8 sequence, as a Linux name may hold.
    cases.push_back({"quote\"back\\slash.d64", KindDisk(DiskKind::kD64), "D64", ""});
    cases.push_back({"latin\xE9.d64", KindDisk(DiskKind::kD64), "D64", ""});
  }
  std::vector<std::string> names;
  for (const auto& c : cases) {
    WriteFile(dir / c.file, c.bytes);
    names.push_back(c.file);
  }
  ToolRun listing = Run("IMGDIR", [&] {
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), names.begin(), names.end());
    return args;
  }());
  ToolRun check = Run("IMGCHECK", [&] {
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), names.begin(), names.end());
    return args;
  }());
  EXPECT_EQ(listing.status, 1);  // the broken directory chain
  EXPECT_EQ(listing.errors, "ERROR: The directory chain loops back to block 18/1\r\n");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.errors, "");
  std::vector<std::string> listed = Validate("imgdir.schema.json", listing.output);
  std::vector<std::string> checked = Validate("imgcheck.schema.json", check.output);
  if (listed == std::vector<std::string>{"skipped"}) GTEST_SKIP() << "python3-jsonschema is missing";
  ASSERT_EQ(listed.size(), cases.size()) << listing.output;
  ASSERT_EQ(checked.size(), cases.size()) << check.output;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string name = cases[i].file;
    if (name.find('\xE9') != std::string::npos) name.replace(name.find('\xE9'), 1, "\xEF\xBF\xBD");
    EXPECT_EQ(listed[i], name + "\t" + cases[i].kind);
    std::string codes = cases[i].codes;
    for (char& c : codes) c = c == ' ' ? '\t' : c;
    EXPECT_EQ(checked[i], name + "\t" + cases[i].kind + (codes.empty() ? "" : "\t" + codes)) << check.output;
  }

  // The repair of each damaged image: the check before it, the repair, the check after.
  for (const char* image : {"damaged.d64", "art.d64", "marks.d81", "one side.d71"}) {
    ToolRun fix = Run("IMGCHECK", {"--json", "--fix", "--free-unheld", image});
    std::vector<std::string> fixed = Validate("imgcheck.schema.json", fix.output);
    EXPECT_EQ(fixed.size(), 1u) << fix.output;
    EXPECT_NE(fix.output.find("\"before\":{\"problems\":"), std::string::npos) << fix.output;
    EXPECT_NE(fix.output.find("\"repair\":{\"marked_in_use\":"), std::string::npos) << fix.output;
  }
}

TEST_F(JsonOutput, TheFieldsCarryWhatTheListingShows) {
  WriteFile(dir / "art.d64", ArtImage());
  ToolRun run = Run("IMGDIR", {"--json", "art.d64"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(
      run.output,
      "{\"schema_version\":1,\"image\":\"art.d64\",\"kind\":\"D64\",\"tracks\":35,"
      "\"header\":{\"name\":\"ART DISK        \",\"name_hex\":\"415254204449534BA0A0A0A0A0A0A0A0\","
      "\"id\":\"AD\",\"id_hex\":\"4144\",\"dos_type\":\"2A\",\"dos_type_hex\":\"3241\"},"
      "\"blocks_free\":661,\"entries\":["
      "{\"number\":1,\"name\":\"BOOT\",\"name_hex\":\"424F4F54A02C382C31A0A0A0A0A0A0A0\",\"tail\":\",8,1\","
      "\"type\":\"PRG\",\"closed\":true,\"locked\":false,\"blocks\":1,"
      "\"first_block\":{\"track\":35,\"sector\":16},\"directory_art\":false},"
      "{\"number\":2,\"name\":\"----------------\",\"name_hex\":\"2D2D2D2D2D2D2D2D2D2D2D2D2D2D2D2D\","
      "\"tail\":\"\",\"type\":\"DEL\",\"closed\":true,\"locked\":false,\"blocks\":0,"
      "\"first_block\":{\"track\":0,\"sector\":0},\"directory_art\":true},"
      "{\"number\":3,\"name\":\"IN THE DIRECTORY\",\"name_hex\":\"494E20544845204449524543544F5259\","
      "\"tail\":\"\",\"type\":\"PRG\",\"closed\":true,\"locked\":false,\"blocks\":0,"
      "\"first_block\":{\"track\":18,\"sector\":1},\"directory_art\":true},"
      "{\"number\":4,\"name\":\"BOOT AGAIN\",\"name_hex\":\"424F4F5420414741494EA0A0A0A0A0A0\","
      "\"tail\":\"\",\"type\":\"PRG\",\"closed\":true,\"locked\":false,\"blocks\":0,"
      "\"first_block\":{\"track\":35,\"sector\":16},\"alias_of\":1,\"directory_art\":false},"
      "{\"number\":5,\"name\":\"OPEN\",\"name_hex\":\"4F50454EA0A0A0A0A0A0A0A0A0A0A0A0\",\"tail\":\"\","
      "\"type\":\"PRG\",\"closed\":false,\"locked\":false,\"blocks\":1,"
      "\"first_block\":{\"track\":35,\"sector\":15},\"directory_art\":false},"
      "{\"number\":6,\"name\":\"LOCKED\",\"name_hex\":\"4C4F434B4544A0A0A0A0A0A0A0A0A0A0\",\"tail\":\"\","
      "\"type\":\"SEQ\",\"closed\":true,\"locked\":true,\"blocks\":1,"
      "\"first_block\":{\"track\":35,\"sector\":14},\"directory_art\":false}]}\r\n");

  // A relative file's record length, GEOS files, a partition and a tape's files.
  WriteFile(dir / "types.d64", TypesImage());
  WriteFile(dir / "geos.d64", GeosImage());
  WriteFile(dir / "d81.d81", KindDisk(DiskKind::kD81));
  WriteFile(dir / "tape.t64", Tape(false));
  std::vector<std::string> lines =
      Lines(Run("IMGDIR", {"-q", "--json", "types.d64", "geos.d64", "d81.d81", "tape.t64"}).output);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("\"name\":\"RELATIVE\",\"name_hex\":\"52454C4154495645A0A0A0A0A0A0A0A0\","
                          "\"tail\":\"\",\"type\":\"REL\",\"closed\":true,\"locked\":false,\"blocks\":3,"
                          "\"first_block\":{\"track\":34,\"sector\":16},\"record_length\":40,"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("\"name\":\"GEOS APP\","), std::string::npos);
  EXPECT_NE(lines[1].find("\"geos\":{\"structure\":\"vlir\",\"type\":6}"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"geos\":{\"structure\":\"sequential\",\"type\":7}"), std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("\"type\":\"CBM\",\"closed\":true,\"locked\":false,\"blocks\":40,"
                          "\"first_block\":{\"track\":20,\"sector\":0},\"partition_size\":40,"),
            std::string::npos)
      << lines[2];
  EXPECT_NE(lines[2].find("\"dos_type\":\"3D\""), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("{\"schema_version\":1,\"image\":\"tape.t64\",\"kind\":\"T64\","
                           "\"header\":{\"name\":\"MY TAPE\",\"name_hex\":\"4D592054415045\"},"
                           "\"entries\":[{\"number\":1,\"name\":\"GAME\",",
                           0),
            0u)
      << lines[3];
  EXPECT_EQ(lines[3].find("first_block"), std::string::npos) << lines[3];
  // -l shows the names in the lower-case set.
  EXPECT_NE(Run("IMGDIR", {"--json", "-l", "art.d64"}).output.find("\"name\":\"boot\""), std::string::npos);
}

TEST_F(JsonOutput, FindingsCarryTheirLineTheirCodeAndWhatTheyConcern) {
  WriteFile(dir / "damaged.d64", DamagedImage());
  ToolRun run = Run("IMGCHECK", {"--json", "damaged.d64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "{\"schema_version\":1,\"image\":\"damaged.d64\",\"kind\":\"D64\",\"problems\":4,\"notes\":2,"
            "\"findings\":["
            "{\"severity\":\"problem\",\"code\":\"broken-chain\","
            "\"text\":\"The chain of \\\"SECOND\\\" (entry 2) links to block 34/30, which does not exist.\","
            "\"block\":{\"track\":34,\"sector\":16},\"entry\":2},"
            "{\"severity\":\"problem\",\"code\":\"cross-link\","
            "\"text\":\"Block 35/15 is in both \\\"FIRST\\\" (entry 1) and \\\"THIRD\\\" (entry 3).\","
            "\"block\":{\"track\":35,\"sector\":15},\"entry\":3},"
            "{\"severity\":\"problem\",\"code\":\"held-but-free\","
            "\"text\":\"Block 35/16 of \\\"FIRST\\\" (entry 1) is marked free in the map.\","
            "\"block\":{\"track\":35,\"sector\":16},\"entry\":1},"
            "{\"severity\":\"problem\",\"code\":\"track-count\","
            "\"text\":\"Track 35 counts 15 free blocks, its map 16.\",\"track\":35},"
            "{\"severity\":\"note\",\"code\":\"block-count\","
            "\"text\":\"Note: \\\"FOURTH\\\" (entry 4) counts 9 blocks, its chains 1.\",\"entry\":4},"
            "{\"severity\":\"note\",\"code\":\"unheld-in-use\","
            "\"text\":\"Note: 1 block is marked in use that no file holds: a loader's data, or lost blocks. "
            "Freeing them would destroy a loader.\"}]}\r\n");
  // The same lines as the text report, in the same order.
  ToolRun text = Run("IMGCHECK", {"-q", "damaged.d64"});
  EXPECT_NE(
      text.output.find("The chain of \"SECOND\" (entry 2) links to block 34/30, which does not exist.\r\n"
                       "Block 35/15 is in both \"FIRST\" (entry 1) and \"THIRD\" (entry 3).\r\n"),
      std::string::npos)
      << text.output;

  ToolRun fix = Run("IMGCHECK", {"--json", "--fix", "damaged.d64"});
  EXPECT_NE(fix.output.find(",\"repair\":{\"marked_in_use\":1,\"freed_unheld\":0,\"counts_corrected\":0,"
                            "\"free_withheld\":false,\"lines\":[\"Marked 1 block in use.\"]}}\r\n"),
            std::string::npos)
      << fix.output;
  // The block marked free is a finding of the check before the repair alone.
  const size_t before = fix.output.find(",\"before\":");
  EXPECT_EQ(fix.output.rfind("held-but-free", before), std::string::npos) << fix.output;
  EXPECT_NE(fix.output.find("held-but-free", before), std::string::npos) << fix.output;
}

TEST_F(JsonOutput, StandardOutputHoldsTheLinesAloneAndErrorsKeepTheirStatus) {
  WriteFile(dir / "one.d64", BlankImage("ONE", "01"));
  WriteFile(dir / "loop.d64", BrokenDirectoryImage());
  WriteFile(dir / "odd.d64", Bytes(180000, 0));
  // No banner, no "NAME:" lines: one object per image read.
  ToolRun run = Run("IMGDIR", {"--json", "one.d64", "missing.d64", "odd.d64", "loop.d64"});
  std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 2u) << run.output;
  EXPECT_EQ(lines[0].rfind("{\"schema_version\":1,\"image\":\"one.d64\",", 0), 0u);
  EXPECT_NE(lines[1].find("\"directory_error\":\"ERROR: The directory chain loops back to block 18/1\","
                          "\"entries\":[{\"number\":1,\"name\":\"BEFORE\""),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[1].find("blocks_free"), std::string::npos);
  EXPECT_NE(run.errors.find("missing.d64"), std::string::npos);
  EXPECT_NE(run.errors.find("ERROR: The image is 180,000 bytes"), std::string::npos);
  EXPECT_NE(run.errors.find("ERROR: The directory chain loops back to block 18/1"), std::string::npos);
  EXPECT_EQ(run.status, Run("IMGDIR", {"-q", "one.d64", "missing.d64", "odd.d64", "loop.d64"}).status);

  ToolRun check = Run("IMGCHECK", {"--json", "one.d64", "missing.d64"});
  EXPECT_EQ(Lines(check.output).size(), 1u) << check.output;
  EXPECT_EQ(check.status, Run("IMGCHECK", {"-q", "one.d64", "missing.d64"}).status);
  // The text map or an SVG image on standard output would share it with the lines.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "--map", "one.d64"}, {"--json", "--svg", "-", "one.d64"}}) {
    ToolRun refused = Run("IMGCHECK", args);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("Usage: IMGCHECK"), std::string::npos);
  }
  // Each line leaves in one write, however long, so that lines of runs side by side
  // never mix in a file they share.
  WriteFile(dir / "art.d64", ArtImage());
  WriteFile(dir / "types.d64", TypesImage());
  if (!UnderWine() && std::filesystem::exists("/usr/bin/strace")) {
    for (const char* program : {"IMGDIR", "IMGCHECK"}) {
      ToolOptions traced;
      traced.wrapper = {"/usr/bin/strace", "-o", std::string(dir / "trace"), "-e", "trace=write"};
      ToolRun written = Run(program, {"--json", "art.d64", "types.d64", "one.d64"}, traced);
      std::ifstream trace(dir / "trace");
      int writes = 0;
      for (std::string line; std::getline(trace, line);) writes += line.starts_with("write(1,");
      EXPECT_EQ(writes, 3) << program << ":\n" << written.output;
    }
  }
  // An SVG file beside the lines is fine.
  ToolRun svg = Run("IMGCHECK", {"--json", "--svg", "map.svg", "one.d64"});
  EXPECT_EQ(svg.status, 0);
  EXPECT_EQ(Lines(svg.output).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "map.svg"));
}

}  // namespace
