#pragma once
// Bytes of an image as the listing shows them: $20 to $7E as themselves, $A0 (the
// padding of names) as a blank, every other byte as '?'. Control bytes and the
// machine's graphic characters thus never reach the console or a host file name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace d64 {

std::string ShownText(const uint8_t* bytes, size_t count);
std::string ShownText(std::string_view bytes);

}  // namespace d64
