/*
 * Moves single sectors between a buffer and the image file whose path SetImageFile stored, so that
 * call must come first. ReadSector and WriteSector open and close the file themselves. OpenImage
 * and ReadSectorOf split those steps, leaving the caller to hold the file and close it.
 */
#include "d64/sector.h"

#include <string>

namespace d64 {
namespace {

constexpr host::Site kSiteReadOpen{0x0010, 0x0011};
constexpr host::Site kSiteReadData{0x0010, 0x0013};
constexpr host::Site kSiteReadClose{0x0010, 0x0014};
constexpr host::Site kSiteWriteOpen{0x0010, 0x0021};
constexpr host::Site kSiteWriteData{0x0010, 0x0023};
constexpr host::Site kSiteWriteClose{0x0010, 0x0024};

std::string g_image_path;

// The byte offset of a sector. A sector that does not exist never reaches the image:
// it ends the run as "sector not found".
uint32_t SectorOffset(uint8_t track, uint8_t sector, host::Site site) {
  // The range test must precede the lookup, since track and sector index the table directly. A
  // number that passes can still name no sector on a shorter track, which the table marks with
  // kNoBlock.
  uint16_t block =
      (track >= 1 && track <= kTracks && sector < kMaxSectorsPerTrack) ? BlockIndex[track][sector] : kNoBlock;
  if (block == kNoBlock) host::FatalIoError(host::kSectorNotFound, site);
  // Block 357, for example, starts at 357 * 256 = 91392.
  return static_cast<uint32_t>(block) * kSectorSize;
}

}  // namespace

void SetImageFile(std::string_view path) {
  g_image_path = path;
}

void OpenImage(host::File& image, host::Site open_site) {
  host::OpenExisting(g_image_path, image, open_site);
}

void ReadSectorOf(host::File& image, uint8_t track, uint8_t sector, SectorBuffer& buffer, host::Site site) {
  host::ReadExactAt(image, SectorOffset(track, sector, site), buffer.data(), buffer.size(), site);
}

void ReadSector(uint8_t track, uint8_t sector, SectorBuffer& buffer) {
  uint32_t offset = SectorOffset(track, sector, kSiteReadData);
  host::File image;
  OpenImage(image, kSiteReadOpen);
  host::ReadExactAt(image, offset, buffer.data(), buffer.size(), kSiteReadData);
  host::Close(image, kSiteReadClose);
}

void WriteSector(uint8_t track, uint8_t sector, const SectorBuffer& buffer) {
  // Working out the offset first means a bad sector number ends the run before the image is
  // opened.
  uint32_t offset = SectorOffset(track, sector, kSiteWriteData);
  host::File image;
  OpenImage(image, kSiteWriteOpen);
  host::WriteExactAt(image, offset, buffer.data(), buffer.size(), kSiteWriteData);
  host::Close(image, kSiteWriteClose);
}

}  // namespace d64
