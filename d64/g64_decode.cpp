#include "d64/g64_decode.h"

#include <algorithm>
#include <array>
#include <bit>

#include "d64/bam_layout.h"
#include "d64/gcr.h"

namespace d64 {
namespace {

// Error bytes of the sectors as they read.
constexpr uint8_t kReadFine = 1;
constexpr uint8_t kReadNoHeader = 2;        // 20
constexpr uint8_t kReadNoSync = 3;          // 21
constexpr uint8_t kReadNoDataBlock = 4;     // 22
constexpr uint8_t kReadDataChecksum = 5;    // 23
constexpr uint8_t kReadNotGroupCode = 6;    // 24
constexpr uint8_t kReadHeaderChecksum = 9;  // 27
constexpr uint8_t kReadIdMismatch = 11;     // 29

uint32_t Little(std::span<const uint8_t> bytes, size_t at, unsigned size) {
  uint32_t value = 0;
  for (unsigned i = size; i > 0; --i) value = (value << 8) | bytes[at + i - 1];
  return value;
}

// A header or data block found after a sync mark.
struct FoundBlock {
  uint32_t bit = 0;  // where it starts on the track
  bool header = false;
  std::array<uint8_t, kHeaderBlockSize> head{};  // a header's bytes
  uint8_t bad_bytes = 0;                         // a header's bytes with a group that is no code, a bit each

