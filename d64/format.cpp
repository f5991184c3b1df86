#include "d64/format.h"

#include <algorithm>

#include "d64/bam.h"
#include "d64/directory.h"
#include "d64/geometry.h"
#include "d64/image_view.h"
#include "host/wildcard.h"

namespace d64 {

std::vector<uint8_t> FormattedImage(std::string_view disk_name, std::string_view id) {
  SectorBuffer bam{};
  bam[kBamFirstDirTrack] = kDirectoryTrack;
  bam[kBamFirstDirSector] = 1;
  bam[kBamFormat] = 0x41;
  for (uint8_t track = 1; track <= kTracks; ++track) {
    uint8_t max_sector = ZoneMaxSector(track);
    bam[BamFreeCount(track)] = static_cast<uint8_t>(max_sector + 1);
    for (uint8_t sector = 0; sector <= max_sector; ++sector) bam[BamFreeMap(track, sector)] |= BamBit(sector);
  }
  MarkInUse(bam, kDirectoryTrack, kBamSector);
  MarkInUse(bam, kDirectoryTrack, 1);
  std::fill(bam.begin() + kBamDiskName, bam.begin() + kBamPaddingEnd, kNamePadding);
  for (size_t i = 0; i < disk_name.size() && i < kEntryNameLength; ++i) {
    bam[kBamDiskName + i] = static_cast<uint8_t>(host::UpperCaseByte(disk_name[i]));
  }
  for (size_t i = 0; i < 2; ++i) {
    bam[kBamDiskId + i] = static_cast<uint8_t>(i < id.size() ? host::UpperCaseByte(id[i]) : '0');
  }
  bam[kBamDosType] = '2';
  bam[kBamDosType + 1] = 'A';

  std::vector<uint8_t> image(kImageSize, 0);
  size_t bam_offset = size_t{BlockNumber(kDirectoryTrack, kBamSector)} * kSectorSize;
  std::copy(bam.begin(), bam.end(), image.begin() + static_cast<std::ptrdiff_t>(bam_offset));
  // The first directory sector: no next sector, and every slot free.
  image[bam_offset + kSectorSize + kLinkTrack] = 0;
  image[bam_offset + kSectorSize + kLinkSector] = 0xFF;
  return image;
}

}  // namespace d64
