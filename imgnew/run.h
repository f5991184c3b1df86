#pragma once
// IMGNEW's run: makes a new blank image in one write and reports it.

#include <string>
#include <string_view>

#include "host/program.h"

namespace imgnew {

inline constexpr std::string_view kBanner = "ImgNew - Make a blank Retrox .D64 image";
inline constexpr std::string_view kUsage = "Usage: IMGNEW [-q] <.D64 file> [<disk name>[,<id>]]";

struct DiskLabel {
  std::string name;
  std::string id;
};

// The disk name and id from the words after the image's: joined with one blank, the
// name up to the first ',' and the id behind it ("00" without one). With no such
// words the name is the image file's name part up to its last '.'.
DiskLabel LabelFromCommandLine(const host::CommandLine& command_line);

int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {host::kQuietOption};
inline constexpr host::Program kProgram{"IMGNEW",
                                        kBanner,
                                        kUsage,
                                        "Makes a blank formatted D64 image.",
                                        host::ConsoleStyle::kHost,
                                        1,
                                        host::kAnyNumberOfWords,
                                        kOptions,
                                        Run};

}  // namespace imgnew
