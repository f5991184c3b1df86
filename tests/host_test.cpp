// The host layer on every platform: word splitting, wildcard matching, the runtime
// error report and the directory search.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/command_line.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/io_error.h"
#include "host/wildcard.h"
#include "tests/host_test_fixture.h"

namespace {

using testing_support::DirSearchTest;
using testing_support::ScratchDir;

TEST(CommandLine, KeepsAWordWhole) {
  std::string long_word(300, 'x');
  host::CommandLine line(long_word + " y");
  EXPECT_EQ(line.Word(1), long_word);
  EXPECT_EQ(line.Word(2), "y");
}

TEST(Wildcard, MatchesByTheHostRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.PRG", "game.prg", true},
      {"*.PRG", "game.prg.bak", false},
      {"*.prg", "GAME.PRG", true},
      {"*", ".hidden", true},
      {"*.*", "README", true},
      {"*.*", "a.b", true},
      {"*.", "README", false},
      {"a*.*", "abc", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"g?me.prg", "GAME.PRG", true},
      {"*a*b*c", "xxaxxbxxc", true},
      {"*a*b*c", "xxaxxbxx", false},
      {"*x", "xxxx", true},
      {"a*", "a", true},
      {"", "", true},
      {"", "a", false},
      {"\xe9", "\xc9", false},  // only ASCII letters fold
      {"GAME", "game", true},
      {"G*E", "GAME.PRG", false},
      {"**", "anything", true},
      {"*.d64", "disk.D64", true},
      // Characters, not bytes: '?' takes a whole UTF-8 sequence, a stray byte alone.
      {"?\u672C.prg", "\u65E5\u672C.prg", true},
      {"??.prg", "\u65E5\u672C.prg", true},
      {"???.prg", "\u65E5\u672C.prg", false},
      {"?", "\U0001F3AE", true},
      {"\U0001F3AE*", "\U0001F3AE.PRG", true},
      {"?", "\xe9", true},
      {"??", "\xe9t", true},
      {"?", "\xe6\x97", false},    // a sequence cut short is two stray bytes
      {"*\xA5", "\u65E5", false},  // a pattern's stray byte never matches inside a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(Wildcard, LongPatternsStayFast) {
  std::string name(100000, 'a');
  std::string pattern = "*a*a*a*a*a*a*a*a*b";
  EXPECT_FALSE(host::WildcardMatch(pattern, name));
}

TEST(RuntimeError, ReportsThreeDigitsAndTheCallSite) {
  char text[40];
  host::FormatRuntimeError(5, host::Site{0x0010, 0x00AB}, text);
  EXPECT_STREQ(text, "Runtime error 005 at 0010:00AB.");
  host::FormatRuntimeError(162, host::Site{0xBEEF, 0x0001}, text);
  EXPECT_STREQ(text, "Runtime error 162 at BEEF:0001.");
}

TEST_F(DirSearchTest, NothingMatchesAnEmptyNameOrAMissingDirectory) {
  Touch("x");
  EXPECT_TRUE(Names("", host::kAnyEntry).empty());
  EXPECT_TRUE(Names("nodir/*", host::kAnyEntry).empty());
  host::DirSearch search;
  host::FoundFile found;
  EXPECT_FALSE(search.FindFirst("", host::kAnyEntry, found));
}

TEST_F(DirSearchTest, UsesTheWholePattern) {
  // A file named like the first 79 bytes of the pattern is not what it names.
  std::string prefix = dir.path() + "/";
  ASSERT_LT(prefix.size(), 70u);
  std::string name(79 - prefix.size(), 'n');
  Touch(name);
  Touch(name + "tail");
  host::DirSearch search;
  host::FoundFile found;
  EXPECT_TRUE(search.FindFirst(prefix + name + "tail", host::kAnyEntry, found));
  EXPECT_EQ(found.name, name + "tail");
  EXPECT_FALSE(search.FindNext(found));
  EXPECT_FALSE(search.FindFirst(prefix + name + "tail-beyond", host::kAnyEntry, found));
}

TEST_F(DirSearchTest, SearchesTheCurrentDirectoryWithoutADirectoryPart) {
  Touch("here.txt", 5);
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  host::DirSearch search;
  host::FoundFile found;
  bool matched = search.FindFirst("HERE.*", host::kOrdinaryFiles, found);
  std::filesystem::current_path(old);
  ASSERT_TRUE(matched);
  EXPECT_EQ(found.name, "here.txt");
  EXPECT_EQ(found.Path(), "here.txt");
  EXPECT_EQ(found.size, 5u);
}

TEST(CommandLine, SplitsTheTextAtEveryByteUpToBlankOutsideQuotes) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"a b", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},                    // a quoted stretch is part of its word
      {"x\"my disk\".d64 y", {"xmy disk.d64", "y"}},  // anywhere in it
      {"\"unclosed  end", {"unclosed  end"}},
      {"a\tb\001c", {"a", "b", "c"}},  // control bytes separate too
      {"  lead trail  ", {"lead", "trail"}},
      {"\"\" x \" \t\" y", {"x", "y"}},  // an empty or blank word counts as none
      {"\xe9t\xe9", {"\xe9t\xe9"}},      // bytes above $7F belong to words
      // A quote in a word: behind a backslash, as Windows programs read it.
      {"GAME\\\",8,1 \"x\\\"y\"", {"GAME\",8,1", "x\"y"}},
      {"C:\\a\\\\b.d64 \"C:\\My Disks\\\\\" \\\\\\\"", {"C:\\a\\\\b.d64", "C:\\My Disks\\", "\\\""}},
  };
  for (const auto& [text, words] : cases) {
    host::CommandLine line{std::string_view(text)};
    ASSERT_EQ(line.Count(), static_cast<int>(words.size())) << text;
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(line.Word(static_cast<int>(i + 1)), words[i]);
    EXPECT_EQ(line.Word(line.Count() + 1), "");
    EXPECT_EQ(line.Word(0), "");
  }
}

