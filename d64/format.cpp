/*
 * Builds a blank 35-track image in memory: the BAM sector and the first directory sector are
 * composed in buffers, then written into a zeroed MemoryDisk whose bytes are returned.
 */
#include "d64/format.h"

#include <algorithm>

#include "d64/bam.h"
#include "d64/dir_entry.h"
#include "d64/disk_header.h"
#include "d64/memory_disk.h"
#include "host/wildcard.h"

namespace d64 {

std::vector<uint8_t> FormattedImage(std::string_view disk_name, std::string_view id) {
  SectorBuffer bam{};
  bam[kBamFirstDirTrack] = kFirstDirBlock.track;
  bam[kBamFirstDirSector] = kFirstDirBlock.sector;
  bam[kBamFormatMark] = kFormatMark;
  for (uint8_t track = 1; track <= kBamTracks; ++track) {
    uint8_t max_sector = kD64.MaxSector(track);
    bam[BamFreeCount(track)] = static_cast<uint8_t>(max_sector + 1);
    // Sectors count from 0, so track 1 with highest sector 20 gets a free count of 21 and map bits
    // 0 to 20.
    for (uint8_t sector = 0; sector <= max_sector; ++sector)
      bam[BamFreeMap({track, sector})] |= BamBit(sector);
  }
  // These must follow the loop, which enters every sector as free, these two included.
  MarkInUse(bam, kBamBlock);
  MarkInUse(bam, kFirstDirBlock);
  // The padding goes in before the fields, so the gaps between them (160, 161, 164 and 167 to 170)
  // keep $A0.
  std::fill(bam.begin() + kHeaderDiskName, bam.begin() + kHeaderPaddingEnd, kNamePadding);
  for (size_t i = 0; i < disk_name.size() && i < kHeaderDiskNameLength; ++i) {
    bam[kHeaderDiskName + i] = static_cast<uint8_t>(host::UpperCaseByte(disk_name[i]));
  }
  for (size_t i = 0; i < kHeaderDiskIdLength; ++i) {
    bam[kHeaderDiskId + i] = static_cast<uint8_t>(i < id.size() ? host::UpperCaseByte(id[i]) : '0');
  }
  std::copy(std::begin(kDosType), std::end(kDosType), bam.begin() + kHeaderDosType);

  // The first directory sector: no next sector, and every slot free.
  SectorBuffer first_dir{};
  first_dir[kLinkTrack] = 0;
  first_dir[kLinkSector] = 0xFF;

  MemoryDisk image(kD64, std::vector<uint8_t>(kD64.ImageSize(), 0));
  image.WriteSector(kBamBlock, bam);
  image.WriteSector(kFirstDirBlock, first_dir);
  return {image.Bytes().begin(), image.Bytes().end()};
}

}  // namespace d64
