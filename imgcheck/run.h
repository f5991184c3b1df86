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
inline constexpr std::string_view kUsage = "Usage: IMGCHECK [-q] <.D64 file> ...";

// A number with a comma between each group of three digits: 174,848.
std::string WithThousands(size_t n);

// The problems of an image that holds a directory, one line each.
std::vector<std::string> CheckImage(const d64::MemoryDisk& image);

// Checks one image: its problems and the count line; 0 for none, else 1 (or the
// status of an image that could not be read).
int CheckOne(const std::string& name);

// Checks each image in turn, after a line with its name when there are several; the
// highest status of the images.
int Run(const host::Invocation& invocation);


inline constexpr host::Option kOptions[] = {host::kQuietOption};
inline constexpr host::Program kProgram{
    "IMGCHECK", kBanner, kUsage, "Checks the directory and the chains of each D64 image against its BAM.", host::ConsoleStyle::kHost, 1, host::kAnyNumberOfWords, kOptions, Run};

}  // namespace imgcheck
