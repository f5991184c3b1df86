#pragma once
// An image file made anew and kept open for a whole run, written track by track:
// a track that follows the last one written is appended (one write), any other
// transfer is positioned. The sites are the creating tool's own.

#include <string_view>

#include "cbmdisk/access/disk.h"
#include "host/files.h"

namespace cbm {

struct NewImageSites {
  host::Site create;
  host::Site write;
  host::Site close;
};

class NewImageFile : public Disk {
 public:
  NewImageFile(const Geometry& geometry, NewImageSites sites) : Disk(geometry), sites_(sites) {}

  // Creates the file, or empties an existing one; a failure is a fatal I/O error.
  void Create(std::string_view name);
  void Close();

  void ReadSector(Block block, SectorBuffer& buffer) override;
  void WriteSector(Block block, const SectorBuffer& buffer) override;
  void WriteTrack(uint8_t track, const uint8_t* data) override;

 private:
  NewImageSites sites_;
  host::File file_;
  uint32_t position_ = 0;  // the file's own position: the end of the tracks appended
};

}  // namespace cbm
