#include <windows.h>

#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/wide_windows.h"
#include "host/wildcard.h"

namespace host::platform {
namespace {

// Ordinary files: no folders, hidden or system files, devices; read-only ones are
// included.
constexpr DWORD kNotOrdinary =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

uint32_t SaturatedSize(const WIN32_FIND_DATAW& data) {
  return data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
}

bool Admits(SearchSet set, const WIN32_FIND_DATAW& data) {
  return set == kAnyEntry || (data.dwFileAttributes & kNotOrdinary) == 0;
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
    if (!Admits(set, data)) continue;
    found(name, SaturatedSize(data));
  } while (FindNextFileW(search, &data));
  FindClose(search);
}

// The system's own look-up of a name without wildcards finds an entry by its short
// name too, and gives back its long name.
void FindOtherName(const std::string& directory, std::string_view name, SearchSet set,
                   const std::function<void(std::string_view, uint32_t)>& found) {
  const std::string path = directory + std::string(name);
  if (IsDevice(path)) return;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(windows::WidePath(path).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  if (Admits(set, data)) found(windows::Narrow(data.cFileName), SaturatedSize(data));
}

}  // namespace host::platform

namespace host {

std::vector<std::string> ImagesNamedBy(std::string_view word) {
  if (IsDevice(word)) {
    WriteErrorLine(DeviceRefusal(word));
    return {};
  }
  if (!HoldsWildcard(NamePart(word))) return {std::string(word)};
  std::vector<std::string> images;
  DirSearch search;
  FoundFile found;
  for (bool more = search.FindFirst(word, kOrdinaryFiles, found); more; more = search.FindNext(found)) {
    images.push_back(found.Path());
  }
  if (images.empty()) WriteErrorLine("ERROR: No file matches " + std::string(word));
  return images;
}

}  // namespace host
