/*
 * Turns a 174,848-byte disk image into the contents of four part files, held in memory.
 * EncodeZipcode puts a header into each part, then walks tracks 1 to 35 and appends each track's
 * records to the part that PartOfTrack picks. EncodeTrack takes the sectors in SectorOrder's
 * order, and EncodeSector chooses fill, run-length or raw for each, giving one digit per record.
 * The record builders check nothing, so malformed records can be built with them too.
 */
#include "tests/zipcode_encoder.h"

#include "tests/image_fixture.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <stdexcept>

namespace testing_support {
namespace {

// Run-length data for a sector with the escape byte that occurs least: runs of four or
// more, and every byte equal to the escape, become triples. Trailing zeros are left
// out, since the decoder leaves the rest of the sector at 0.
Bytes RunLengthData(const uint8_t* data, uint8_t escape) {
  int end = 256;
  while (end > 0 && data[end - 1] == 0) --end;
  Bytes out;
  for (int i = 0; i < end;) {
    // The run stops at 255 so that its count fits the one count byte of a triple.
    int run = 1;
    while (i + run < end && data[i + run] == data[i] && run < 255) ++run;
    // The escape cannot stand as a literal: with escape 7, a lone 7 becomes the triple 7, 1, 7.
    if (run >= 4 || data[i] == escape) {
      out.insert(out.end(), {escape, static_cast<uint8_t>(run), data[i]});
    } else {
      out.insert(out.end(), static_cast<size_t>(run), data[i]);
    }
    i += run;
  }
  return out;
}

}  // namespace

// These bounds repeat the track ranges of kPartTable in zipcode/format.h and must stay in step
// with them. The track is not checked: 36 also gives 4.
int PartOfTrack(int track) {
  if (track <= 8) return 1;
  if (track <= 16) return 2;
  if (track <= 25) return 3;
  return 4;
}

std::vector<int> SectorOrder(int track, RecordOrder order, uint32_t seed) {
  int count = MaxSectorOf(track) + 1;
  std::vector<int> sectors;
  if (order == RecordOrder::kReal) {
    // Rounded up, so an odd count leaves its extra sector in the first half. With 21 sectors half
    // is 11: the pairs 0, 11 to 9, 20 are followed by 10 alone, as 21 is out of range.
    int half = (count + 1) / 2;
    for (int i = 0; i < half; ++i) {
      sectors.push_back(i);
      if (i + half < count) sectors.push_back(i + half);
    }
    return sectors;
  }
  for (int s = 0; s < count; ++s) sectors.push_back(s);
  if (order == RecordOrder::kShuffled) {
    // Tracks stay below 100, so each track gets its own seed. The standard does not fix how
    // std::shuffle draws its numbers, so the order may differ between standard libraries.
    std::mt19937 random(seed * 100 + static_cast<uint32_t>(track));
    std::shuffle(sectors.begin(), sectors.end(), random);
  }
  return sectors;
}

Bytes FillRecord(uint8_t track_byte, uint8_t sector, uint8_t value) {
  return {track_byte, sector, value};
}

Bytes RawRecord(uint8_t track_byte, uint8_t sector, const Bytes& data) {
  Bytes record = {track_byte, sector};
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

// The length is written as given and not compared with data.size(), so a record can claim more or
// fewer bytes than follow.
Bytes RunLengthRecord(uint8_t track_byte, uint8_t sector, uint8_t length, uint8_t escape, const Bytes& data) {
  Bytes record = {track_byte, sector, length, escape};
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

size_t BlockNumber(int track, int sector) {
  return SectorOffset(track, sector) / 256;
}

// Tries the forms from shortest to longest: fill, run-length, raw. Data must hold 256 readable
// bytes, and digit must not be null.
Bytes EncodeSector(int track, int sector, const uint8_t* data, char* digit, EscapeChoice choice) {
  auto t = static_cast<uint8_t>(track);
  auto s = static_cast<uint8_t>(sector);
  if (std::all_of(data, data + 256, [&](uint8_t b) { return b == data[0]; })) {
    *digit = '2';
    return FillRecord(t | kFillMethod, s, data[0]);
  }
  // Block 300 gives escape 44. Such an escape may be common in the sector, and each lone one then
  // takes three bytes, which can push the sector to raw.
  uint8_t escape = static_cast<uint8_t>(BlockNumber(track, sector) % 256);
  if (choice == EscapeChoice::kRarest) {
    std::array<int, 256> counts{};
    for (int i = 0; i < 256; ++i) ++counts[data[i]];
    // On a tie the lowest byte value wins, as min_element returns the first minimum.
    escape = static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
  }
  Bytes rle = RunLengthData(data, escape);
  // The second test is the tighter one: 253 data bytes make a record of 257 and pass, 254 make 258
  // and go raw.
  if (rle.size() <= 255 && 4 + rle.size() < 258) {
    *digit = '1';
    return RunLengthRecord(t | kRunLengthMethod, s, static_cast<uint8_t>(rle.size()), escape, rle);
  }
  *digit = '3';
  return RawRecord(t | kRawMethod, s, Bytes(data, data + 256));
}

Bytes PartHeader(int part) {
  if (part == 1) return {0xFE, 0x03, 'A', 'B'};  // load address and the disk ID
  return {0x00, 0x04};
}

ZipcodeDisk EncodeZipcode(const Bytes& image, RecordOrder order, uint32_t seed, EscapeChoice escape) {
  // Tested first, because the sector reads further down index the image without a bounds check.
  if (image.size() != 174848) throw std::invalid_argument("image must be 174848 bytes");
  ZipcodeDisk disk;
  for (int part = 1; part <= 4; ++part) disk.parts[part - 1] = PartHeader(part);
  for (int track = 1; track <= 35; ++track) {
    Bytes& part = disk.parts[PartOfTrack(track) - 1];
    Bytes records = EncodeTrack(image, track, order, seed, disk.digits[track], escape);
    part.insert(part.end(), records.begin(), records.end());
  }
  return disk;
}

Bytes EncodeTrack(const Bytes& image, int track, RecordOrder order, uint32_t seed, std::string& digits,
                  EscapeChoice escape) {
  Bytes records;
  // Emptied first, so a string used before does not keep old digits.
  digits.clear();
  for (int sector : SectorOrder(track, order, seed)) {
    char digit = 0;
    Bytes record = EncodeSector(track, sector, image.data() + SectorOffset(track, sector), &digit, escape);
    records.insert(records.end(), record.begin(), record.end());
    digits += digit;
  }
  return records;
}

void WriteZipcode(const std::string& folder, const std::string& name, const ZipcodeDisk& disk) {
  for (int part = 1; part <= 4; ++part) {
    // The folder must exist already, since ofstream creates files but no directories.
    std::ofstream out(folder + "/" + std::to_string(part) + "!" + name, std::ios::binary | std::ios::trunc);
    const Bytes& bytes = disk.parts[part - 1];
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write part file");
  }
}

std::string ProgressLines(const ZipcodeDisk& disk, int first_track, int last_track) {
  std::string out;
  for (int track = first_track; track <= last_track; ++track) {
    // The digits are in record order, which is also the order in which DecodeSectorRecord writes
    // them. Tracks must lie within 0 to 35, the indexes of digits.
    out += "Track " + std::to_string(track) + " " + disk.digits[track] + "\r\n";
  }
  return out;
}

}  // namespace testing_support
