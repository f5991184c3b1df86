#pragma once
// Loading an image for the tools that only read it: opened for reading only (a
// read-only image or medium is fine), locked for reading so that no run that changes
// it is halfway, and read in one read, its first 174,848 bytes at most. A failure to
// open or read is a fatal I/O error.

#include <string_view>

#include "d64/memory_disk.h"

namespace d64 {

enum class ImageLock {
  kTakeShared,  // a reading tool
  kHeldAlready,  // the run holds the image's lock itself
};
MemoryDisk LoadImage(std::string_view name, ImageLock lock = ImageLock::kTakeShared);

// The line that refuses an image too short to hold track 18 sectors 0 and 1.
inline constexpr std::string_view kImageTooShort = "ERROR: The image is too short to hold a directory";

// Loads an image for a tool that reads its directory. None for one too short to hold
// it, once that line is written.
[[nodiscard]] std::optional<MemoryDisk> LoadImageWithDirectory(std::string_view name);

}  // namespace d64
