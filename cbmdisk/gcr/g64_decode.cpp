#include "cbmdisk/gcr/g64_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "cbmdisk/gcr/gcr.h"
#include "cbmdisk/layout/bam_layout.h"
#include "cbmdisk/layout/kind.h"
#include "cbmdisk/layout/little_endian.h"

namespace cbm {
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

// Every track is decoded into the sectors of the largest kind; the smaller kinds'
// sectors lie at the same places.
constexpr const Geometry& kLargest = kD64FortyTwoTracks;

// A block read from near a track's end goes on at its start: the stream a track is
// decoded from is its bytes and then its first bytes again, enough for a data block
// from any bit of the last byte and the 8 bytes a group decode looks at.
constexpr size_t kWrapBytes = kDataBlockSize / 4 * 5 + 1 + 8;

constexpr uint16_t kNoHeaderFound = 0xFFFF;

uint32_t Little(std::span<const uint8_t> bytes, size_t at, unsigned size) {
  return LeN(bytes.data() + at, size);
}

// A header or data block found after a sync mark.
struct FoundBlock {
  uint32_t bit = 0;  // where it starts on the track
  bool header = false;
  std::array<uint8_t, kHeaderBlockSize> head{};  // a header's bytes
  std::array<uint8_t, kHeaderBlockSize> bad{};   // 1 for a header byte with a group that is no code

