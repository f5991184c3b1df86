#pragma once
// Reading a G64 image (g64_layout.h) into the sectors of a D64 image, as the drive
// reads them: per whole track, the blocks after each sync mark; per sector, the first
// header block that names it, and the data block that follows that header before any
// other header. Half tracks are not read. Each track takes time in proportion to its
// length, whatever its bytes.
//
// A sector's error byte says how it read: 1 fine, else the drive's error: 2 (20) no
// header names it, 3 (21) its track has no sync mark, 4 (22) no data block follows its
// header, 5 (23) its data checksum does not match, 6 (24) a 5-bit group in its header
// or data block is no code (found before any checksum is tested), 9 (27) its header
// checksum does not match, 11 (29) its header's id is not the disk's. The disk's id is
// the one in the header of track 18 sector 0 (else of the first header on track 18,
// else on the disk). A sector keeps the data bytes decoded (up to a bad group, zeros
// after it), zeros when no data block follows its header.
//
// The decoded kind is the D64 kind (35, 40 or 42 tracks) of the highest whole track
// that has a header naming that track and one of its sectors.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/gcr/g64_layout.h"
#include "cbmdisk/layout/geometry.h"

namespace cbm {

// True when the bytes start with a G64 image's signature.
bool IsG64(std::span<const uint8_t> bytes);

struct DecodedG64 {
  const Geometry* geometry = &kD64;
  std::vector<uint8_t> image;   // geometry->ImageSize() bytes
  std::vector<uint8_t> errors;  // one byte per block; empty when every sector read fine
  bool half_tracks = false;     // a half track holds data
};

// A disk whose header block (track 18 sector 0, the BAM) gives no bytes at all (error
// 20, 21 or 22) is a disk that cannot be read, as the drive finds it: none.
struct G64Decoding {
  std::optional<DecodedG64> disk;
  std::string fault;  // why there is none: the tables are cut off, the header block unread
};

G64Decoding DecodeG64(std::span<const uint8_t> bytes);

// The largest G64 image worth reading: the header, 84 entries and their speeds, and
// 84 tracks of the longest length a track can give.
inline constexpr uint64_t kLongestG64Length =
    kG64TrackOffsets + 2ull * kG64Entries * kG64EntrySize + kG64Entries * (kG64TrackLengthSize + 0xFFFFull);

}  // namespace cbm
