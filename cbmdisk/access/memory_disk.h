#pragma once
// A whole image held in memory, for the tools that read an image in one read (or make
// one in one write), the fuzz targets and the unit tests. It behaves as the image file
// would: a read past the end of a short image is error 100, a write there extends it.
// Sector() gives the readers' walks the bytes in place, guarded.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "cbmdisk/access/disk.h"

namespace cbm {

class MemoryDisk : public Disk {
 public:
  explicit MemoryDisk(const Geometry& geometry, std::vector<uint8_t> bytes = {})
      : Disk(geometry), bytes_(std::move(bytes)) {}
  // The bytes as a kind that its geometry alone does not tell (a sub-directory's).
  MemoryDisk(const Kind& kind, std::vector<uint8_t> bytes) : Disk(kind), bytes_(std::move(bytes)) {}

  // The 256 bytes of an existing sector that lies wholly within the bytes held, or
  // nullptr (a sector that does not exist, or past the end of a short image).
  const uint8_t* Sector(Block block) const;
  // True when the header and the first directory sector are there.
  bool HoldsDirectory() const {
    return Sector(kind().header) != nullptr && Sector(kind().FirstDirectory()) != nullptr;
  }
  // The header sector (on a 5.25" disk also the BAM of tracks 1 to 35); only when
  // HoldsDirectory().
  const uint8_t* Header() const { return Sector(kind().header); }
  const uint8_t* Bam() const { return Header(); }

  std::span<const uint8_t> Bytes() const { return parent_ != nullptr ? parent_->Bytes() : bytes_; }

  void ReadSector(Block block, SectorBuffer& buffer) override;
  void WriteSector(Block block, const SectorBuffer& buffer) override;
  // Changes a sector in memory only, for a change that is written to the image file
  // later, in a group.
  void Stage(Block block, const SectorBuffer& buffer);
  // Writes staged sectors as memory holds them to the image file, in the order given,
  // a sector that directly follows the one before it on the image in the same write:
  // sectors whose order among themselves does not matter (the blocks of files that
  // nothing reaches yet, a map's sectors, entries), put on the medium together by the
  // Sync that follows. Nothing for an image only in memory.
  virtual void WriteStaged(std::span<const Block> blocks);
  // Puts every write so far on the medium before any later write goes out (an image
  // file's sync); nothing for an image only in memory.
  virtual void Sync();
  void WriteTrack(uint8_t track, const uint8_t* data) override;

 protected:
  // A view of another disk's blocks laid out as a kind of its own (a sub-directory):
  // every read, write, staged change and sync is the parent's, so a change reaches the
  // parent's file in the parent's order. The parent outlives the view.
  MemoryDisk(MemoryDisk& parent, const Kind& kind) : Disk(kind), parent_(&parent) {}

 private:
  void Write(uint32_t offset, const uint8_t* data, size_t size);

  std::vector<uint8_t> bytes_;
  MemoryDisk* parent_ = nullptr;
};

}  // namespace cbm
