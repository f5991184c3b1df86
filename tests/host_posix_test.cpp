// The host layer on Linux: the arguments joined and split, the errno table, what the
// search takes as ordinary files, the outcomes of opening a file, and the half-made
// files a signal removes.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/command_line.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/io_error.h"
#include "tests/host_test_fixture.h"

namespace {

using testing_support::DirSearchTest;
using testing_support::ScratchDir;

TEST(CommandLine, EveryArgumentIsOneWholeWord) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {{"prog"}, {}},
      {{"prog", "a", "b"}, {"a", "b"}},
      {{"prog", "my disk.d64", "c"}, {"my disk.d64", "c"}},  // a blank inside an argument stays
      {{"prog", "", "x", " \t "}, {"x"}},                    // an empty or blank one is none
      {{"prog", "\"a b\""}, {"\"a b\""}},                    // the shell's quotes are gone already
      {{"prog", "a\tb\001c"}, {"a\tb\001c"}},
      {{"prog", "  lead", "trail  "}, {"  lead", "trail  "}},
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
  // The same files whether each one is looked at for its size or told by the listing.
  for (host::Sizes learnt : {host::Sizes::kLearnt, host::Sizes::kNotNeeded}) {
    std::vector<uint32_t> sizes;
    EXPECT_EQ(Names("*.prg", host::kOrdinaryFiles, &sizes, learnt),
              (std::vector<std::string>{"A.PRG", "a.prg", "b.prg", "link.prg", "readonly.prg"}));
    if (learnt == host::Sizes::kLearnt) {
      EXPECT_EQ(sizes, (std::vector<uint32_t>{1, 2, 3, 3, 7}));
    }
  }
}

TEST_F(DirSearchTest, AnyEntryTakesHiddenEntriesAndDirectoriesButNeverDotEntries) {
  Touch(".hidden");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");
  for (host::Sizes learnt : {host::Sizes::kLearnt, host::Sizes::kNotNeeded}) {
    EXPECT_EQ(Names("*", host::kAnyEntry, nullptr, learnt),
              (std::vector<std::string>{".hidden", "dangling", "sub"}));
    EXPECT_EQ(Names(".*", host::kAnyEntry, nullptr, learnt), (std::vector<std::string>{".hidden"}));
  }
}

TEST_F(DirSearchTest, SizeSaturatesAt32Bits) {
  Touch("huge.bin");
  std::filesystem::resize_file(dir / "huge.bin", 5ull << 30);  // sparse: takes no space
  std::vector<uint32_t> sizes;
  Names("huge.bin", host::kOrdinaryFiles, &sizes);
  EXPECT_EQ(sizes, (std::vector<uint32_t>{4294967295u}));
}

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
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const auto& [name, error] : cases) {
    host::File file;
    EXPECT_EQ(host::TryOpenExisting(name, file), error) << name;
    EXPECT_EQ(file.IsOpen(), error == 0);
  }
  std::filesystem::current_path(old);
}

TEST(SafeFileName, OnlyTheSlashIsReserved) {
  EXPECT_EQ(host::SafeFileName("A/B/../C"), "A_B_.._C");
  EXPECT_EQ(host::SafeFileName("WHAT?.???"), "WHAT?.???");
  EXPECT_EQ(host::SafeFileName("CON.prg"), "CON.prg");
}

// The unfinished files as a signal handler removes them.
class UnfinishedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction action = {};
    action.sa_handler = [](int) { host::RemoveUnfinishedFiles(); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &old_action_);
  }
  void TearDown() override {
    host::FinishedFiles();
    sigaction(SIGUSR1, &old_action_, nullptr);
  }
  std::string Made(const std::string& name) {
    std::ofstream(dir / name) << "x";
    return dir / name;
  }
  ScratchDir dir;

 private:
  struct sigaction old_action_ = {};
};

TEST_F(UnfinishedFiles, EveryOneNamedIsRemoved) {
  std::vector<std::string> paths;
  for (int n = 1; n <= 9; ++n) paths.push_back(Made("part" + std::to_string(n)));
  for (const std::string& path : paths) host::RemoveIfUnfinished(path);
  std::raise(SIGUSR1);
  for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

// The next file's name lies in a page that cannot be read until a handler has run, so
// the signal comes while the name is being stored.
volatile std::sig_atomic_t g_stored_at_signal = 0;
void* g_guarded_page = nullptr;

TEST_F(UnfinishedFiles, ASignalWhileTheNextNameIsStoredLeavesTheFinishedOne) {
  const std::string finished = Made("first");
  host::RemoveIfUnfinished(finished);
  host::FinishedFiles();
  const std::string next = Made("the second file, with a longer name than the first");

  const size_t page_size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  g_guarded_page = ::mmap(nullptr, page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(g_guarded_page, MAP_FAILED);
  std::memcpy(g_guarded_page, next.data(), next.size());
  ASSERT_EQ(::mprotect(g_guarded_page, page_size, PROT_NONE), 0);
  struct sigaction on_fault = {};
  struct sigaction old_fault = {};
  on_fault.sa_handler = [](int) {
    host::RemoveUnfinishedFiles();
    g_stored_at_signal = 1;
    ::mprotect(g_guarded_page, static_cast<size_t>(::sysconf(_SC_PAGESIZE)), PROT_READ);
  };
  sigemptyset(&on_fault.sa_mask);
  sigaction(SIGSEGV, &on_fault, &old_fault);
  host::RemoveIfUnfinished(std::string_view(static_cast<const char*>(g_guarded_page), next.size()));
  sigaction(SIGSEGV, &old_fault, nullptr);
  ::munmap(g_guarded_page, page_size);

  EXPECT_EQ(static_cast<int>(g_stored_at_signal), 1);
  EXPECT_TRUE(std::filesystem::exists(finished));
  std::raise(SIGUSR1);  // once stored, the name is there whole
  EXPECT_FALSE(std::filesystem::exists(next));
}

}  // namespace
