/*
 * Serves sectors from the image in bytes_, or hands the call to parent_ when there is one, so that
 * changes land in the parent's bytes. A write past the end grows the image, while a read there
 * gives null from Sector and ends the run in ReadSector.
 */
#include "cbmdisk/access/memory_disk.h"

#include <algorithm>

namespace cbm {
namespace {

constexpr host::Site kSiteRead{0x0010, 0x0013};
constexpr host::Site kSiteWrite{0x0010, 0x0023};

}  // namespace

const uint8_t* MemoryDisk::Sector(Block block) const {
  if (parent_ != nullptr) return parent_->Sector(block);
  std::optional<uint32_t> offset = geometry().SectorOffset(block);
  // The geometry can have a sector that a short image does not hold in full, so callers must
  // expect null for either reason.
  if (!offset || *offset + kSectorSize > bytes_.size()) return nullptr;
  return bytes_.data() + *offset;
}

void MemoryDisk::ReadSector(Block block, SectorBuffer& buffer) {
  if (parent_ != nullptr) return parent_->ReadSector(block, buffer);
  uint32_t offset = OffsetOf(block, kSiteRead);
  if (offset + kSectorSize > bytes_.size()) host::FatalIoError(host::kReadPastEnd, kSiteRead);
  std::copy_n(bytes_.begin() + offset, kSectorSize, buffer.begin());
}

void MemoryDisk::WriteSector(Block block, const SectorBuffer& buffer) {
  if (parent_ != nullptr) return parent_->WriteSector(block, buffer);
  Write(OffsetOf(block, kSiteWrite), buffer.data(), buffer.size());
}

void MemoryDisk::Stage(Block block, const SectorBuffer& buffer) {
  if (parent_ != nullptr) return parent_->Stage(block, buffer);
  // Without a parent the bytes change at once, as in WriteSector, which leaves WriteStaged and
  // Sync nothing to do.
  Write(OffsetOf(block, kSiteWrite), buffer.data(), buffer.size());
}

void MemoryDisk::WriteStaged(std::span<const Block> blocks) {
  if (parent_ != nullptr) parent_->WriteStaged(blocks);
}

void MemoryDisk::Sync() {
  if (parent_ != nullptr) parent_->Sync();
}

void MemoryDisk::WriteTrack(uint8_t track, const uint8_t* data) {
  if (parent_ != nullptr) return parent_->WriteTrack(track, data);
  Write(OffsetOf({track, 0}, kSiteWrite), data, TrackLength(track));
}

void MemoryDisk::Write(uint32_t offset, const uint8_t* data, size_t size) {
  // Writing a sector at offset 91,392 of an empty image makes it 91,648 bytes long, with zeros
  // before the sector.
  if (bytes_.size() < offset + size) bytes_.resize(offset + size, 0);
  std::copy_n(data, size, bytes_.begin() + offset);
}

}  // namespace cbm
