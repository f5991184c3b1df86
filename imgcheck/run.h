#pragma once
// IMGCHECK's run: walks the directory and every chain of an image and compares what
// it finds with the BAM, one line per problem.

#include <string>
#include <string_view>
#include <vector>

#include "d64/image_view.h"
#include "host/command_line.h"

namespace imgcheck {

inline constexpr std::string_view kBanner = "ImgCheck - Check a Retrox .D64 image";
inline constexpr std::string_view kUsage = "Usage: IMGCHECK <.D64 file>";
inline constexpr int kFailureStatus = 2;

// The problems of an image that holds a directory, one line each.
std::vector<std::string> CheckImage(const d64::ImageView& image);

int Run(const host::CommandLine& command_line);

}  // namespace imgcheck
