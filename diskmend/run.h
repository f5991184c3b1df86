#pragma once
// diskmend's run: command line, image creation and the loop over the 35 tracks.

#include <string>
#include <string_view>

#include "diskmend/disk_io.h"
#include "host/program.h"

namespace diskmend {

inline constexpr std::string_view kBanner = "DiskMend - Extract Zipcode disks to Retrox .D64 images";
inline constexpr std::string_view kUsage = "Usage: diskmend <zipcode file> <d64 image>";

// The image's file name: the argument itself when it holds ".d64" (lower case)
// anywhere, else the argument followed by ".D64".
std::string ImageFileName(std::string_view argument);

// The whole run; returns the exit status of every end that is not a fatal I/O error.
int Run(const host::CommandLine& command_line, DiskIo& io);

// The run over the host's files.
int RunOnHostFiles(const host::Invocation& invocation);

inline constexpr host::Program kProgram{"diskmend",
                                        kBanner,
                                        kUsage,
                                        "Rebuilds a D64 image from the four part files of a Zipcode disk.",
                                        host::ConsoleStyle::kDos,
                                        2,
                                        2,
                                        {},
                                        RunOnHostFiles};

}  // namespace diskmend
