/*
 * Writes a new image front to back: a track starting where the appended ones end goes out without
 * an offset, anything else at its own offset, leaving position_ alone.
 */
#include "cbmdisk/access/new_image_file.h"

namespace cbm {

void NewImageFile::Create(std::string_view name) {
  host::CreateEmpty(name, file_, sites_.create);
  position_ = 0;
}

void NewImageFile::Close() {
  host::Close(file_, sites_.close);
}

void NewImageFile::ReadSector(Block block, SectorBuffer& buffer) {
  host::ReadExactAt(file_, OffsetOf(block, sites_.write), buffer.data(), buffer.size(), sites_.write);
}

void NewImageFile::WriteSector(Block block, const SectorBuffer& buffer) {
  host::WriteExactAt(file_, OffsetOf(block, sites_.write), buffer.data(), buffer.size(), sites_.write);
}

void NewImageFile::WriteTrack(uint8_t track, const uint8_t* data) {
  uint32_t offset = OffsetOf({track, 0}, sites_.write);
  uint32_t length = TrackLength(track);
  if (offset != position_) {
    host::WriteExactAt(file_, offset, data, length, sites_.write);
    return;
  }
  host::WriteExact(file_, data, length, sites_.write);
  // On a D64, track 1 (21 sectors) brings this to 5376, where track 2 starts.
  position_ += length;
}

}  // namespace cbm
