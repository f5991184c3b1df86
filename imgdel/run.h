#pragma once
// IMGDEL's run: scratches the files of an image whose shown names match the patterns.

#include <string_view>

#include "cbmdisk/fs/subdirectory.h"
#include "host/program.h"

namespace imgdel {

inline constexpr std::string_view kBanner = "ImgDel - Scratch files from a Retrox .D64 image";
inline constexpr std::string_view kUsage =
    "Usage: IMGDEL [-q] [-f] [-l] [--partition NAME]... <.D64 file> <pattern> ...";

// Every entry whose shown name matches one of the patterns (case ignored), in
// directory order, one line each; a locked file or a partition only with -f. A pattern
// that matches nothing gets a line on standard error. 0, or 1 when a pattern matched
// nothing or a locked file or a partition was refused.
int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"-f", "", "", "scratch locked files and partitions too"},
    {"-l", "--lower", "", "take and show names in the lower-case/upper-case character set"},
    cbm::kPartitionOption,
};
inline constexpr host::Program kProgram{"IMGDEL",
                                        kBanner,
                                        kUsage,
                                        "Scratches the files of a D64 image that match the patterns.",
                                        host::ConsoleStyle::kHost,
                                        2,
                                        host::kAnyNumberOfWords,
                                        kOptions,
                                        Run};

}  // namespace imgdel
