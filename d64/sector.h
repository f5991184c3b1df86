#pragma once
// Sector transfer on the image file. Nothing of the image stays in memory and no file
// stays open between calls: each transfer opens the image by its name, positions,
// moves 256 bytes and closes it, so every operation sees what the earlier ones wrote.

#include <cstdint>

#include "d64/geometry.h"
#include "host/dir_search.h"
#include "host/files.h"

namespace d64 {

// The image that every sector operation opens: the file the image search found.
void SetImageFile(const host::FoundFile& image);

void ReadSector(uint8_t track, uint8_t sector, SectorBuffer& buffer);
void WriteSector(uint8_t track, uint8_t sector, const SectorBuffer& buffer);

// Opens the image and positions it at a sector, for operations that keep the file
// open across several steps (the BAM update, the directory search).
void OpenImageAt(uint8_t track, uint8_t sector, host::File& image, host::Site open_site,
                 host::Site seek_site);
// Positions an open image at a sector.
void SeekSector(host::File& image, uint8_t track, uint8_t sector, host::Site seek_site);

}  // namespace d64
