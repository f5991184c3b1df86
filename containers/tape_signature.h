#pragma once
// How a T64 tape archive is told from every other file: by the words its first bytes
// hold. The archives in collections begin "C64S tape" or "C64 tape" and go on in
// several wordings ("C64S tape image file", "C64S tape file", "C64 tape image file"),
// in either letter case; a P00-family container ("C64File") and a raw tape recording
// ("C64-TAPE-RAW") begin with "C64" too and are neither. Pure: it needs nothing of the
// disk library, which asks it before it reads a file as an image.

#include <cstddef>
#include <cstdint>
#include <span>

namespace containers {

// The bytes of a file's start that tell it: the longest known start.
inline constexpr size_t kTapeSignatureBytes = 12;  // "C64-TAPE-RAW"

// True when the bytes begin with a T64 archive's signature.
bool HasT64Signature(std::span<const uint8_t> start);
// True when the bytes begin with a TAP file's: "C64-TAPE-RAW".
bool HasTapSignature(std::span<const uint8_t> start);

}  // namespace containers
