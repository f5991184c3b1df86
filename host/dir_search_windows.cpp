#include <windows.h>

#include "host/dir_search.h"
#include "host/wide_windows.h"

namespace host::platform {
namespace {

// Ordinary files: no folders, hidden or system files, devices; read-only ones are
// included.
constexpr DWORD kNotOrdinary =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

uint32_t SaturatedSize(const WIN32_FIND_DATAW& data) {
  return data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
}

}  // namespace

// Every entry of the folder, matched by the tools' own rules on its long name: the
// system's matcher would also match 8.3 short names.
void ListEntries(const std::string& directory, SearchSet set,
                 const std::function<bool(std::string_view)>& wanted,
                 const std::function<void(std::string_view, uint32_t)>& found) {
  std::string pattern = directory + "*";
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(windows::WidePath(pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string utf8 = windows::Narrow(data.cFileName);
    std::string_view name = utf8;
    if (name == "." || name == ".." || !wanted(name)) continue;
    if (set != kAnyEntry && (data.dwFileAttributes & kNotOrdinary) != 0) continue;
    found(name, SaturatedSize(data));
  } while (FindNextFileW(search, &data));
  FindClose(search);
}

}  // namespace host::platform
