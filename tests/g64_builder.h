#pragma once
// G64 images built in code for tests, a bit at a time and with a group-code table of
// their own, so that they check the product's decoder and encoder rather than repeat
// them. A track is written block by block, each block after a sync of any length, so
// blocks start at any bit; faults are written as the drive would meet them.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/image_fixture.h"

namespace testing_support {

// How one sector is written.
enum class SectorFault {
  kNone,
  kNoHeader,        // 20: the header block left out
  kNoDataBlock,     // 22: the data block left out
  kDataChecksum,    // 23: the data block's checksum wrong
  kBadDataGroup,    // 24: a group that is no code at data byte 100, checksum wrong too
  kBadHeaderGroup,  // 24: a group that is no code in the header's $0F bytes
  kHeaderChecksum,  // 27: the header's checksum wrong
  kOtherId,         // 29: the header carries another id
  kOtherTrack,      // the header names the next track: the sector has none
};

// A track's bit stream.
class BitTrack {
 public:
  void Bits(uint32_t value, int count);  // the low count (up to 32) bits, high bit first
  void Sync(int ones) { bits_.insert(bits_.end(), static_cast<size_t>(ones), true); }
  void Bytes(const testing_support::Bytes& bytes);  // as they are
  void Gcr(const testing_support::Bytes& bytes);    // two groups a byte
  void BadGroup() { Bits(0, 5); }                   // 00000 is no code
  void Gap(int bytes);                              // $55 bytes
  size_t Size() const { return bits_.size(); }
  // The whole bytes of the stream (gap bits to the next byte), turned left by a number
  // of bits so that the stream starts there: what lay before wraps around the end.
  testing_support::Bytes Finish(size_t start_bit = 0);

 private:
  std::vector<bool> bits_;
};

// A header block's 8 bytes and a data block's 260.
Bytes HeaderBlock(int track, int sector, uint8_t id1, uint8_t id2);
Bytes DataBlock(const uint8_t* sector);

// Writes one sector onto a track: sync, header, gap, sync, data, gap; the syncs of
// sync_bits ones.
void WriteSector(BitTrack& track, const Bytes& image_sector, int track_number, int sector, uint8_t id1,
                 uint8_t id2, SectorFault fault = SectorFault::kNone, int sync_bits = 40);

// A G64 file of track entries: entry 2(t-1) is track t; the speeds given by entry, 3
// elsewhere.
Bytes G64File(const std::map<int, Bytes>& tracks, int entries = 84,
              const std::map<int, uint32_t>& speeds = {});

// A G64 of a whole D64 image (35, 40 or 42 tracks by its length), every sector in order
// with the id of its BAM, with the faults given by (track, sector).
Bytes G64OfImage(const Bytes& image, const std::map<std::pair<int, int>, SectorFault>& faults = {});

// The number of sectors of a track, 1 to 42.
int SectorsOf(int track);
// The byte offset of a sector in an image of 42 tracks or fewer.
size_t AnySectorOffset(int track, int sector);

}  // namespace testing_support