  bool Names(uint8_t track) const {
    constexpr uint8_t kNumberBytes = (1u << kHeaderSector) | (1u << kHeaderTrack);
    return header && (bad_bytes & kNumberBytes) == 0 && head[kHeaderTrack] == track;
  }
};

// A whole track's bytes and the blocks found on it, in the order of the stream.
struct Track {
  std::span<const uint8_t> bytes;
  bool sync = false;
  std::vector<FoundBlock> blocks;
};

// The bytes of the track at an entry, as far as the file holds them; none for an
// entry the table lacks or that is 0.
std::span<const uint8_t> TrackBytes(std::span<const uint8_t> file, unsigned entries, unsigned entry) {
  if (entry >= entries) return {};
  uint64_t offset = Little(file, kG64TrackOffsets + size_t{entry} * kG64EntrySize, kG64EntrySize);
  if (offset == 0 || offset + kG64TrackLengthSize > file.size()) return {};
  uint64_t length = Little(file, offset, kG64TrackLengthSize);
  uint64_t start = offset + kG64TrackLengthSize;
  return file.subspan(start, std::min<uint64_t>(length, file.size() - start));
}

// The 1 bits that run into the track's first byte from the end of the loop; none
// when every bit is a 1 (such a track has no block to start).
std::optional<size_t> OnesBeforeStart(std::span<const uint8_t> bytes) {
  size_t ones = 0;
  for (size_t i = bytes.size(); i > 0; --i) {
    if (bytes[i - 1] != 0xFF) return ones + std::countr_one(bytes[i - 1]);
    ones += 8;
  }
  return std::nullopt;
}

// Finds the block after every sync mark in one pass over the bytes: a run of 1 bits
// ends in the first byte that is not $FF, at its leading 1 bits.
void FindBlocks(Track& track) {
  std::optional<size_t> ones = OnesBeforeStart(track.bytes);
  if (!ones) return;
  size_t run = *ones;
  for (size_t i = 0; i < track.bytes.size(); ++i) {
    uint8_t b = track.bytes[i];
    if (b == 0xFF) {
      run += 8;
      continue;
    }
    auto leading = static_cast<size_t>(std::countl_one(b));
    if (run + leading >= kG64SyncBits) {
      track.sync = true;
      FoundBlock block;
      block.bit = static_cast<uint32_t>(i * 8 + leading);
      GcrReader reader(track.bytes.data(), track.bytes.size(), block.bit);
      uint8_t mark = 0;
      if (reader.NextByte(mark) && (mark == kHeaderBlockMark || mark == kDataBlockMark)) {
        block.header = mark == kHeaderBlockMark;
        if (block.header) {
          block.head[0] = mark;
          for (unsigned n = 1; n < kHeaderBlockSize; ++n) {
            if (!reader.NextByte(block.head[n]))
              block.bad_bytes = static_cast<uint8_t>(block.bad_bytes | 1u << n);
          }
        }
        track.blocks.push_back(block);
      }
    }
    run = static_cast<size_t>(std::countr_one(b));
  }
}

// A data block's 256 bytes into a sector, up to the first group that is no code.
uint8_t ReadDataBlock(const Track& track, const FoundBlock& block, uint8_t* sector) {
  GcrReader reader(track.bytes.data(), track.bytes.size(), block.bit);
  std::array<uint8_t, kDataBlockSize> data{};
  for (unsigned n = 0; n < kDataBlockSize; ++n) {
    if (!reader.NextByte(data[n])) {
      data[n] = 0;
      std::copy_n(data.begin() + kDataBytes, std::min(n, kDataChecksum) - kDataBytes, sector);
      return kReadNotGroupCode;
    }
  }
  std::copy_n(data.begin() + kDataBytes, kSectorSize, sector);
  uint8_t sum = 0;
  for (unsigned n = kDataBytes; n < kDataChecksum; ++n) sum ^= data[n];
  return sum == data[kDataChecksum] ? kReadFine : kReadDataChecksum;
}

// Reads one sector of a track into the image; its error byte.
uint8_t ReadSector(const Track& track, Block where, std::array<uint8_t, 2> id, uint8_t* sector) {
  if (!track.sync) return kReadNoSync;
  const std::vector<FoundBlock>& blocks = track.blocks;
  auto header = std::find_if(blocks.begin(), blocks.end(), [&](const FoundBlock& block) {
    return block.Names(where.track) && block.head[kHeaderSector] == where.sector;
  });
  if (header == blocks.end()) return kReadNoHeader;
  // The block after the header, around the loop, when it is a data block.
  size_t next = (static_cast<size_t>(header - blocks.begin()) + 1) % blocks.size();
  const FoundBlock* data = blocks[next].header ? nullptr : &blocks[next];
  uint8_t data_error = data ? ReadDataBlock(track, *data, sector) : kReadNoDataBlock;

  const auto& head = header->head;
  uint8_t sum = head[kHeaderSector] ^ head[kHeaderTrack] ^ head[kHeaderId2] ^ head[kHeaderId1];
  if (header->bad_bytes != 0) return kReadNotGroupCode;
  if (sum != head[kHeaderChecksum]) return kReadHeaderChecksum;
  if (head[kHeaderId1] != id[0] || head[kHeaderId2] != id[1]) return kReadIdMismatch;
  return data_error;
}

const FoundBlock* FirstHeader(const Track& track) {
  auto header =
      std::find_if(track.blocks.begin(), track.blocks.end(), [](const FoundBlock& b) { return b.header; });
  return header == track.blocks.end() ? nullptr : &*header;
}

// The disk's id (first byte, second byte): the header of track 18 sector 0, else the
// first header on track 18, else the first on the disk.
std::array<uint8_t, 2> DiskId(const std::vector<Track>& tracks) {
  const Track& directory_track = tracks[kDirectoryTrack - 1];
  auto bam_header = std::find_if(
      directory_track.blocks.begin(), directory_track.blocks.end(),
      [](const FoundBlock& b) { return b.Names(kDirectoryTrack) && b.head[kHeaderSector] == kBamSector; });
  const FoundBlock* found =
      bam_header != directory_track.blocks.end() ? &*bam_header : FirstHeader(directory_track);
  for (size_t t = 0; !found && t < tracks.size(); ++t) found = FirstHeader(tracks[t]);
  if (!found) return {0, 0};
  return {found->head[kHeaderId1], found->head[kHeaderId2]};
}

const Geometry& KindOf(const std::vector<Track>& tracks) {
  uint8_t highest = 0;
  for (uint8_t t = 1; t <= tracks.size(); ++t) {
    for (const FoundBlock& block : tracks[t - 1].blocks) {
      if (block.Names(t) && block.head[kHeaderSector] <= kD64FortyTwoTracks.MaxSector(t)) highest = t;
    }
  }
  if (highest > kD64FortyTracks.Tracks()) return kD64FortyTwoTracks;
  if (highest > kD64.Tracks()) return kD64FortyTracks;
  return kD64;
}

}  // namespace

bool IsG64(std::span<const uint8_t> bytes) {
  return bytes.size() >= kG64Signature.size() &&
         std::equal(kG64Signature.begin(), kG64Signature.end(), bytes.begin());
}

G64Decoding DecodeG64(std::span<const uint8_t> bytes) {
  if (bytes.size() < kG64TrackOffsets) return {std::nullopt, "its header is cut off"};
  unsigned entries = bytes[kG64TrackCount];
  if (bytes.size() < kG64TrackOffsets + 2ull * entries * kG64EntrySize)
    return {std::nullopt, "its track table is cut off"};

  DecodedG64 disk;
  for (unsigned entry = 1; entry < std::min<unsigned>(entries, kG64Entries); entry += 2) {
    if (!TrackBytes(bytes, entries, entry).empty()) disk.half_tracks = true;
  }
  std::vector<Track> tracks(kG64LastTrack);
  for (unsigned t = 1; t <= kG64LastTrack; ++t) {
    tracks[t - 1].bytes = TrackBytes(bytes, entries, G64Entry(t));
    FindBlocks(tracks[t - 1]);
  }
  std::array<uint8_t, 2> id = DiskId(tracks);
  disk.geometry = &KindOf(tracks);
  const Geometry& geometry = *disk.geometry;
  disk.image.assign(geometry.ImageSize(), 0);
  disk.errors.assign(geometry.Blocks(), kReadFine);
  bool any_error = false;
  for (uint8_t t = 1; t <= geometry.Tracks(); ++t) {
    for (uint8_t s = 0; s <= geometry.MaxSector(t); ++s) {
      uint8_t& error = disk.errors[*geometry.BlockNumber({t, s})];
      error = ReadSector(tracks[t - 1], {t, s}, id, disk.image.data() + *geometry.SectorOffset({t, s}));
      any_error = any_error || error != kReadFine;
    }
  }
  if (!any_error) disk.errors.clear();
  return {std::move(disk), {}};
}

}  // namespace d64
