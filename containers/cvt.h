#pragma once
// CVT: a GEOS file in 254-byte blocks, each the bytes 2 to 255 of a block of the disk.
//   block 0  the signature block: $00-$1D the file's entry bytes 2 to 31 (its block
//            addresses, bytes 3-4 and 21-22, mean nothing away from the image and are
//            0), at $1E "PRG formatted GEOS file V1.0" ("SEQ ..." for a sequential
//            type), the rest 0
//   block 1  the info block
//   block 2  a VLIR file's record block, each record's track and sector made its number
//            of blocks and its last block's byte 1; $00 $00 ends the table, $00 $FF is
//            a record that does not exist
//   then     a VLIR file's records end to end, each record's last block stored whole
//            (zeros past its last byte) but at the very end of the file; a sequential
//            file's data blocks, the last up to its last byte

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "containers/c64_file.h"

namespace containers {

inline constexpr size_t kCvtBlock = cbm::kDataPerBlock;
inline constexpr size_t kCvtEntry = 0;  // entry bytes 2 to 31
inline constexpr size_t kCvtSignature = 0x1E;
inline constexpr std::string_view kCvtProgramSignature = "PRG formatted GEOS file V1.0";
inline constexpr std::string_view kCvtSequentialSignature = "SEQ formatted GEOS file V1.0";
inline constexpr size_t kCvtInfoBlock = 1 * kCvtBlock;
inline constexpr size_t kCvtRecordBlock = 2 * kCvtBlock;
inline constexpr size_t kCvtSequentialData = 2 * kCvtBlock;
inline constexpr size_t kCvtRecordData = 3 * kCvtBlock;

bool HasCvtSignature(std::span<const uint8_t> bytes);

Parsed<C64File> ReadCvt(std::span<const uint8_t> bytes);
// The container of a GEOS file; an error for a record of more blocks than its pair
// can count.
Parsed<std::vector<uint8_t>> WriteCvt(const C64File& file);

}  // namespace containers
