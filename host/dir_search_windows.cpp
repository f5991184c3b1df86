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

// A character no Windows name holds: a name typed with one names nothing.
bool HoldsNoNameCharacter(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>|\"").find(c) != std::string_view::npos)
      return true;
  }
  return false;
}

}  // namespace

// Every entry of the folder, matched by the tools' own rules on its long name: the
// system's matcher would also match 8.3 short names. The listing gives every size.
void ListEntries(const std::string& directory, SearchSet set, Sizes /*sizes*/,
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
    // A file whose name Windows takes for a device (CON.D64, made on another system or
    // through \\?\): opened by that name it would be the device, so no search finds it.
    if (!Admits(set, data) || IsDevice(name)) continue;
    found(name, SaturatedSize(data));
  } while (FindNextFileW(search, &data));
  FindClose(search);
}

// The system's own look-up of a name without wildcards finds an entry by its short
// name too, and gives back its long name. Only that: the look-up also takes ".." for
// the parent folder, which it names by its own name, and may pass over bytes that no
// name holds, so an entry counts only when the name typed is its short name.
void FindOtherName(const std::string& directory, std::string_view name, SearchSet set,
                   const std::function<void(std::string_view, uint32_t)>& found) {
  const std::string path = directory + std::string(name);
  if (IsDevice(path) || HoldsNoNameCharacter(name) || name == "." || name == "..") return;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(windows::WidePath(path).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  const std::string short_name = windows::Narrow(data.cAlternateFileName);
  if (short_name.empty() || CaseFoldedName(short_name) != CaseFoldedName(name)) return;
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
