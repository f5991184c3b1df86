// The tools' documentation (docs/tools.md) and the manual pages against the tools:
// every message and exit status listed in docs/messages.tsv is produced by its scenario
// and given by the documents, and the documents' error tables agree with the host
// layer's error table.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "host/io_error.h"
#include "tests/g64_builder.h"
#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/run_tool.h"
#include "tests/zipcode_encoder.h"

namespace {

using namespace testing_support;

std::string Source(const std::string& relative) {
  std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The programs, from the build's one list.
std::vector<std::string> Programs() {
  std::ifstream in(std::string(PROJECT_BUILD_DIR) + "/programs.txt");
  std::vector<std::string> programs;
  for (std::string line; std::getline(in, line);) programs.push_back(line);
  return programs;
}

// Manual page source with the escapes used there turned back into plain text.
std::string ManText(std::string text) {
  const std::pair<std::string, std::string> escapes[] = {
      {"\\-", "-"}, {"\\(dq", "\""}, {"\\(aq", "'"}, {"\\&", ""}, {"\\(bu", "*"}};
  for (const auto& [from, to] : escapes) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

struct Fact {
  std::string tool;
  int status;
  std::string scenario;
  std::string text;
};

std::vector<Fact> Facts() {
  std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/docs/messages.tsv");
  std::vector<Fact> facts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    Fact fact;
    std::string status;
    std::getline(fields, fact.tool, '\t');
    std::getline(fields, status, '\t');
    std::getline(fields, fact.scenario, '\t');
    std::getline(fields, fact.text);
    fact.status = std::stoi(status);
    facts.push_back(fact);
  }
  return facts;
}

// A scenario of a companion tool, in a fresh folder: an image disk.d64 (blank, with one
// file A.PRG of one block, changed as the scenario needs) and the words.
ToolRun RunCompanionScenario(const Fact& fact) {
  ScratchDir dir;
  const std::string& s = fact.scenario;
  Bytes image = BlankImage();
  PutEntry(image, 1, 0, s == "never-closed" ? 0x02 : 0x82, 35, 16, "A.PRG", 1);
  PutChain(image, {{35, 16}}, Bytes(100, 1));
  if (s == "broken-directory" || s == "free-withheld") image[SectorOffset(18, 1)] = 17;
  if (s == "broken-chain") image[SectorOffset(35, 16)] = 36;
  if (s == "problems") image[kBamOffset + 4 * 35 + 3] |= 0x01;  // A.PRG's block free
  if (s == "notes") MarkUsed(image, 1, 0);
  if (s == "locked") image[SectorOffset(18, 1) + 2] = 0xC2;
  if (s == "short-image") image.resize(1000);
  if (s == "not-an-image") image.resize(180000);
  if (s == "other-kind") image.resize(819200);  // a D81's length
  if (s == "g64-image") image = G64OfImage(image);
  if (s == "partition" || s == "not-subdirectory") {
    KindImage d81(DiskKind::kD81, "DISK", "ID");
    d81.PutEntry(3, 0, 0x85, 80, 0, "A.PRG", 40);
    image = d81.bytes;
  }
  if (fact.tool == "IMGREN" && s == "exists") PutEntry(image, 1, 1, 0x82, 35, 16, "B.PRG", 1);
  if ((fact.tool != "IMGNEW" || s == "exists") && s != "missing-image") WriteFile(dir / "disk.d64", image);
  if (s == "exists" && fact.tool == "IMGGET") WriteFile(dir / "A.PRG", {});
  if (s == "exists" && fact.tool == "diskzip") WriteFile(dir / "2!GAME", {});
  if (s == "exists" && fact.tool == "IMGCONV") WriteFile(dir / "disk.g64", {});
  if (s == "read-only-image") ::chmod((dir / "disk.d64").c_str(), 0444);
  std::vector<std::string> args = {"disk.d64"};
  if (fact.tool == "diskzip") args.push_back("GAME");
  if (s == "fix") args.insert(args.begin(), "--fix");
  if (s == "unknown-kind") args.insert(args.begin(), {"--kind", "d83"});
  if (s == "no-partition") args.insert(args.begin(), {"--partition", "NOPE"});
  if (s == "not-subdirectory") args.insert(args.begin(), {"--partition", "A.PRG"});
  if (s == "free-withheld") args.insert(args.begin(), {"--fix", "--free-unheld"});
  if (s == "svg-exists") {
    WriteFile(dir / "map.svg", {});
    args.insert(args.begin(), {"--svg", "map.svg"});
  }
  if (fact.tool == "IMGDEL") args.push_back(s == "no-match" ? "NOTHING" : "A.PRG");
  if (fact.tool == "IMGGET" && s == "no-match") args.push_back("NOTHING");
  if (fact.tool == "IMGCOPY") {
    // A host file B.PRG goes in under that name (only a lower-case extension is a
    // type); A.PRG meets the image's A.PRG.
    WriteFile(dir / "A.PRG", Bytes(10, 1));
    WriteFile(dir / "B.PRG", Bytes(10, 2));
    args.push_back(s == "no-match" ? "NOTHING" : s == "exists" ? "A.PRG" : "B.PRG");
  }
  if (fact.tool == "IMGREN") args.insert(args.end(), {s == "no-match" ? "NOTHING" : "A.PRG", "A.PRG"});
  if (fact.tool == "IMGREN" && (s == "renamed" || s == "exists")) args.back() = "B.PRG";
  if (fact.tool == "IMGCONV") args.push_back(s == "same-kind" ? "copy.d64" : "disk.g64");
  if (s == "rel-retype") args = {"-t", "rel", "disk.d64", "A.PRG"};
  if (s == "usage") args.clear();
  return RunTool(ToolBinary(fact.tool), args, dir.path());
}

// Runs a scenario in a fresh folder.
ToolRun RunScenario(const Fact& fact) {
  if (fact.tool != "IMGPUT" && fact.tool != "diskmend") return RunCompanionScenario(fact);
  ScratchDir dir;
  bool imgput = fact.tool == "IMGPUT";
  std::string binary = imgput ? ImgputBinary() : DiskmendBinary();
  std::vector<std::string> args;
  ToolOptions options;
  const std::string& s = fact.scenario;
  if (imgput) {
    if (s != "usage" && s != "not-found" && s != "full-output") WriteFile(dir / "DISK.D64", BlankImage());
    args = {"DISK.D64"};
    if (s == "usage" || s == "full-output") args = {};
    if (s == "device") args = {"/dev/null"};
    if (s == "closed-output") args = {"DISK.D64", "*.D64"};
    if (s == "full-output") options.stdout_path = "/dev/full";
    if (s == "copied") {
      WriteFile(dir / "A.PRG", Bytes(10, 1));
      args = {"DISK.D64", "*.PRG"};
    }
    if (s == "refused") args = {"DISK.D64", "*.D64"};  // the image itself never fits
    if (s == "read-only-image") ::chmod((dir / "DISK.D64").c_str(), 0444);
    if (s == "short-image") WriteFile(dir / "DISK.D64", Bytes(1000, 0));
    if (s == "g64-image") WriteFile(dir / "DISK.D64", G64OfImage(BlankImage()));
    if (s == "interrupt") {
      // A full directory and many matches: more lines than the stalled pipe takes.
      Bytes image = BlankImage();
      for (int sector = 1; sector <= 18; ++sector) {
        for (int slot = 0; slot < 8; ++slot) image[SectorOffset(18, sector) + 32 * slot + 2] = 0x82;
      }
      WriteFile(dir / "DISK.D64", image);
      for (int i = 0; i < 300; ++i) WriteFile(dir / ("F" + std::to_string(i) + ".PRG"), {});
      args = {"DISK.D64", "*.PRG"};
      options.stall_output = true;
      options.interrupt_after_ms = 300;
    }
  } else {
    args = {"GAME", "out"};
    if (s == "usage") args = {};
    // Every part is there unless the scenario is about a missing one.
    if (s != "missing-part") WriteZipcode(dir.path(), "GAME", EncodeZipcode(Bytes(kImageSize, 0)));
    if (s == "size-limit") options.file_size_limit = 1000;
    if (s == "image-is-a-part") {
      WriteZipcode(dir.path(), "GAME.d64", EncodeZipcode(Bytes(kImageSize, 0)));
      args = {"GAME.d64", "2!GAME.d64"};
    }
    if (s == "corrupt") WriteFile(dir / "1!GAME", {0, 0, 0, 0, 0x06, 0, 0});
    if (s == "short-part") WriteFile(dir / "1!GAME", {0, 0, 0, 0});
    if (s == "read-only-image") {
      WriteFile(dir / "out.D64", {});
      ::chmod((dir / "out.D64").c_str(), 0444);
    }
    if (s == "interrupt") {
      ::mkfifo((dir / "out.D64").c_str(), 0644);
      options.interrupt_after_ms = 200;
    }
  }
  options.closed_stdout = s == "closed-output";
  return RunTool(binary, args, dir.path(), options);
}

// True when a manual page lists the number as a .TP item of the section.
bool ManListsNumber(const std::string& man, int number) {
  return man.find(".TP\n.B " + std::to_string(number) + "\n") != std::string::npos;
}

bool GuideListsNumber(const std::string& guide, int number) {
  return guide.find("\n| " + std::to_string(number) + " |") != std::string::npos;
}

TEST(Docs, EveryMessageAndStatusIsProducedAndDocumented) {
  const std::string guide = Source("docs/tools.md");
  std::map<std::string, std::string> man;
  for (const std::string& tool : Programs()) man[tool] = ManText(Source("man/" + tool + ".1"));
  std::vector<Fact> facts = Facts();
  ASSERT_GE(facts.size(), 39u);
  for (const Fact& fact : facts) {
    SCOPED_TRACE(fact.tool + " " + fact.scenario);
    ToolRun run = RunScenario(fact);
    // As a shell shows it: a death by a signal is 128 plus its number.
    EXPECT_EQ(run.signal != 0 ? 128 + run.signal : run.status, fact.status);
    // The companion tools give refusals and errors on standard error.
    EXPECT_NE((run.output + run.errors).find(fact.text), std::string::npos) << run.output << run.errors;
    const std::string& page = man.at(fact.tool);
    if (fact.text.starts_with("Runtime error ")) {
      EXPECT_NE(guide.find("Runtime error NNN at SSSS:OOOO."), std::string::npos);
      EXPECT_NE(page.find("Runtime error NNN at SSSS:OOOO."), std::string::npos);
    } else if (!fact.text.empty()) {
      EXPECT_NE(guide.find(fact.text), std::string::npos);
      EXPECT_NE(page.find(fact.text), std::string::npos);
    }
    EXPECT_TRUE(GuideListsNumber(guide, fact.status));
    EXPECT_TRUE(ManListsNumber(page, fact.status));
  }
}

// The error numbers a document gives, each with the Linux error names in its text.
using ErrorRows = std::map<int, std::set<std::string>>;

std::set<std::string> ErrorNames(const std::string& text) {
  std::set<std::string> names;
  static const std::regex name(R"(\bE[A-Z]{2,}\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it) {
    if (it->str() != "ERROR") names.insert(it->str());
  }
  return names;
}

ErrorRows GuideErrorRows(const std::string& guide) {
  ErrorRows rows;
  size_t from = guide.find("## Runtime errors");
  size_t to = guide.find("\n## ", from + 1);
  std::stringstream section(guide.substr(from, to - from));
  static const std::regex row(R"(^\| (\d+) \| (.*)\|$)");
  std::string line;
  std::smatch m;
  while (std::getline(section, line)) {
    if (std::regex_match(line, m, row)) rows[std::stoi(m[1])] = ErrorNames(m[2]);
  }
  return rows;
}

ErrorRows ManErrorRows(const std::string& man) {
  ErrorRows rows;
  size_t from = man.find(".SH RUNTIME ERRORS");
  size_t to = man.find("\n.SH ", from + 1);
  std::string section = man.substr(from, to - from);
  static const std::regex item(R"(\.TP\n\.B (\d+)\n([^]*?)(?=\n\.TP|$))");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), item); it != std::sregex_iterator();
       ++it) {
    rows[std::stoi((*it)[1])] = ErrorNames((*it)[2]);
  }
  return rows;
}

