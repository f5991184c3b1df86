#pragma once
// An image file reached by its name: nothing of it stays in memory and no handle stays
// open between operations. Each sector transfer opens the file, moves 256 bytes at the
// sector's offset and closes it again, so every step sees what the earlier ones wrote.
// Only a Hold keeps one open, for the reads up to its Release.

#include <string>
#include <string_view>

#include "cbmdisk/access/disk.h"
#include "host/files.h"

namespace cbm {

class FileDisk : public Disk {
 public:
  FileDisk(const Kind& kind, std::string_view path) : Disk(kind), path_(path) {}

  void ReadSector(Block block, SectorBuffer& buffer) override;
  void WriteSector(Block block, const SectorBuffer& buffer) override;
  void WriteTrack(uint8_t track, const uint8_t* data) override;
  void Hold(host::Site open_site) override;
  void ReadHeld(Block block, SectorBuffer& buffer, host::Site site) override;
  void Release(host::Site close_site) override;

 private:
  std::string path_;
  host::File held_;
};

}  // namespace cbm
