#pragma once
// The four part files of a Zipcode disk: "1!NAME" to "4!NAME", each holding the sector
// records of a fixed range of tracks behind a header that is skipped.

#include <cstdint>
#include <string>
#include <string_view>

#include "diskmend/disk_io.h"
#include "diskmend/run_state.h"
#include "zipcode/format.h"

namespace diskmend {

inline constexpr std::string_view kErrorOpeningFile = "Error opening file";

// True when the image name names an existing file that is one of the four part files
// (the same file, also through a link): creating the image would destroy the input.
bool ImageIsAPartFile(std::string_view image_name, std::string_view disk_name, DiskIo& io);

// Closes the previous part file (for part 2 on) and opens part n at its first record:
// 0. When it cannot be opened: "Error opening file" and 1.
int16_t OpenPartFile(RunState& state, DiskIo& io, uint8_t part);

}  // namespace diskmend
