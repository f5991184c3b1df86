#pragma once
// diskzip's run: writes the four part files of a Zipcode disk from a D64 image.

#include <cstdint>
#include <string_view>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "host/program.h"

namespace diskzip {

inline constexpr std::string_view kBanner = "DiskZip - Make Zipcode disks from Retrox .D64 images";
inline constexpr std::string_view kUsage = "Usage: diskzip [-q] <d64 image> <zipcode file>";

// The whole part file of a part, header and records, for an image of 174,848 bytes;
// with show_progress, each track's progress line (its method digits) goes to the
// console as the track is coded.
std::vector<uint8_t> EncodePart(const cbm::MemoryDisk& image, uint8_t part, bool show_progress);

int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {host::kQuietOption};
inline constexpr host::Program kProgram{"diskzip",
                                        kBanner,
                                        kUsage,
                                        "Writes the four part files of a Zipcode disk from a D64 image.",
                                        host::ConsoleStyle::kHost,
                                        2,
                                        2,
                                        kOptions,
                                        Run};

}  // namespace diskzip
