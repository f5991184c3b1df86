/*
 * Moves sectors and whole tracks between a buffer and an image file. The transfers that open the
 * file themselves work out the offset first, so a block that does not exist ends the run before
 * the file is opened. Reads from Hold to Release share the handle held_, while ReadSector and the
 * writes open their own even then.
 */
#include "cbmdisk/access/file_disk.h"

namespace cbm {
namespace {

constexpr host::Site kSiteReadOpen{0x0010, 0x0011};
constexpr host::Site kSiteReadData{0x0010, 0x0013};
constexpr host::Site kSiteReadClose{0x0010, 0x0014};
constexpr host::Site kSiteWriteOpen{0x0010, 0x0021};
constexpr host::Site kSiteWriteData{0x0010, 0x0023};
constexpr host::Site kSiteWriteClose{0x0010, 0x0024};

}  // namespace

void FileDisk::ReadSector(Block block, SectorBuffer& buffer) {
  uint32_t offset = OffsetOf(block, kSiteReadData);
  host::File image;
  host::OpenExisting(path_, image, kSiteReadOpen);
  host::ReadExactAt(image, offset, buffer.data(), buffer.size(), kSiteReadData);
  host::Close(image, kSiteReadClose);
}

void FileDisk::WriteSector(Block block, const SectorBuffer& buffer) {
  uint32_t offset = OffsetOf(block, kSiteWriteData);
  host::File image;
  host::OpenExisting(path_, image, kSiteWriteOpen);
  host::WriteExactAt(image, offset, buffer.data(), buffer.size(), kSiteWriteData);
  host::Close(image, kSiteWriteClose);
}

void FileDisk::WriteTrack(uint8_t track, const uint8_t* data) {
  // The write starts at sector 0 and runs for TrackLength bytes, so data must hold every sector of
  // the track in order.
  uint32_t offset = OffsetOf({track, 0}, kSiteWriteData);
  host::File image;
  host::OpenExisting(path_, image, kSiteWriteOpen);
  host::WriteExactAt(image, offset, data, TrackLength(track), kSiteWriteData);
  host::Close(image, kSiteWriteClose);
}

void FileDisk::Hold(host::Site open_site) {
  host::OpenExisting(path_, held_, open_site);
}

// Needs a Hold before it, since it reads through held_ and opens nothing itself.
void FileDisk::ReadHeld(Block block, SectorBuffer& buffer, host::Site site) {
  host::ReadExactAt(held_, OffsetOf(block, site), buffer.data(), buffer.size(), site);
}

void FileDisk::Release(host::Site close_site) {
  host::Close(held_, close_site);
}

}  // namespace cbm
