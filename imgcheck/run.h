#pragma once
// IMGCHECK's run: walks the directory and every chain of an image and compares what
// it finds with the BAM, one line per problem.

#include <string>
#include <string_view>
#include <vector>

#include "d64/memory_disk.h"
#include "host/program.h"

namespace imgcheck {

inline constexpr std::string_view kBanner = "ImgCheck - Check a Retrox .D64 image";
inline constexpr std::string_view kUsage = "Usage: IMGCHECK <.D64 file>";

// A number with a comma between each group of three digits: 174,848.
std::string WithThousands(size_t n);

// The problems of an image that holds a directory, one line each.
std::vector<std::string> CheckImage(const d64::MemoryDisk& image);

int Run(const host::CommandLine& command_line);

inline constexpr host::Program kProgram{kBanner, kUsage, 1, 1, Run};

}  // namespace imgcheck
