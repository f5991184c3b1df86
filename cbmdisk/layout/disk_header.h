#pragma once
// The disk's header. On a 5.25" disk it is the BAM sector, behind the free maps of
// tracks 1 to 35: the disk name, the id and the DOS type, padded with $A0 from offset
// 144 to 170; byte 3 is $80 on a double-sided disk (D71). On a 3.5" disk (D81) it is
// 40/0: 'D' at 2, the name from 4, the id at $16 and "3D" at $19, padded with $A0 from
// 4 to $1C; its map sectors 40/1 and 40/2 carry 'D' $BB at 2, the id at 4 and $C0 at 6.
// On a D80 or D82 it is 39/0: 'C' at 2, the name from 6, the id at $18 and "2C" at $1B,
// padded with $A0 from 6 to $20; each map sector carries 'C' at 2, 0 at 3, the lowest
// track it maps at 4 and one past its highest at 5.

#include <cstdint>

namespace cbm {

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

inline constexpr unsigned kHeaderFormatMark = 2;
inline constexpr unsigned kHeaderSides = 3;
inline constexpr uint8_t kDoubleSided = 0x80;

inline constexpr uint8_t kThreeAndHalfFormatMark = 'D';
inline constexpr unsigned kThreeAndHalfHeaderPaddingEnd = 0x1D;
inline constexpr unsigned kThreeAndHalfMapFormat = 2;  // 'D', then the mark
inline constexpr uint8_t kThreeAndHalfMapMark = 0xBB;
inline constexpr unsigned kThreeAndHalfMapId = 4;
inline constexpr unsigned kThreeAndHalfMapIoByte = 6;
inline constexpr uint8_t kThreeAndHalfMapIo = 0xC0;

inline constexpr uint8_t kD80FormatMark = 'C';
inline constexpr unsigned kD80HeaderPaddingEnd = 0x21;
inline constexpr unsigned kD80MapFormat = 2;
inline constexpr unsigned kD80MapLowest = 4;
inline constexpr unsigned kD80MapBeyond = 5;

}  // namespace cbm
