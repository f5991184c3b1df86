// The host layer on Windows: the Win32 error table, the read-only attribute tested on
// the open handle, what the search takes as ordinary files and how it matches names,
// the parts of a path, what the console does with reverse video, and the lock between
// runs.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "host/console_windows.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/io_error.h"
#include "host/wide_windows.h"
#include "tests/host_test_fixture.h"

namespace {

using testing_support::DirSearchTest;
using testing_support::ScratchDir;

TEST(ErrorTable, MapsWin32ErrorsToTheToolsNumbers) {
  const std::pair<int, int> cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},       {ERROR_PATH_NOT_FOUND, 3},     {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},        {ERROR_INVALID_HANDLE, 6},     {ERROR_SHARING_VIOLATION, 32},
      {ERROR_HANDLE_EOF, 100},         {ERROR_HANDLE_DISK_FULL, 101}, {ERROR_DISK_FULL, 101},
      {ERROR_WRITE_PROTECT, 150},      {ERROR_NOT_READY, 152},        {ERROR_GEN_FAILURE, 162},
      {ERROR_FILENAME_EXCED_RANGE, 3}, {ERROR_INVALID_NAME, 31},      {ERROR_NO_DATA, 31},
  };
  for (auto [os_error, number] : cases) EXPECT_EQ(host::ErrorNumberFor(os_error), number) << os_error;
}

