/*
 * Converts names between UTF-8 and UTF-16, asking the system for the length first and then filling
 * a string of that size; WidePath builds on Wide for the file calls.
 */
#include <windows.h>

#include "host/wide_windows.h"

namespace host::windows {
namespace {

// Below this a path works as it is; the folder calls allow 12 characters less.
constexpr size_t kClassicLimit = MAX_PATH - 12;

}  // namespace

std::wstring Wide(std::string_view utf8) {
  // A length of zero is an error to the conversion call, so empty text returns here.
  if (utf8.empty()) return {};
  int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), count);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  int count = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                  nullptr, nullptr);
  std::string narrow(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), count, nullptr,
                      nullptr);
  return narrow;
}

std::wstring WidePath(std::string_view utf8) {
  std::wstring path = Wide(utf8);
  if (path.size() < kClassicLimit || path.starts_with(L"\\\\?\\")) return path;
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  // The first call counts the closing null and the second does not, so the resize drops it.
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(size);
  // A share such as \\server\files becomes \\?\UNC\server\files.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace host::windows
