#pragma once
// A small Zipcode encoder for tests: writes the four part files of any 174,848-byte
// image, and builds hand-made sector records for the corrupt and end-of-file cases.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

enum class RecordOrder {
  kReal,       // interleaved as a real Zipcode disk has them: 0, 11, 1, 12, ... on track 1
  kAscending,  // 0, 1, 2, ...
  kShuffled,   // a fixed pseudo-random order per track
};

inline constexpr uint8_t kRunLengthMethod = 0x80;
inline constexpr uint8_t kFillMethod = 0x40;
inline constexpr uint8_t kRawMethod = 0x00;

enum class EscapeChoice {
  kRarest,       // the byte value that occurs least in the sector
  kBlockNumber,  // the sector's block number mod 256, so a disk uses every escape value
};

struct ZipcodeDisk {
  Bytes parts[4];          // the part files 1 to 4, headers included
  std::string digits[36];  // the method digits of each track (1 to 35), in record order
};

int PartOfTrack(int track);  // 1 to 4

// The sector order of a track in its part file.
std::vector<int> SectorOrder(int track, RecordOrder order, uint32_t seed = 1);

// One record per sector: a fill record for a uniform sector, a run-length record where
// it is shorter than 258 bytes, a raw record otherwise.
ZipcodeDisk EncodeZipcode(const Bytes& image, RecordOrder order = RecordOrder::kReal, uint32_t seed = 1,
                          EscapeChoice escape = EscapeChoice::kRarest);

// The records of one track in the given order, and their method digits.
Bytes EncodeTrack(const Bytes& image, int track, RecordOrder order, uint32_t seed, std::string& digits,
                  EscapeChoice escape = EscapeChoice::kRarest);

// The record that EncodeZipcode writes for one sector, and its method digit.
Bytes EncodeSector(int track, int sector, const uint8_t* data, char* digit,
                   EscapeChoice escape = EscapeChoice::kRarest);

// Hand-made records: any track byte (method bits included), sector byte and payload.
Bytes FillRecord(uint8_t track_byte, uint8_t sector, uint8_t value);
Bytes RawRecord(uint8_t track_byte, uint8_t sector, const Bytes& data);
Bytes RunLengthRecord(uint8_t track_byte, uint8_t sector, uint8_t length, uint8_t escape, const Bytes& data);

// The header that a part file starts with: 4 bytes for part 1, 2 for the others.
Bytes PartHeader(int part);

// Writes the part files "1!name" to "4!name" into a folder.
void WriteZipcode(const std::string& folder, const std::string& name, const ZipcodeDisk& disk);

// The console output of a complete run on a disk (after the banner).
std::string ProgressLines(const ZipcodeDisk& disk, int first_track = 1, int last_track = 35);

}  // namespace testing_support
