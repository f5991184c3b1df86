#pragma once
// A relative file's side sectors, which list its data blocks so that a record can be
// reached without walking the chain. A side sector:
//   0, 1    the link to the next side sector (the last: 0 and the position of its last byte)
//   2       its number within its group, 0 to 5
//   3       the record length
//   4-15    the places of the six side sectors of its group
//   16-255  the data blocks it lists, 120 track and sector pairs
// Six side sectors make a group, which lists 720 data blocks; a 5.25" disk's file has
// one group. On a 3.5" disk the entry names a super side sector instead, whose link
// leads to the first side sector and which lists the first side sector of every group:
//   0, 1    the link to the first side sector of group 0
//   2       $FE
//   3-254   the first side sector of each group, 126 pairs
// The side sectors of all groups form one chain.

#include <cstdint>

namespace cbm {

inline constexpr unsigned kSideSectorNumber = 2;
inline constexpr unsigned kSideRecordLength = 3;
inline constexpr unsigned kSideSectorList = 4;
inline constexpr unsigned kSideDataList = 16;
inline constexpr unsigned kSideSectorBlocks = 120;
inline constexpr unsigned kSideSectorsPerGroup = 6;
inline constexpr unsigned kGroupBlocks = kSideSectorBlocks * kSideSectorsPerGroup;  // 720

inline constexpr unsigned kSuperSideMark = 2;
inline constexpr uint8_t kSuperSideMarkByte = 0xFE;
inline constexpr unsigned kSuperSideGroups = 3;
inline constexpr unsigned kMostGroups = 126;

}  // namespace cbm
