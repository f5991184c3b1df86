#pragma once
// The loading of an image for the tools that read tapes too: a TAP file by its
// signature at any length (up to 32 MiB), a T64 archive as t64.h tells one. The file
// comes back whole in LoadedImage::other; IsTap tells which of the two it is.

#include <cstdint>
#include <span>

#include "cbmdisk/access/image_file.h"

namespace containers {

extern const cbm::OtherInput kTapeInput;

// Bytes of a TAP file rather than a T64 archive.
bool IsTap(std::span<const uint8_t> bytes);

}  // namespace containers
