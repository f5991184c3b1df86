/*
 * Decodes the record at the part file's read position into its sector's slot of TrackBuffer. Track
 * byte and sector number are checked against RunState first, then the track byte's high bits
 * choose how the payload is read. Track, MaxSector and the open part must be set beforehand, and
 * SectorSeen cleared for each new track, or its sectors are refused as repeats.
 */
#include "zipcode/sector_record.h"

#include <cstring>

#include "host/console.h"

namespace zipcode {
namespace {

constexpr host::Site kSiteTrackByte{0x0031, 0x0011};
constexpr host::Site kSiteSectorByte{0x0031, 0x0012};
constexpr host::Site kSiteLength{0x0031, 0x0013};
constexpr host::Site kSiteEscape{0x0031, 0x0014};
constexpr host::Site kSiteDataByte{0x0031, 0x0015};
constexpr host::Site kSiteCount{0x0031, 0x0016};
constexpr host::Site kSiteValue{0x0031, 0x0017};
constexpr host::Site kSiteFillValue{0x0031, 0x0018};
constexpr host::Site kSiteRawData{0x0031, 0x0019};

int16_t Corrupt() {
  host::WriteLine(kFileIsCorrupted);
  return 1;
}

// L bytes of run-length data: literals, and escape triples E, N, V for N copies of V.
// A triple must lie wholly within the L bytes and the expansion within the sector.
int16_t ExpandRunLength(PartInput& part, uint8_t* slot) {
  uint8_t length = part.ReadByte(kSiteLength);
  uint8_t escape = part.ReadByte(kSiteEscape);
  size_t consumed = 0;
  size_t p = 0;
  while (consumed < length) {
    // ReadByte at the end of the file is a fatal I/O error; asking AtEnd first turns a cut-off
    // record into a corrupt result.
    if (part.AtEnd(kSiteDataByte)) return Corrupt();
    uint8_t b = part.ReadByte(kSiteDataByte);
    if (b != escape) {
      if (p == cbm::kSectorSize) return Corrupt();
      slot[p++] = b;
      consumed += 1;
      continue;
    }
    // With L = 5 and 3 bytes consumed, a triple would end at 6 and is refused.
    if (consumed + 3 > length) return Corrupt();
    uint8_t count = part.ReadByte(kSiteCount);
    if (part.AtEnd(kSiteValue)) return Corrupt();
    uint8_t value = part.ReadByte(kSiteValue);
    // Tested before the memset: at p = 250 a count of 6 just fits, 7 would run into the next
    // sector's slot.
    if (p + count > cbm::kSectorSize) return Corrupt();
    std::memset(slot + p, value, count);
    p += count;
    consumed += 3;
  }
  return 0;
}

}  // namespace

int16_t DecodeSectorRecord(RunState& state) {
  PartInput& part = state.Part;
  uint8_t track_byte = part.ReadByte(kSiteTrackByte);
  uint8_t sector = part.ReadByte(kSiteSectorByte);
  // The range test must precede the SectorSeen lookup, which sector indexes.
  if ((track_byte & kTrackBits) != state.Track || sector > state.MaxSector || state.SectorSeen[sector] != 0) {
    return Corrupt();
  }
  state.SectorSeen[sector] = 1;
  uint8_t* slot = &state.TrackBuffer[static_cast<size_t>(sector) * cbm::kSectorSize];

  if ((track_byte & kRunLengthBit) != 0) {
    host::Write(kRunLengthDigit);
    return ExpandRunLength(part, slot);
  }
  if ((track_byte & kFillBit) != 0) {
    host::Write(kFillDigit);
    if (part.AtEnd(kSiteFillValue)) return Corrupt();
    std::memset(slot, part.ReadByte(kSiteFillValue), cbm::kSectorSize);
    return 0;
  }
  host::Write(kRawDigit);
  if (part.Read(slot, cbm::kSectorSize, kSiteRawData) < cbm::kSectorSize) return Corrupt();
  return 0;
}

}  // namespace zipcode