TEST(CommandLine, TheProgramsOwnNameIsLeftOutOfARawLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"IMGPUT.EXE a b", " a b"},
      {"\"C:\\My Tools\\IMGPUT.EXE\" \"a b\"", " \"a b\""},
      {"IMGPUT", ""},
      {"\"unclosed name", ""},
  };
  for (const auto& [raw, tail] : cases) EXPECT_EQ(host::TextBehindProgramName(raw), tail) << raw;
}

TEST_F(DirSearchTest, MatchesComeInUpperCasedNameOrder) {
  // Names that differ only in case are the same file on Windows: none here.
  Touch("b.prg", 3);
  Touch("A.PRG", 1);
  Touch("a1.prg", 2);
  Touch("c.seq", 4);
  std::filesystem::create_directory(dir / "sub.prg");
  std::vector<uint32_t> sizes;
  EXPECT_EQ(Names("*.prg", host::kOrdinaryFiles, &sizes),
            (std::vector<std::string>{"A.PRG", "a1.prg", "b.prg"}));
  EXPECT_EQ(sizes, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(Names("*.PRG", host::kAnyEntry),
            (std::vector<std::string>{"A.PRG", "a1.prg", "b.prg", "sub.prg"}));
}

TEST(SearchOrder, NamesEqualButForCaseGoByTheirOwnBytes) {
  // Upper-cased first; a tie by the bytes themselves, whichever comes first in the
  // directory listing. Sorted from every starting order, the result is the same.
  std::vector<std::string> names = {"game.prg", "GAME.PRG", "Game.prg", "a.prg", "GAME.PRG1", "b"};
  const std::vector<std::string> expected = {"a.prg", "b", "GAME.PRG", "Game.prg", "game.prg", "GAME.PRG1"};
  std::sort(names.begin(), names.end());
  do {
    std::vector<std::string> sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(), host::ComesBefore);
    ASSERT_EQ(sorted, expected);
  } while (std::next_permutation(names.begin(), names.end()));
  EXPECT_TRUE(host::ComesBefore("GAME", "game"));
  EXPECT_FALSE(host::ComesBefore("game", "GAME"));
  EXPECT_FALSE(host::ComesBefore("game", "game"));
}

}  // namespace
