#pragma once
// The one way into an image: sectors moved by track and sector number, on an image
// of a given geometry. FileDisk is IMGPUT's image file, opened and closed around every
// transfer; MemoryDisk a whole image held in memory; NewImageFile the image diskmend
// creates and keeps open. A sector that does not exist never reaches an image: it
// ends the run as "sector not found".

#include <cstdint>

#include "cbmdisk/layout/block.h"
#include "cbmdisk/layout/geometry.h"
#include "cbmdisk/layout/kind.h"
#include "host/io_error.h"

namespace cbm {

class Disk {
 public:
  explicit Disk(const Geometry& geometry) : kind_(&KindOf(geometry)) {}
  // A disk laid out as a kind whose geometry is not the kind's alone (a sub-directory).
  explicit Disk(const Kind& kind) : kind_(&kind) {}
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;
  virtual ~Disk() = default;

  const Geometry& geometry() const { return *kind_->geometry; }
  // The kind of disk it is: its maps, header and directory.
  const Kind& kind() const { return *kind_; }

  virtual void ReadSector(Block block, SectorBuffer& buffer) = 0;
  virtual void WriteSector(Block block, const SectorBuffer& buffer) = 0;
  // Writes the sectors of a whole track (the track's sector count times 256 bytes).
  virtual void WriteTrack(uint8_t track, const uint8_t* data) = 0;

  // Several reads on one open of the image, for the steps that keep it open (the BAM
  // update, the directory search): Hold, then ReadHeld, then Release. An image that
  // is open anyway (or in memory) reads as ever.
  virtual void Hold(host::Site /*open_site*/) {}
  virtual void ReadHeld(Block block, SectorBuffer& buffer, host::Site /*site*/) { ReadSector(block, buffer); }
  virtual void Release(host::Site /*close_site*/) {}

 protected:
  Disk(Disk&&) = default;
  Disk& operator=(Disk&&) = default;

  // The byte offset of an existing sector; any other ends the run at the site.
  uint32_t OffsetOf(Block block, host::Site site) const;
  // The bytes of a whole track.
  uint32_t TrackLength(uint8_t track) const { return (geometry().MaxSector(track) + 1u) * kSectorSize; }

 private:
  const Kind* kind_;
};

}  // namespace cbm
