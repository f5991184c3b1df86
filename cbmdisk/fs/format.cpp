#include "cbmdisk/fs/format.h"

#include <algorithm>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/layout/dir_entry.h"
#include "cbmdisk/layout/disk_header.h"
#include "cbmdisk/text/typed_text.h"
#include "host/wildcard.h"

namespace cbm {
namespace {

// The bytes typed text stands for (letters a-z the capitals, escapes their bytes);
// text with a broken escape, which the tools refuse before, as it stands.
std::string BytesOf(std::string_view typed) {
  TypedText text = BytesOfTyped(typed);
  if (text.Valid()) return text.bytes;
  std::string upper(typed);
  for (char& c : upper) c = host::UpperCaseByte(c);
  return upper;
}

void PutBytes(SectorBuffer& sector, unsigned at, std::string_view bytes, size_t length, uint8_t fill) {
  for (size_t i = 0; i < length; ++i)
    sector[at + i] = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : fill;
}

// The header sector: the link to the first directory sector, the format bytes, and
// the disk's name, id and DOS type among $A0 padding.
SectorBuffer Header(const Kind& kind, std::string_view disk_name, std::string_view id) {
  SectorBuffer header{};
  // A D80's header links to its first map sector, whose chain ends at the directory.
  const Block first =
      kind.map == MapLayout::kTrackRuns ? kind.map_runs.front().sector : kind.FirstDirectory();
  header[kLinkTrack] = first.track;
  header[kLinkSector] = first.sector;
  const HeaderLayout& layout = kind.header_layout;
  if (kind.map == MapLayout::kThreeAndHalf) {
    header[kHeaderFormatMark] = kThreeAndHalfFormatMark;
    std::fill(header.begin() + layout.name, header.begin() + kThreeAndHalfHeaderPaddingEnd, kNamePadding);
  } else if (kind.map == MapLayout::kTrackRuns) {
    header[kHeaderFormatMark] = kD80FormatMark;
    std::fill(header.begin() + layout.name, header.begin() + kD80HeaderPaddingEnd, kNamePadding);
  } else {
    header[kHeaderFormatMark] = kFormatMark;
    if (kind.map == MapLayout::kDoubleSided) header[kHeaderSides] = kDoubleSided;
    std::fill(header.begin() + layout.name, header.begin() + kHeaderPaddingEnd, kNamePadding);
  }
  PutBytes(header, layout.name, BytesOf(disk_name), kHeaderDiskNameLength, kNamePadding);
  PutBytes(header, layout.id, BytesOf(id), kHeaderDiskIdLength, '0');
  std::copy(kind.dos_type.begin(), kind.dos_type.end(), header.begin() + layout.dos_type);
  return header;
}

}  // namespace

std::vector<uint8_t> FormattedImage(const Kind& kind, std::string_view disk_name, std::string_view id) {
  MemoryDisk image(*kind.geometry, std::vector<uint8_t>(kind.geometry->ImageSize(), 0));
  SectorBuffer header = Header(kind, disk_name, id);
  if (kind.map == MapLayout::kD64ExtraMap) {
    // A 40-track disk made here maps tracks 36 to 40 at $C0, every sector free.
    for (uint8_t track = kFirstExtraTrack; track <= kLastExtraTrack; ++track) {
      const unsigned at = kExtraMapOffsets[0] + 4u * (track - kFirstExtraTrack);
      const auto sectors = static_cast<uint8_t>(kind.geometry->MaxSector(track) + 1);
      header[at] = sectors;
      for (uint8_t sector = 0; sector < sectors; ++sector) header[at + 1 + sector / 8u] |= BamBit(sector);
    }
  }
  image.WriteSector(kind.header, header);
  if (kind.map == MapLayout::kThreeAndHalf) {
    // The two map sectors: the first links to the second, which ends the chain.
    const std::vector<Block> maps = MapSectors(kind);
    for (size_t i = 0; i < maps.size(); ++i) {
      SectorBuffer map{};
      map[kLinkTrack] = i + 1 < maps.size() ? maps[i + 1].track : 0;
      map[kLinkSector] = i + 1 < maps.size() ? maps[i + 1].sector : 0xFF;
      map[kThreeAndHalfMapFormat] = kThreeAndHalfFormatMark;
      map[kThreeAndHalfMapFormat + 1] = kThreeAndHalfMapMark;
      PutBytes(map, kThreeAndHalfMapId, BytesOf(id), kHeaderDiskIdLength, '0');
      map[kThreeAndHalfMapIoByte] = kThreeAndHalfMapIo;
      image.WriteSector(maps[i], map);
    }
  }
  if (kind.map == MapLayout::kTrackRuns) {
    // Each map sector names its run of tracks and links to the next; the last one links
    // to the directory.
    for (size_t i = 0; i < kind.map_runs.size(); ++i) {
      const MapRun& run = kind.map_runs[i];
      const Block next = i + 1 < kind.map_runs.size() ? kind.map_runs[i + 1].sector : kind.FirstDirectory();
      SectorBuffer map{};
      map[kLinkTrack] = next.track;
      map[kLinkSector] = next.sector;
      map[kD80MapFormat] = kD80FormatMark;
      map[kD80MapLowest] = run.first;
      map[kD80MapBeyond] = static_cast<uint8_t>(run.last + 1);
      image.WriteSector(run.sector, map);
    }
  }
  // Every sector free but the disk's own and the first directory sector; a kept track
  // all in use.
  BlockMap map = ReadMap(image);
  const Geometry& geometry = *kind.geometry;
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    if (track == kind.kept_track) continue;
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) (void)map.Give({track, sector});
  }
  for (Block block : OwnBlocks(kind)) (void)map.Take(block);
  (void)map.Take(kind.FirstDirectory());
  WriteMap(image, map);

  // The first directory sector: no next sector, and every slot free.
  SectorBuffer first_dir{};
  first_dir[kLinkTrack] = 0;
  first_dir[kLinkSector] = 0xFF;
  image.WriteSector(kind.FirstDirectory(), first_dir);
  return {image.Bytes().begin(), image.Bytes().end()};
}

std::vector<uint8_t> FormattedImage(std::string_view disk_name, std::string_view id) {
  return FormattedImage(kKindD64, disk_name, id);
}

}  // namespace cbm