  bool Names(uint8_t track) const {
    return header && bad[kHeaderSector] == 0 && bad[kHeaderTrack] == 0 && head[kHeaderTrack] == track;
  }
  bool AnyBad() const {
    return std::any_of(bad.begin(), bad.end(), [](uint8_t b) { return b != 0; });
  }
};

// A whole track: the blocks found on it in the order of the stream, and for each of
// its sectors the first header that names it and how its data block read.
struct Track {
  bool sync = false;
  std::vector<FoundBlock> blocks;
  std::array<uint16_t, kMaxSectorsPerTrack> header{};  // index into blocks, or kNoHeaderFound
  std::array<uint8_t, kMaxSectorsPerTrack> data_error{};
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

// True when no byte of the eight from p has its top three bits set: then no run of
// ten 1 bits can end among them unless one runs in from before.
bool NoSyncCanEndIn8(const uint8_t* p) {
  uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  return (w & (w << 1) & (w << 2) & 0x8080808080808080ull) == 0;
}

// The block that starts at a bit, when it is a header or a data block.
void AddBlock(Track& track, const uint8_t* stream, size_t bit) {
  FoundBlock block;
  block.bit = static_cast<uint32_t>(bit);
  std::array<uint8_t, 4> first{};
  std::array<uint8_t, 4> first_bad{};
  DecodeGcr(stream, bit, first.size(), first.data(), first_bad.data());
  if (first_bad[0] != 0 || (first[0] != kHeaderBlockMark && first[0] != kDataBlockMark)) return;
  block.header = first[0] == kHeaderBlockMark;
  if (block.header) DecodeGcr(stream, bit, kHeaderBlockSize, block.head.data(), block.bad.data());
  track.blocks.push_back(block);
}

// Finds the block after every sync mark in one pass over the bytes: a run of 1 bits
// ends in the first byte that is not $FF, at its leading 1 bits.
void FindBlocks(Track& track, const uint8_t* stream, size_t length) {
  std::optional<size_t> ones = OnesBeforeStart({stream, length});
  if (!ones) return;
  size_t run = *ones;
  for (size_t i = 0; i < length; ++i) {
    if (run < 8 && i + 8 <= length && NoSyncCanEndIn8(stream + i)) {
      run = static_cast<size_t>(std::countr_one(stream[i + 7]));
      i += 7;
      continue;
    }
    uint8_t b = stream[i];
    if (b == 0xFF) {
      run += 8;
      continue;
    }
    auto leading = static_cast<size_t>(std::countl_one(b));
    if (run + leading >= kG64SyncBits) {
      track.sync = true;
      AddBlock(track, stream, i * 8 + leading);
    }
    run = static_cast<size_t>(std::countr_one(b));
  }
}

// A data block's 256 bytes into a sector, zeros from the first group that is no code.
uint8_t ReadDataBlock(const uint8_t* stream, const FoundBlock& block, uint8_t* sector) {
  std::array<uint8_t, kDataBlockSize> data{};
  size_t good = DecodeGcr(stream, block.bit, data.size(), data.data());
  if (good < data.size()) {
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(good), data.end(), 0);
    std::copy_n(data.begin() + kDataBytes, kSectorSize, sector);
    return kReadNotGroupCode;
  }
  std::copy_n(data.begin() + kDataBytes, kSectorSize, sector);
  uint8_t sum = 0;
  for (unsigned n = kDataBytes; n < kDataChecksum; ++n) sum ^= data[n];
  return sum == data[kDataChecksum] ? kReadFine : kReadDataChecksum;
}

// Reads a whole track t: its blocks, and for each sector the first header naming it
// and the data block after that header (around the loop) before any other header,
// decoded into the image.
Track ReadTrack(std::span<const uint8_t> bytes, uint8_t t, std::vector<uint8_t>& stream, uint8_t* image) {
  Track track;
  track.header.fill(kNoHeaderFound);
  if (bytes.empty()) return track;
  stream.resize(bytes.size() + kWrapBytes);
  std::copy(bytes.begin(), bytes.end(), stream.begin());
  for (size_t i = bytes.size(); i < stream.size(); ++i) stream[i] = stream[i - bytes.size()];
  FindBlocks(track, stream.data(), bytes.size());
  for (size_t n = 0; n < track.blocks.size() && n < kNoHeaderFound; ++n) {
    const FoundBlock& block = track.blocks[n];
    if (!block.Names(t) || block.head[kHeaderSector] > kLargest.MaxSector(t)) continue;
    uint8_t s = block.head[kHeaderSector];
    if (track.header[s] != kNoHeaderFound) continue;
    track.header[s] = static_cast<uint16_t>(n);
    const FoundBlock& next = track.blocks[(n + 1) % track.blocks.size()];
    track.data_error[s] = next.header
                              ? kReadNoDataBlock
                              : ReadDataBlock(stream.data(), next, image + *kLargest.SectorOffset({t, s}));
  }
  return track;
}

// A sector's error byte: its header's faults first, then its data block's.
uint8_t ErrorOf(const Track& track, uint8_t sector, const std::array<uint8_t, 2>& id) {
  if (!track.sync) return kReadNoSync;
  if (track.header[sector] == kNoHeaderFound) return kReadNoHeader;
  const FoundBlock& header = track.blocks[track.header[sector]];
  const auto& head = header.head;
  if (header.AnyBad()) return kReadNotGroupCode;
  uint8_t sum = head[kHeaderSector] ^ head[kHeaderTrack] ^ head[kHeaderId2] ^ head[kHeaderId1];
  if (sum != head[kHeaderChecksum]) return kReadHeaderChecksum;
  if (head[kHeaderId1] != id[0] || head[kHeaderId2] != id[1]) return kReadIdMismatch;
  return track.data_error[sector];
}

const FoundBlock* FirstHeader(const Track& track) {
  auto header =
      std::find_if(track.blocks.begin(), track.blocks.end(), [](const FoundBlock& b) { return b.header; });
  return header == track.blocks.end() ? nullptr : &*header;
}

// The disk's id (first byte, second byte): the header of track 18 sector 0, else the
// first header on track 18, else the first on the disk.
std::array<uint8_t, 2> DiskId(const std::vector<Track>& tracks) {
  const Track& directory_track = tracks[kKindD64.header.track - 1];
  const uint16_t bam_header = directory_track.header[kKindD64.header.sector];
  const FoundBlock* found =
      bam_header != kNoHeaderFound ? &directory_track.blocks[bam_header] : FirstHeader(directory_track);
  for (size_t t = 0; !found && t < tracks.size(); ++t) found = FirstHeader(tracks[t]);
  if (!found) return {0, 0};
  return {found->head[kHeaderId1], found->head[kHeaderId2]};
}

// The D64 geometry of the highest track with a header of its own.
const Geometry& DecodedGeometry(const std::vector<Track>& tracks) {
  size_t highest = 0;
  for (size_t t = 1; t <= tracks.size(); ++t) {
    const auto& headers = tracks[t - 1].header;
    if (std::any_of(headers.begin(), headers.end(), [](uint16_t h) { return h != kNoHeaderFound; }))
      highest = t;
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
  disk.image.assign(kLargest.ImageSize(), 0);
  std::vector<uint8_t> stream;
  std::vector<Track> tracks;
  tracks.reserve(kG64LastTrack);
  for (uint8_t t = 1; t <= kG64LastTrack; ++t) {
    tracks.push_back(ReadTrack(TrackBytes(bytes, entries, G64Entry(t)), t, stream, disk.image.data()));
  }
  const std::array<uint8_t, 2> id = DiskId(tracks);
  disk.geometry = &DecodedGeometry(tracks);
  const Geometry& geometry = *disk.geometry;
  disk.image.resize(geometry.ImageSize());
  disk.errors.assign(geometry.Blocks(), kReadFine);
  bool any_error = false;
  for (uint8_t t = 1; t <= geometry.Tracks(); ++t) {
    for (uint8_t s = 0; s <= geometry.MaxSector(t); ++s) {
      uint8_t error = ErrorOf(tracks[t - 1], s, id);
      disk.errors[*geometry.BlockNumber({t, s})] = error;
      any_error = any_error || error != kReadFine;
    }
  }
  const uint8_t header_read = disk.errors[*geometry.BlockNumber(kKindD64.header)];
  if (header_read == kReadNoHeader || header_read == kReadNoSync || header_read == kReadNoDataBlock) {
    return {std::nullopt, "its header block, track 18 sector 0, cannot be read (error " +
                              std::to_string(18 + header_read) + ")"};
  }
  if (!any_error) disk.errors.clear();
  return {std::move(disk), {}};
}

}  // namespace cbm
