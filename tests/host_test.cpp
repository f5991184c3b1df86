// The host layer: word splitting, wildcard matching, the error table, the directory
// search and the console's runtime error report.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "host/command_line.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/io_error.h"
#include "host/wildcard.h"
#include "tests/run_tool.h"

namespace {

using testing_support::ScratchDir;

TEST(CommandLine, SplitsJoinedArgumentsAtEveryByteUpToBlank) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {{"prog"}, {}},
      {{"prog", "a", "b"}, {"a", "b"}},
      {{"prog", "a b", "c"}, {"a", "b", "c"}},   // a blank inside an argument splits it
      {{"prog", "", "x"}, {"x"}},                // an empty argument disappears
      {{"prog", "\"a b\""}, {"\"a", "b\""}},     // quotes mean nothing
      {{"prog", "a\tb\001c"}, {"a", "b", "c"}},  // control bytes separate too
      {{"prog", "  lead", "trail  "}, {"lead", "trail"}},
      {{"prog", "\xe9t\xe9"}, {"\xe9t\xe9"}},  // bytes above $7F belong to words
  };
  for (const Case& c : cases) {
    host::CommandLine line(static_cast<int>(c.argv.size()), c.argv.data());
    ASSERT_EQ(line.Count(), static_cast<int>(c.words.size())) << c.argv.size();
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(line.Word(static_cast<int>(i + 1)), c.words[i]);
    EXPECT_EQ(line.Word(line.Count() + 1), "");
    EXPECT_EQ(line.Word(0), "");
  }
}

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

TEST(ErrorTable, MapsOperatingSystemErrorsToTheToolsNumbers) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3},     {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},
      {EACCES, 5},   {EPERM, 5},       {EISDIR, 5},       {ENOSPC, 101}, {EFBIG, 101},
      {EDQUOT, 101}, {EPIPE, 101},     {EBADF, 103},      {EROFS, 150},  {ENXIO, 152},
      {ENODEV, 152}, {ENOMEDIUM, 152}, {EIO, 162},        {EINVAL, 87},  {ENOTSUP, 31},
  };
  for (auto [os_error, number] : cases) EXPECT_EQ(host::ErrorNumberFor(os_error), number) << os_error;
  // Every other code gets a fixed number below 100; 100 and up are kept for the
  // failures the table names.
  for (int os_error = 1; os_error < 140; ++os_error) {
    int number = host::ErrorNumberFor(os_error);
    EXPECT_TRUE(number < 100 || number == 101 || number == 103 || number == 150 || number == 152 ||
                number == 162)
        << os_error << " -> " << number;
  }
}

TEST(RuntimeError, ReportsThreeDigitsAndTheCallSite) {
  char text[40];
  host::FormatRuntimeError(5, host::Site{0x0010, 0x00AB}, text);
  EXPECT_STREQ(text, "Runtime error 005 at 0010:00AB.");
  host::FormatRuntimeError(162, host::Site{0xBEEF, 0x0001}, text);
  EXPECT_STREQ(text, "Runtime error 162 at BEEF:0001.");
}

class DirSearchTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name, size_t size = 0) {
    std::ofstream(dir / name) << std::string(size, 'x');
  }
  std::vector<std::string> Names(const std::string& pattern, uint8_t attributes,
                                 std::vector<uint32_t>* sizes = nullptr) {
    host::DirSearch search;
    host::FoundFile found;
    std::vector<std::string> names;
    for (int status = search.FindFirst(dir.path() + "/" + pattern, attributes, found); status == 0;
         status = search.FindNext(found)) {
      EXPECT_EQ(found.directory, dir.path() + "/");
      names.push_back(found.name);
      if (sizes) sizes->push_back(found.size);
    }
    return names;
  }
  ScratchDir dir;
};

