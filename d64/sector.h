#pragma once
// Sector transfer on the image file. Nothing of the image stays in memory and no file
// stays open between calls: each transfer opens the image by its name, moves 256
// bytes at the sector's offset and closes it, so every operation sees what the
// earlier ones wrote.

#include <cstdint>
#include <string_view>

#include "d64/geometry.h"
#include "host/files.h"

namespace d64 {

// The image that every sector operation opens: the path of the file the image
// search found.
void SetImageFile(std::string_view path);

void ReadSector(uint8_t track, uint8_t sector, SectorBuffer& buffer);
void WriteSector(uint8_t track, uint8_t sector, const SectorBuffer& buffer);

// For operations that keep the image open across several steps (the BAM update, the
// directory search): open it, then read sectors of the open file.
void OpenImage(host::File& image, host::Site open_site);
void ReadSectorOf(host::File& image, uint8_t track, uint8_t sector, SectorBuffer& buffer, host::Site site);

}  // namespace d64
