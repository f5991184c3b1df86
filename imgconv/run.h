#pragma once
// IMGCONV's run: a whole disk or tape to another kind, the target's kind from its
// extension: a G64 image to a D64 image and back block for block, any other pair file
// by file (media.h); the target written whole under a temporary name and then given
// its own.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/layout/geometry.h"
#include "host/program.h"

namespace imgconv {

inline constexpr std::string_view kBanner = "ImgConv - Convert a Retrox .G64 image to .D64 and back";
inline constexpr std::string_view kUsage =
    "Usage: IMGCONV [-q] [-f] <source image or tape> <target .D64, .D71, .D81, .D80, .D82, .G64, .T64 or "
    ".TAP file>";

// The character of a sector's error byte in a track line: '1' for one that read
// fine, else the byte as a hexadecimal digit (2 for error 20 ... B for error 29).
char ErrorDigit(uint8_t error_byte);

// The line of a decoded track: "Track 1 " and one character per sector, from the
// error bytes of the image (none when every sector read fine).
std::string TrackLine(const cbm::Geometry& geometry, std::span<const uint8_t> errors, uint8_t track);

int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"-f", "--force", "", "replace a target that exists"},
};
inline constexpr host::Program kProgram{
    "IMGCONV",
    kBanner,
    kUsage,
    "Converts a whole disk or tape to the kind the target's extension names: a G64 image to a D64 image "
    "and back block for block, any other pair file by file.",
    host::ConsoleStyle::kHost,
    2,
    2,
    kOptions,
    Run};

}  // namespace imgconv
