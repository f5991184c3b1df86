/*
 * Writes disk sectors as the bit stream a drive would read and packs the streams into a G64 file.
 * G64OfImage cuts a D64 image into sectors, WriteSector appends each one to a BitTrack with its
 * syncs, gaps and any fault, Finish turns the bits into bytes, and G64File places those behind the
 * offset and speed tables. Faults are made by altering a block before it is encoded or by writing
 * other bits in its place, so the blocks around it stay readable.
 */
#include "tests/g64_builder.h"

namespace testing_support {
namespace {

// The 5-bit groups of 0 to F, as the drive writes them.
const char* const kGroups[16] = {"01010", "01011", "10010", "10011", "01110", "01111", "10110", "10111",
                                 "01001", "11001", "11010", "11011", "01101", "11101", "11110", "10101"};

// Low byte first, into bytes that must already exist: 7928 (0x1EF8) is stored as F8 1E.
void PutLittle(testing_support::Bytes& out, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void BitTrack::Bits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
}

void BitTrack::Bytes(const testing_support::Bytes& bytes) {
  for (uint8_t b : bytes) Bits(b, 8);
}

void BitTrack::Gcr(const testing_support::Bytes& bytes) {
  for (uint8_t b : bytes) {
    for (const char* group : {kGroups[b >> 4], kGroups[b & 15]}) {
      for (const char* c = group; *c; ++c) bits_.push_back(*c == '1');
    }
  }
}

void BitTrack::Gap(int bytes) {
  for (int i = 0; i < bytes; ++i) Bits(0x55, 8);
}

// The padding carries on the 0101 pattern of $55 by bit position, 0 at even and 1 at odd: 13 bits
// gain 1, 0, 1. It stays in the stream, and start_bit wraps at the padded length.
testing_support::Bytes BitTrack::Finish(size_t start_bit) {
  while (bits_.size() % 8 != 0) bits_.push_back(bits_.size() % 2 != 0);
  testing_support::Bytes out(bits_.size() / 8, 0);
  for (size_t i = 0; i < bits_.size(); ++i) {
    if (bits_[(i + start_bit) % bits_.size()]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return out;
}

Bytes HeaderBlock(int track, int sector, uint8_t id1, uint8_t id2) {
  auto t = static_cast<uint8_t>(track);
  auto s = static_cast<uint8_t>(sector);
  return {0x08, static_cast<uint8_t>(s ^ t ^ id1 ^ id2), s, t, id2, id1, 0x0F, 0x0F};
}

// 1 + 256 + 1 + 2 bytes make 260, with the checksum at index 257, which WriteSector relies on.
Bytes DataBlock(const uint8_t* sector) {
  Bytes block{0x07};
  uint8_t sum = 0;
  for (int i = 0; i < 256; ++i) {
    block.push_back(sector[i]);
    sum ^= sector[i];
  }
  block.insert(block.end(), {sum, 0, 0});
  return block;
}

void WriteSector(BitTrack& track, const Bytes& image_sector, int track_number, int sector, uint8_t id1,
                 uint8_t id2, SectorFault fault, int sync_bits) {
  // A wrong track or id goes in before the checksum is worked out, so the checksum still fits and
  // the mismatch is the only fault.
  Bytes header = HeaderBlock(fault == SectorFault::kOtherTrack ? track_number + 1 : track_number, sector,
                             fault == SectorFault::kOtherId ? static_cast<uint8_t>(id1 + 1) : id1, id2);
  if (fault == SectorFault::kHeaderChecksum) header[1] ^= 0x40;
  if (fault == SectorFault::kNoHeader) {
    track.Gap(2 + 10);
  } else {
    track.Sync(sync_bits);
    if (fault == SectorFault::kBadHeaderGroup) {
      // The last $0F gives way to two 5-bit groups, a bad one and a good one, so the header keeps
      // its length.
      header.pop_back();
      track.Gcr(header);
      track.BadGroup();
      track.Bits(0x15, 5);  // the group of F
    } else {
      track.Gcr(header);
    }
  }
  track.Gap(9);
  Bytes data = DataBlock(image_sector.data());
  if (fault == SectorFault::kDataChecksum) data[257] ^= 0x01;
  if (fault == SectorFault::kNoDataBlock) {
    // As long as what is left out: 40 sync bits are 5 bytes, and 260 bytes grow to 325 in group
    // code.
    track.Gap(5 + 325);
  } else if (fault == SectorFault::kBadDataGroup) {
    track.Sync(sync_bits);
    // The first 101 bytes are the $07 and data bytes 0 to 99; byte 100 becomes the bad group and
    // the group of 0, and the rest follows from index 102.
    track.Gcr(Bytes(data.begin(), data.begin() + 101));
    track.BadGroup();
    track.Bits(0x0A, 5);
    data[257] ^= 0x01;
    track.Gcr(Bytes(data.begin() + 102, data.end()));
  } else {
    track.Sync(sync_bits);
    track.Gcr(data);
  }
  track.Gap(8);
}

Bytes G64File(const std::map<int, Bytes>& tracks, int entries, const std::map<int, uint32_t>& speeds) {
  Bytes file(12 + 8 * entries, 0);
  const std::string signature = "GCR-1541";
  std::copy(signature.begin(), signature.end(), file.begin());
  file[9] = static_cast<uint8_t>(entries);
  PutLittle(file, 10, 7928, 2);
  for (const auto& [entry, bytes] : tracks) {
    // The offset is the file's size before the track's length word is appended; with 84 entries
    // the first track lies at 12 + 8 * 84 = 684. Entries without a track keep offset 0.
    PutLittle(file, 12 + 4 * entry, static_cast<uint32_t>(file.size()), 4);
    auto speed = speeds.find(entry);
    PutLittle(file, 12 + 4 * (entries + entry), speed == speeds.end() ? 3 : speed->second, 4);
    size_t at = file.size();
    file.resize(at + 2);
    PutLittle(file, at, static_cast<uint32_t>(bytes.size()), 2);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

int SectorsOf(int track) {
  return track <= 35 ? MaxSectorOf(track) + 1 : 17;
}

size_t AnySectorOffset(int track, int sector) {
  size_t offset = 0;
  for (int t = 1; t < track; ++t) offset += 256u * SectorsOf(t);
  return offset + 256u * sector;
}

Bytes G64OfImage(const Bytes& image, const std::map<std::pair<int, int>, SectorFault>& faults) {
  // Sector 17 is one past the last of these tracks, so its offset is the length of a whole image.
  // Anything shorter than 40 tracks is read as 35 and must hold that many.
  int tracks = image.size() >= AnySectorOffset(42, 17)   ? 42
               : image.size() >= AnySectorOffset(40, 17) ? 40
                                                         : 35;
  uint8_t id1 = image[kBamOffset + 0xA2];
  uint8_t id2 = image[kBamOffset + 0xA3];
  std::map<int, Bytes> entries;
  for (int t = 1; t <= tracks; ++t) {
    BitTrack track;
    for (int s = 0; s < SectorsOf(t); ++s) {
      auto fault = faults.find({t, s});
      Bytes sector(image.begin() + static_cast<long>(AnySectorOffset(t, s)),
                   image.begin() + static_cast<long>(AnySectorOffset(t, s) + 256));
      WriteSector(track, sector, t, s, id1, id2, fault == faults.end() ? SectorFault::kNone : fault->second);
    }
    entries[2 * (t - 1)] = track.Finish();
  }
  return G64File(entries);
}

}  // namespace testing_support
