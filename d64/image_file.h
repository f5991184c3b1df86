#pragma once
// Loading an image for the tools that only read it: opened for reading only (a
// read-only image or medium is fine), locked for reading so that no run that changes
// it is halfway, and read in one read, its first 174,848 bytes at most. A failure to
// open or read is a fatal I/O error.

#include <string_view>

#include "d64/memory_disk.h"

namespace d64 {

enum class ImageLock {
  kTakeShared,   // a reading tool
  kHeldAlready,  // the run holds the image's lock itself
};
MemoryDisk LoadImage(std::string_view name, ImageLock lock = ImageLock::kTakeShared);

// The line that refuses an image too short to hold track 18 sectors 0 and 1.
inline constexpr std::string_view kImageTooShort = "ERROR: The image is too short to hold a directory";

// An image loaded for a tool that reads its directory, or why not: the runtime error
// number of a failed open (its line written, the run goes on), or the refusal of an
// image too short to hold a directory (its line written).
struct LoadedImage {
  std::optional<MemoryDisk> image;
  int status = 0;  // when there is no image
};
[[nodiscard]] LoadedImage LoadImageWithDirectory(std::string_view name, int refusal_status);

}  // namespace d64
