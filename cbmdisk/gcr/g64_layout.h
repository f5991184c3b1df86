#pragma once
// A G64 image: the bit stream of each track as the drive's head reads it.
//
// The file starts with "GCR-1541", the version (0), the number of track entries N
// (84: tracks 1 to 42.5 in half-track steps) and the largest track size, then N
// 32-bit offsets of the tracks from the file's start (entry 2(t-1) is track t, the
// odd entries the half tracks; 0 is no track), then N 32-bit speed entries (0 to 3
// the speed zone, a larger value the offset of a map of one speed per byte). All
// numbers are little-endian. A track at its offset is its length in 2 bytes and that
// many bytes of the bit stream, read as one loop.
//
// On the bit stream a sync mark is a run of ten or more 1 bits; a block starts at the
// first bit after it. A sector is a header block and a data block, each in the drive's
// group code (gcr.h).

#include <array>
#include <cstdint>
#include <string_view>

namespace cbm {

inline constexpr std::string_view kG64Signature = "GCR-1541";
inline constexpr unsigned kG64Version = 8;
inline constexpr unsigned kG64TrackCount = 9;
inline constexpr unsigned kG64LargestTrack = 0x0A;  // 2 bytes
inline constexpr unsigned kG64TrackOffsets = 0x0C;  // N entries of 4 bytes, then N speeds
inline constexpr unsigned kG64EntrySize = 4;
inline constexpr unsigned kG64TrackLengthSize = 2;  // before each track's bytes

inline constexpr uint8_t kG64Entries = 84;  // what a written image carries
inline constexpr uint16_t kG64LargestTrackSize = 7928;
inline constexpr uint8_t kG64LastTrack = 42;
inline constexpr unsigned kG64SyncBits = 10;  // the fewest 1 bits of a sync mark

// The entry of whole track t.
constexpr unsigned G64Entry(unsigned track) {
  return 2 * (track - 1);
}

// The header block: its mark, then the checksum (the XOR of the next four), the
// sector, the track, the id's second and first byte (the BAM's $A3 and $A2), and
// two $0F bytes.
inline constexpr uint8_t kHeaderBlockMark = 0x08;
inline constexpr unsigned kHeaderBlockSize = 8;
inline constexpr unsigned kHeaderChecksum = 1;
inline constexpr unsigned kHeaderSector = 2;
inline constexpr unsigned kHeaderTrack = 3;
inline constexpr unsigned kHeaderId2 = 4;
inline constexpr unsigned kHeaderId1 = 5;
inline constexpr uint8_t kHeaderFill = 0x0F;  // bytes 6 and 7

// The data block: its mark, the 256 bytes of the sector, their XOR and two $00 bytes.
inline constexpr uint8_t kDataBlockMark = 0x07;
inline constexpr unsigned kDataBlockSize = 260;
inline constexpr unsigned kDataBytes = 1;
inline constexpr unsigned kDataChecksum = 257;

// What the drive writes: per speed zone (3 for tracks 1-17, 2 for 18-24, 1 for 25-30,
// 0 from 31 on) the track's length in bytes; a sync of five $FF bytes before each
// block and nine $55 gap bytes between a header and its data.
inline constexpr std::array<uint16_t, 4> kZoneTrackLength = {6250, 6666, 7142, 7692};
inline constexpr unsigned kWrittenSyncBytes = 5;
inline constexpr unsigned kHeaderGapBytes = 9;
inline constexpr uint8_t kGapByte = 0x55;

constexpr uint8_t SpeedZone(unsigned track) {
  return track <= 17 ? 3 : track <= 24 ? 2 : track <= 30 ? 1 : 0;
}

}  // namespace cbm
