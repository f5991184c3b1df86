// The host layer on Windows: the Win32 error table, the read-only attribute tested on
// the open handle, what the search takes as ordinary files and how it matches names,
// and the parts of a path.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "host/dir_search.h"
#include "host/files.h"
#include "host/io_error.h"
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
  for (const char* name : {"NUL_.prg", "CONSOLE", "COM10", "xnul", "CON_"})
    EXPECT_FALSE(host::IsDevice(name)) << name;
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

}  // namespace
