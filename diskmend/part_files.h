#pragma once
// The four part files of a Zipcode disk: "1!NAME" to "4!NAME", each holding the sector
// records of a fixed range of tracks behind a header that is skipped.

#include <cstdint>
#include <string>
#include <string_view>

#include "diskmend/disk_io.h"
#include "diskmend/run_state.h"

namespace diskmend {

struct PartTableEntry {
  uint8_t first_track;
  uint8_t last_track;
  uint8_t header_length;
};

// Indexed by part number 1 to 4 (entry 0 is unused).
inline constexpr PartTableEntry kPartTable[5] = {{0, 0, 0}, {1, 8, 4}, {9, 16, 2}, {17, 25, 2}, {26, 35, 2}};

inline constexpr std::string_view kErrorOpeningFile = "Error opening file";

// The part that begins at a track, or 0 when none does.
uint8_t PartStartingAt(uint8_t track);

// "n!" in front of the disk name's name part, in the disk name's folder.
std::string PartFileName(uint8_t part, std::string_view disk_name);

// True when the image name names an existing file that is one of the four part files
// (the same file, also through a link): creating the image would destroy the input.
bool ImageIsAPartFile(std::string_view image_name, std::string_view disk_name, DiskIo& io);

// Closes the previous part file (for part 2 on) and opens part n at its first record:
// 0. When it cannot be opened: "Error opening file" and 1.
int16_t OpenPartFile(RunState& state, DiskIo& io, uint8_t part);

}  // namespace diskmend
