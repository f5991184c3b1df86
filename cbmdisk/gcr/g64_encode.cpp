/*
 * Turns a D64 image and its optional error bytes into a G64 image. EncodeG64 checks the sizes,
 * lays out the header and tables, then appends track after track, entering each one's offset and
 * speed zone as it goes. FaultOf chooses how an error byte can be recorded, and AppendSector
 * builds the sector with that fault in it. An error with no such form is written as a sound sector
 * and listed in written_fine.
 */
#include "cbmdisk/gcr/g64_encode.h"

#include <algorithm>
#include <array>

#include "cbmdisk/gcr/g64_layout.h"
#include "cbmdisk/gcr/gcr.h"
#include "cbmdisk/layout/disk_header.h"
#include "cbmdisk/layout/kind.h"

namespace cbm {
namespace {

// The faults an error byte can be written as.
enum class Fault { kNone, kNoHeader, kNoDataBlock, kDataChecksum, kHeaderChecksum, kOtherId, kNoForm };

Fault FaultOf(uint8_t error_byte, Block block) {
  // A reader takes the disk's id from this block's header. A changed id there would become the
  // disk's id instead of showing as an error, and a missing header would leave the id to be taken
  // from another sector.
  bool gives_id = block == kKindD64.header;
  switch (error_byte) {
    case 0:
    case 1:
      return Fault::kNone;
    case 2:
      return gives_id ? Fault::kNoForm : Fault::kNoHeader;
    case 4:
      return Fault::kNoDataBlock;
    case 5:
      return Fault::kDataChecksum;
    case 9:
      return Fault::kHeaderChecksum;
    case 11:
      return gives_id ? Fault::kNoForm : Fault::kOtherId;
    // Error 3, for one, means a track without any sync mark, which a single sector cannot show.
    default:
      return Fault::kNoForm;
  }
}

void PutLittle(std::vector<uint8_t>& out, size_t at, uint32_t value, unsigned size) {
  // Lowest byte first: 0x1E0C in 2 bytes becomes 0C 1E. The bytes must already be in out, as
  // nothing is appended.
  for (unsigned i = 0; i < size; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// GCR makes 5 bytes of every 4, so 8 header bytes take 10 and 260 data bytes take 325.
constexpr unsigned kHeaderGcrSize = kHeaderBlockSize / 4 * 5;
constexpr unsigned kDataGcrSize = kDataBlockSize / 4 * 5;
// The same for every fault, since the room left on a track is worked out from it.
constexpr unsigned kSectorBytes =
    kWrittenSyncBytes + kHeaderGcrSize + kHeaderGapBytes + kWrittenSyncBytes + kDataGcrSize;

// Appends one sector: sync, header, gap, sync, data; a block left out is gap bytes.
void AppendSector(std::vector<uint8_t>& out, Block block, const uint8_t* data, std::array<uint8_t, 2> id,
                  Fault fault) {
  // Done before the checksum is formed, so the checksum fits the changed id and the sector reads
  // as having another id, not a bad header.
  if (fault == Fault::kOtherId) {
    id[0] ^= 0xFF;
    id[1] ^= 0xFF;
  }
  std::array<uint8_t, kHeaderBlockSize> header{
      kHeaderBlockMark, 0, block.sector, block.track, id[1], id[0], kHeaderFill, kHeaderFill};
  header[kHeaderChecksum] =
      header[kHeaderSector] ^ header[kHeaderTrack] ^ header[kHeaderId2] ^ header[kHeaderId1];
  // Inverting every bit guarantees a value that differs from the right one.
  if (fault == Fault::kHeaderChecksum) header[kHeaderChecksum] ^= 0xFF;
  std::array<uint8_t, kDataBlockSize> sector{kDataBlockMark};
  std::copy_n(data, kSectorSize, sector.begin() + kDataBytes);
  uint8_t sum = 0;
  for (unsigned n = 0; n < kSectorSize; ++n) sum ^= data[n];
  sector[kDataChecksum] = fault == Fault::kDataChecksum ? static_cast<uint8_t>(sum ^ 0xFF) : sum;

  size_t at = out.size();
  // Everything starts as gap bytes, so a block that is left out needs no writing of its own.
  out.resize(at + kSectorBytes, kGapByte);
  // A sector with no header keeps the sync before it, so that a track of such sectors
  // still has one, and has no data block either: one left there would be read as the
  // data of the header before it when that one has none.
  std::fill_n(out.begin() + at, kWrittenSyncBytes, 0xFF);
  if (fault != Fault::kNoHeader) EncodeGcr(header.data(), header.size(), out.data() + at + kWrittenSyncBytes);
  at += kWrittenSyncBytes + kHeaderGcrSize + kHeaderGapBytes;
  // The sync mark goes along with the data block, so the next block found after this header is
  // another header.
  if (fault != Fault::kNoDataBlock && fault != Fault::kNoHeader) {
    std::fill_n(out.begin() + at, kWrittenSyncBytes, 0xFF);
    EncodeGcr(sector.data(), sector.size(), out.data() + at + kWrittenSyncBytes);
  }
}

}  // namespace

EncodedG64 EncodeG64(const Geometry& geometry, std::span<const uint8_t> image,
                     std::span<const uint8_t> errors) {
  EncodedG64 encoded;
  // Compared by address, so only these three objects are accepted, not a copy with equal values.
  if (&geometry != &kD64 && &geometry != &kD64FortyTracks && &geometry != &kD64FortyTwoTracks) {
    encoded.refusal = "a G64 image holds a 1541's disk of 35, 40 or 42 tracks";
    return encoded;
  }
  if (image.size() != geometry.ImageSize() || (!errors.empty() && errors.size() != geometry.Blocks())) {
    encoded.refusal = "the image's " + std::to_string(image.size()) + " bytes and " +
                      std::to_string(errors.size()) + " error bytes are not its kind's " +
                      std::to_string(geometry.ImageSize()) + " and " + std::to_string(geometry.Blocks());
    return encoded;
  }
  std::vector<uint8_t>& out = encoded.bytes;
  // Two tables of equal length, offsets and then speed zones. Entries left at 0 mean no track, as
  // for the half tracks and the tracks beyond the geometry.
  const size_t tables = kG64TrackOffsets + 2u * kG64Entries * kG64EntrySize;
  out.assign(tables, 0);
  std::copy(kG64Signature.begin(), kG64Signature.end(), out.begin());
  out[kG64Version] = 0;
  out[kG64TrackCount] = kG64Entries;
  PutLittle(out, kG64LargestTrack, kG64LargestTrackSize, 2);

  const uint8_t* bam = image.data() + *geometry.SectorOffset(kKindD64.header);
  const std::array<uint8_t, 2> id{bam[kHeaderDiskId], bam[kHeaderDiskId + 1]};
  for (uint8_t t = 1; t <= geometry.Tracks(); ++t) {
    const uint8_t zone = SpeedZone(t);
    const unsigned sectors = geometry.MaxSector(t) + 1u;
    const size_t start = out.size();
    // The offset points at the track's length bytes, not at its first data byte.
    PutLittle(out, kG64TrackOffsets + G64Entry(t) * kG64EntrySize, static_cast<uint32_t>(start),
              kG64EntrySize);
    PutLittle(out, kG64TrackOffsets + (kG64Entries + G64Entry(t)) * kG64EntrySize, zone, kG64EntrySize);
    const uint16_t length = kZoneTrackLength[zone];
    out.resize(start + kG64TrackLengthSize);
    PutLittle(out, start, length, kG64TrackLengthSize);

    // The zone's track length must cover all its sectors, or this unsigned subtraction wraps.
    const unsigned rest = length - sectors * kSectorBytes;
    for (uint8_t s = 0; s < sectors; ++s) {
      const Block block{t, s};
      const uint16_t number = *geometry.BlockNumber(block);
      Fault fault = number < errors.size() ? FaultOf(errors[number], block) : Fault::kNone;
      if (fault == Fault::kNoForm) {
        encoded.written_fine.push_back(block);
        fault = Fault::kNone;
      }
      AppendSector(out, block, image.data() + *geometry.SectorOffset(block), id, fault);
      // Shares the spare bytes out so that the track comes to exactly its length: 100 over 21
      // sectors is 4 each, and one more for the first 16.
      out.resize(out.size() + rest / sectors + (s < rest % sectors ? 1 : 0), kGapByte);
    }
  }
  return encoded;
}

}  // namespace cbm