TEST(Docs, ErrorTablesMatchTheHostTable) {
  std::map<std::string, int> errno_of;
  for (int e = 1; e < 200; ++e) {
    if (const char* name = strerrorname_np(e)) errno_of[name] = e;
  }
  const std::string guide = Source("docs/tools.md");
  const std::map<std::string, ErrorRows> documents = {
      {"docs/tools.md", GuideErrorRows(guide)},
      {"IMGPUT.1", ManErrorRows(Source("man/IMGPUT.1"))},
      {"diskmend.1", ManErrorRows(Source("man/diskmend.1"))},
  };
  for (const auto& [document, rows] : documents) {
    SCOPED_TRACE(document);
    ASSERT_GE(rows.size(), 15u);
    // Every name given maps to its row's number...
    for (const auto& [number, names] : rows) {
      for (const std::string& name : names) {
        ASSERT_TRUE(errno_of.count(name)) << name;
        EXPECT_EQ(host::ErrorNumberFor(errno_of[name]), number) << name;
      }
    }
    // ...and every error with a number of its own is given in that number's row.
    for (const auto& [name, e] : errno_of) {
      int number = host::ErrorNumberFor(e);
      if (number == host::kOtherFailure) continue;
      ASSERT_TRUE(rows.count(number)) << number;
      EXPECT_TRUE(rows.at(number).count(name)) << name << " missing in the row of " << number;
    }
    for (int number : {host::kOtherFailure, host::kReadPastEnd, host::kShortWrite, host::kFileNotOpen}) {
      EXPECT_TRUE(rows.count(number)) << number;
    }
  }
  // diskmend never reads sectors by number, so only IMGPUT documents 158.
  EXPECT_TRUE(documents.at("IMGPUT.1").count(host::kSectorNotFound));
  EXPECT_TRUE(documents.at("docs/tools.md").count(host::kSectorNotFound));
}

}  // namespace
