#pragma once
// The boundary between the tools' UTF-8 and Windows' UTF-16: every name crosses it
// here, so the wide (W) forms of the system's calls take any name, whatever the code
// page. A path too long for the classic limit is made absolute and given the long-path
// prefix (backslash, backslash, question mark, backslash), with which Windows takes up
// to 32,767 characters.

#include <string>
#include <string_view>

namespace host::windows {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A path for the file calls: Wide(path), made long-path safe where it needs to be.
std::wstring WidePath(std::string_view utf8);

}  // namespace host::windows
