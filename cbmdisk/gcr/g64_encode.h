#pragma once
// Writing a D64 image as a G64 image (g64_layout.h) in the layout the drive formats:
// per track its zone's speed and length, its sectors in ascending order, each a sync,
// the header block (the id the BAM's), a gap, a sync and the data block, and the rest
// of the track shared out as gap bytes after the sectors. Half tracks and the tracks
// the kind lacks have no entry.
//
// A sector's error byte is written as the fault the drive would read back where one
// has a form on the disk: 20 a sync and neither block, 22 no data block, 23 a wrong data
// checksum, 27 a wrong header checksum, 29 another id. Any other error, and 20 or 29
// on track 18 sector 0 (whose header gives the disk's id), is written as a sector
// that reads fine.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cbmdisk/layout/geometry.h"

namespace cbm {

struct EncodedG64 {
  std::vector<uint8_t> bytes;
  std::vector<Block> written_fine;  // sectors with an error that has no form here
  std::string refusal;              // why nothing was written: the geometry or the sizes given
};

// A G64 holds a 1541's disk: the geometry of a D64 (35, 40 or 42 tracks); image holds
// geometry.ImageSize() bytes, errors one byte per block or none. Anything else is
// refused (refusal says why, bytes stay empty).
EncodedG64 EncodeG64(const Geometry& geometry, std::span<const uint8_t> image,
                     std::span<const uint8_t> errors);

}  // namespace cbm