TEST_F(DirSearchTest, OrdinaryFilesAreRegularVisibleFilesInUpperCasedOrder) {
  Touch("b.prg", 3);
  Touch("A.PRG", 1);
  Touch("a.prg", 2);
  Touch(".hidden.prg");
  Touch("readonly.prg", 7);
  ::chmod((dir / "readonly.prg").c_str(), 0444);
  std::filesystem::create_directory(dir / "sub.prg");
  std::filesystem::create_symlink(dir / "b.prg", dir / "link.prg");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling.prg");
  ::mkfifo((dir / "fifo.prg").c_str(), 0644);
  std::vector<uint32_t> sizes;
  EXPECT_EQ(Names("*.prg", host::kOrdinaryFiles, &sizes),
            (std::vector<std::string>{"A.PRG", "a.prg", "b.prg", "link.prg", "readonly.prg"}));
  EXPECT_EQ(sizes, (std::vector<uint32_t>{1, 2, 3, 3, 7}));
}

TEST_F(DirSearchTest, AnyEntryTakesHiddenEntriesAndDirectoriesButNeverDotEntries) {
  Touch(".hidden");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");
  EXPECT_EQ(Names("*", host::kAnyEntry), (std::vector<std::string>{".hidden", "dangling", "sub"}));
  EXPECT_EQ(Names(".*", host::kAnyEntry), (std::vector<std::string>{".hidden"}));
}

TEST_F(DirSearchTest, NothingMatchesAnEmptyNameOrAMissingDirectory) {
  Touch("x");
  EXPECT_TRUE(Names("", host::kAnyEntry).empty());
  EXPECT_TRUE(Names("nodir/*", host::kAnyEntry).empty());
  host::DirSearch search;
  host::FoundFile found;
  EXPECT_EQ(search.FindFirst("", host::kAnyEntry, found), host::kNoMoreFiles);
}

TEST_F(DirSearchTest, SizeSaturatesAt32Bits) {
  Touch("huge.bin");
  std::filesystem::resize_file(dir / "huge.bin", 5ull << 30);  // sparse: takes no space
  std::vector<uint32_t> sizes;
  Names("huge.bin", host::kOrdinaryFiles, &sizes);
  EXPECT_EQ(sizes, (std::vector<uint32_t>{4294967295u}));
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
  EXPECT_EQ(search.FindFirst(prefix + name + "tail", host::kAnyEntry, found), 0);
  EXPECT_EQ(found.name, name + "tail");
  EXPECT_NE(search.FindNext(found), 0);
  EXPECT_NE(search.FindFirst(prefix + name + "tail-beyond", host::kAnyEntry, found), 0);
}

TEST_F(DirSearchTest, SearchesTheCurrentDirectoryWithoutADirectoryPart) {
  Touch("here.txt", 5);
  std::string old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  host::DirSearch search;
  host::FoundFile found;
  int status = search.FindFirst("HERE.*", host::kOrdinaryFiles, found);
  std::filesystem::current_path(old);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(found.name, "here.txt");
  EXPECT_EQ(found.Path(), "here.txt");
  EXPECT_EQ(found.size, 5u);
}

}  // namespace

namespace {

TEST(OpenExisting, OutcomesAndErrorNumbers) {
  ScratchDir dir;
  std::ofstream(dir / "plain") << "x";
  std::ofstream(dir / "readonly") << "x";
  ::chmod((dir / "readonly").c_str(), 0444);
  std::filesystem::create_directory(dir / "folder");
  const std::pair<std::string, int> cases[] = {
      {"plain", 0},
      {"missing", 2},
      {"nodir/missing", 3},
      {"plain/below", 3},          // a path component that is no folder
      {std::string(300, 'n'), 3},  // a name the host refuses as too long
      {"readonly", 5},             // also as root
      {"folder", 5},
  };
  std::string old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const auto& [name, error] : cases) {
    host::File file;
    EXPECT_EQ(host::TryOpenExisting(name, file), error) << name;
    EXPECT_EQ(file.IsOpen(), error == 0);
  }
  std::filesystem::current_path(old);
}

}  // namespace
