#pragma once
// IMGGET's run: copies files out of an image into new host files in the current folder.

#include <string>
#include <string_view>

#include "d64/directory.h"
#include "host/program.h"

namespace imgget {

inline constexpr std::string_view kBanner = "ImgGet - Copy files from a Retrox .D64 image";
inline constexpr std::string_view kUsage = "Usage: IMGGET [-q] <.D64 file> [<pattern> ...]";

// The host file name of an entry: its shown name with every byte a host name cannot
// hold made '_' (an empty name, "." or ".." becomes "_"), then "." and the type in
// lower case when the name holds no '.'. It never names anything outside the current
// folder, nor a device.
std::string HostName(const d64::DirSlot& entry);

int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {host::kQuietOption};
inline constexpr host::Program kProgram{
    "IMGGET",
    kBanner,
    kUsage,
    "Copies the files of a D64 image that match the patterns into new host files.",
    host::ConsoleStyle::kHost,
    1,
    host::kAnyNumberOfWords,
    kOptions,
    Run};

}  // namespace imgget
