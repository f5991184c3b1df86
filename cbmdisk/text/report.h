#pragma once
// The report on an image that IMGPUT and IMGNEW print: its name, then its free blocks.
//   Disk Image File: NAME
//        664 blocks free.

#include <string_view>

namespace cbm {

inline constexpr std::string_view kReportName = "Disk Image File: ";
inline constexpr std::string_view kReportFreeIndent = "     ";
inline constexpr std::string_view kReportFree = " blocks free.";

}  // namespace cbm