TEST(OpenExisting, AFileAnotherProgramHoldsOpenCanStillBeOpened) {
  // Another program holds the file open for reading and deleting, sharing every way:
  // only an open that shares every way too can join it.
  ScratchDir dir;
  std::ofstream(dir / "game.prg") << "data";
  HANDLE other = CreateFileW(std::filesystem::path(dir / "game.prg").wstring().c_str(), GENERIC_READ | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  host::File file;
  EXPECT_EQ(host::TryOpenExisting(dir / "game.prg", file), 0);
  CloseHandle(other);
}

TEST(Devices, NamesWindowsResolvesToADeviceAreDevices) {
  for (const char* name : {"NUL", "nul.d64", "C:\\x\\CON .PRG", "aux . ", "COM1", "lpt0.txt", "CONOUT$"}) {
    EXPECT_TRUE(host::IsDevice(name)) << name;
  }
  // A colon behind the name (a stream's name may follow it), the superscript ports,
  // a drive-relative name, and every path into the device namespace.
  for (const char* name :
       {"NUL:", "nul:x.d64", "nul::$DATA", "CON:", "C:NUL", "d:\\x\\nul .txt:s", "COM\u00B9", "lpt\u00B3.txt",
        "\\\\.\\GLOBALROOT\\Device\\Null", "\\\\?\\GLOBALROOT\\Device\\Null", "\\\\.\\C:\\x.d64", "//./nul",
        "\\\\?\\C:", "\\\\?\\pipe\\x"}) {
    EXPECT_TRUE(host::IsDevice(name)) << name;
  }
  for (const char* name : {"NUL_.prg", "CONSOLE", "COM10", "xnul", "CON_", "x.d64:NUL", "A:", "COM\u2074",
                           "\\\\?\\C:\\x\\game.d64", "\\\\?\\unc\\server\\share\\game.d64",
                           "\\\\server\\share\\game.d64", "NUL\\game.d64"}) {
    EXPECT_FALSE(host::IsDevice(name)) << name;
  }
}

TEST(OpenExisting, AFileAnotherProgramUsesWithoutSharingIsError32) {
  ScratchDir dir;
  std::ofstream(dir / "busy.d64") << "data";
  HANDLE other = CreateFileW(std::filesystem::path(dir / "busy.d64").wstring().c_str(), GENERIC_READ, 0,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  host::File file;
  EXPECT_EQ(host::TryOpenForReading(dir / "busy.d64", file), 32);
  EXPECT_EQ(host::ReasonFor(32), "another program is using the file");
  CloseHandle(other);
}

TEST(OpenExisting, ReadOnlyAttributeAndFoldersGiveError5) {
  ScratchDir dir;
  std::ofstream(dir / "plain") << "x";
  std::ofstream(dir / "readonly") << "x";
  ASSERT_TRUE(SetFileAttributesA((dir / "readonly").c_str(), FILE_ATTRIBUTE_READONLY));
  std::filesystem::create_directory(dir / "folder");
  const std::pair<std::string, int> cases[] = {
      {"plain", 0}, {"missing", 2}, {"nodir/missing", 3}, {"readonly", 5}, {"folder", 5},
  };
  for (const auto& [name, error] : cases) {
    host::File file;
    EXPECT_EQ(host::TryOpenExisting(dir / name, file), error) << name;
    EXPECT_EQ(file.IsOpen(), error == 0);
  }
  SetFileAttributesA((dir / "readonly").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(DirSearchTest, OrdinaryFilesLeaveOutHiddenAndSystemFiles) {
  Touch("shown.prg");
  Touch("hidden.prg");
  Touch("system.prg");
  Touch("readonly.prg");
  SetFileAttributesA((dir / "hidden.prg").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA((dir / "system.prg").c_str(), FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesA((dir / "readonly.prg").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Names("*.prg", host::kOrdinaryFiles), (std::vector<std::string>{"readonly.prg", "shown.prg"}));
  EXPECT_EQ(Names("*.prg", host::kAnyEntry),
            (std::vector<std::string>{"hidden.prg", "readonly.prg", "shown.prg", "system.prg"}));
  SetFileAttributesA((dir / "readonly.prg").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(DirSearchTest, LongNamesAloneAreMatchedNeverTheirShortNames) {
  // The short name of longname.prgx ends in .PRG; the pattern must not see it.
  Touch("longname.prgx");
  Touch("game.prg");
  EXPECT_EQ(Names("*.prg", host::kOrdinaryFiles), (std::vector<std::string>{"game.prg"}));
  // Typed out without wildcards, the short name finds the file, by its own name.
  wchar_t short_path[MAX_PATH];
  DWORD length =
      GetShortPathNameW(std::filesystem::path(dir / "longname.prgx").wstring().c_str(), short_path, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::string short_name = std::filesystem::path(short_path).filename().string();
  ASSERT_NE(short_name, "longname.prgx");
  EXPECT_EQ(Names(short_name, host::kAnyEntry), (std::vector<std::string>{"longname.prgx"}));
  EXPECT_EQ(Names(short_name, host::kOrdinaryFiles), (std::vector<std::string>{"longname.prgx"}));
}

TEST_F(DirSearchTest, LettersOfEveryScriptMatchInEitherCase) {
  // As NTFS compares names: the Greek capitals find the small letters, accent and all;
  // '?' takes one character however many bytes it has.
  for (const char* name :
       {"\u03BC\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE.prg", "\u65E5\u672C.prg", "\u00E9t\u00E9.seq"}) {
    // The C++ library reads a narrow name in the code page: the file is made by its UTF-16 name.
    HANDLE file = CreateFileW(host::windows::Wide(dir.path() + "/" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    CloseHandle(file);
  }
  EXPECT_EQ(Names("\u039C\u039F\u03A5\u03A3\u0399\u039A\u0389.PRG", host::kOrdinaryFiles),
            (std::vector<std::string>{"\u03BC\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE.prg"}));
  EXPECT_EQ(Names("?\u672C.prg", host::kOrdinaryFiles), (std::vector<std::string>{"\u65E5\u672C.prg"}));
  EXPECT_EQ(Names("\u00C9T\u00C9.*", host::kOrdinaryFiles), (std::vector<std::string>{"\u00E9t\u00E9.seq"}));
  EXPECT_EQ(Names("??.prg", host::kOrdinaryFiles), (std::vector<std::string>{"\u65E5\u672C.prg"}));
  EXPECT_EQ(host::CaseFoldedName("\u00E9t\u00E9"), host::CaseFoldedName("\u00C9T\u00C9"));
}

TEST(PathParts, BackslashSlashAndDrivePrefixEndAFolderPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:GAME.D64", "C:"},
      {"C:\\disks\\GAME.D64", "C:\\disks\\"},
      {"a/b\\c", "a/b\\"},
      {"plain", ""},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(host::DirectoryPart(path), folder) << path;
  for (char c : std::string("\\/:*?\"<>|")) EXPECT_TRUE(host::IsReservedInFileName(c)) << c;
  EXPECT_FALSE(host::IsReservedInFileName('.'));
}

TEST(SafeFileName, NamesNeitherADeviceNorAnotherFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"GAME.PRG", "GAME.PRG"},   {"A/B\\C:D", "A_B_C_D"}, {"WHAT?.???", "WHAT_.___"},
      {"CON.prg", "_CON.prg"},    {"nul", "_nul"},         {"com1.seq", "_com1.seq"},
      {"COMET.prg", "COMET.prg"}, {"GAME.", "GAME_"},      {"SPACE ", "SPACE_"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(host::SafeFileName(name), safe) << name;
}

TEST(ReverseVideo, AConsoleWithoutEscapeSequencesShowsTheGlyphsAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"A\x1b[7mE\x1b[27m\"", "\"AE\""},
      {"\x1b[7m\u2660\x1b[27m\x1b[7m\u2665\x1b[27m", "\u2660\u2665"},
      {"no sequence", "no sequence"},
      {"\x1b[31mred\x1b[7", "\x1b[31mred\x1b[7"},  // only SGR 7 and 27 are the tools' own
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(host::windows::WithoutReverseVideo(text), shown) << text;
}

// Another run's lock on an image, on a handle of its own: the byte the tools lock.
bool LockAsAnotherRun(HANDLE handle, bool exclusive) {
  OVERLAPPED place{};
  place.OffsetHigh = 0x40000000;
  return LockFileEx(handle, (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &place) != 0;
}

HANDLE OpenAsAnotherRun(const std::string& name) {
  return CreateFileW(std::filesystem::path(name).wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A run's lock waits for another run's lock that conflicts with it, past the notice
// when it must, and no longer than that run holds it; the lock is gone with the file's
// close, so the next run of a script takes it at once.
TEST(Locks, ALockWaitsForAConflictingOneAndGoesWithTheClose) {
  ScratchDir dir;
  const std::string image = dir / "disk.d64";
  std::ofstream(image) << "image";
  const struct {
    host::LockKind held, wanted;
    bool waits;
  } cases[] = {
      {host::kSharedLock, host::kSharedLock, false},
      {host::kSharedLock, host::kExclusiveLock, true},
      {host::kExclusiveLock, host::kSharedLock, true},
      {host::kExclusiveLock, host::kExclusiveLock, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + " held, " + std::to_string(c.wanted) + " wanted");
    static HANDLE other;
    other = OpenAsAnotherRun(image);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(LockAsAnotherRun(other, c.held == host::kExclusiveLock));
    // The other run ends after 0.8 s, past the half second of quiet tries.
    auto ends = [](LPVOID) -> DWORD {
      Sleep(800);
      CloseHandle(other);
      return 0;
    };
    HANDLE ending = CreateThread(nullptr, 0, ends, nullptr, 0, nullptr);
    ASSERT_NE(ending, nullptr);
    const auto start = std::chrono::steady_clock::now();
    host::File file;
    ASSERT_EQ(host::TryOpenExisting(image, file), 0);
    host::LockFile(file, c.wanted);
    EXPECT_EQ(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(700), c.waits);
    WaitForSingleObject(ending, INFINITE);
    CloseHandle(ending);
    HANDLE next = OpenAsAnotherRun(image);
    EXPECT_EQ(LockAsAnotherRun(next, true), false) << "the lock is held until the close";
    host::Close(file, host::Site{0, 0});
    EXPECT_TRUE(LockAsAnotherRun(next, true)) << "the lock went with the close";
    CloseHandle(next);
  }
}

// Ctrl-C removes the unfinished files on the console's control thread, while the tool
// goes on naming files and finishing them: the removal never meets a name being given
// back, and a file finished before it is never removed.
TEST(UnfinishedFiles, TheControlThreadAndTheToolHandOverTheNamesSafely) {
  ScratchDir dir;
  const std::string kept = dir / "kept.prg";
  std::ofstream(kept) << "whole";
  host::RemoveIfUnfinished(kept);
  host::FinishedFiles();
  static volatile LONG done = 0;
  done = 0;
  auto remover = [](LPVOID) -> DWORD {
    while (InterlockedCompareExchange(&done, 0, 0) == 0) host::RemoveUnfinishedFiles();
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, 0, remover, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  for (int round = 0; round < 20000; ++round) {
    // More names than the small table holds, so nodes come from the heap and go back.
    for (int n = 0; n < 9; ++n) host::RemoveIfUnfinished(dir / ("never-made-" + std::to_string(n) + ".prg"));
    host::FinishedFiles();
  }
  InterlockedExchange(&done, 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST(ClosedPipe, OnlyAGoneReaderEndsACompanionQuietly) {
  // Windows says the pipe is being closed, wine that no process is on its other end.
  for (DWORD error : {ERROR_NO_DATA, ERROR_BROKEN_PIPE, ERROR_PIPE_NOT_CONNECTED})
    EXPECT_TRUE(host::windows::ReaderHasGone(error)) << error;
  for (DWORD error : {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE})
    EXPECT_FALSE(host::windows::ReaderHasGone(error)) << error;
}

TEST(ReverseVideo, EscapeSequencesAreTurnedOnOnAConsoleOnly) {
  ScratchDir dir;
  HANDLE file =
      CreateFileW(std::filesystem::path(dir / "out.txt").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(host::windows::EnableEscapeSequences(file));
  CloseHandle(file);
  // A console of the test's own, where the system can give one.
  bool own_console = AllocConsole() != 0;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0) {
    if (own_console) FreeConsole();
    GTEST_SKIP() << "no console here";
  }
  SetConsoleMode(console, mode & ~DWORD{ENABLE_VIRTUAL_TERMINAL_PROCESSING});
  bool taken = host::windows::EnableEscapeSequences(console);
  DWORD after = 0;
  ASSERT_NE(GetConsoleMode(console, &after), 0);
  // Either the console now processes them, or it could not, and says so.
  EXPECT_EQ(taken, (after & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
  CloseHandle(console);
  if (own_console) FreeConsole();
}

}  // namespace
