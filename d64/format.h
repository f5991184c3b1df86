#pragma once
// A freshly formatted disk: every sector zero but the BAM and the first directory
// sector. The BAM links to 18/1, marks every sector free but 18/0 and 18/1, and holds
// the disk name, the id and the format mark "2A".

#include <cstdint>
#include <string_view>
#include <vector>

namespace d64 {

// The disk name (letters a-z upper-cased, cut to 16 bytes, padded with $A0) and the id
// (upper-cased, cut or padded with '0' to 2 bytes).
std::vector<uint8_t> FormattedImage(std::string_view disk_name, std::string_view id);

// BAM layout beyond the free counts and maps.
inline constexpr unsigned kBamFormat = 2;         // $41, 'A'
inline constexpr unsigned kBamDiskName = 144;     // 16 bytes
inline constexpr unsigned kBamDiskId = 162;       // 2 bytes
inline constexpr unsigned kBamDosType = 165;      // "2A"
inline constexpr unsigned kBamPaddingEnd = 171;   // bytes 144 to 170 start as $A0
inline constexpr unsigned kBamHeaderShown = 162;  // the 5 bytes a listing shows after the name

}  // namespace d64
