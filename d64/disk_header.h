#pragma once
// The disk's header in the BAM sector, behind the free maps of tracks 1 to 35: the
// disk name, the id and the DOS type, padded with $A0 from offset 144 to 170.

#include <cstdint>

namespace d64 {

inline constexpr unsigned kHeaderDiskName = 144;  // 16 bytes
inline constexpr unsigned kHeaderDiskNameLength = 16;
inline constexpr unsigned kHeaderDiskId = 162;  // 2 bytes
inline constexpr unsigned kHeaderDiskIdLength = 2;
inline constexpr unsigned kHeaderDosType = 165;  // 2 bytes
inline constexpr uint8_t kDosType[2] = {'2', 'A'};
inline constexpr unsigned kHeaderPaddingEnd = 171;  // 144 to 170 start as $A0
// A listing shows the five bytes from the id on: the id, a blank and the DOS type.
inline constexpr unsigned kHeaderShown = kHeaderDiskId;
inline constexpr unsigned kHeaderShownLength = 5;

}  // namespace d64
