#pragma once
// IMGGET's run: copies files out of an image or a tape archive into new host files, in
// the current folder or the one -d names. GEOS files go out as CVT containers, and with
// -p every other file in its P00-family container.

#include <string>
#include <string_view>

#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/subdirectory.h"
#include "cbmdisk/text/shown_text.h"
#include "host/program.h"

namespace imgget {

inline constexpr std::string_view kBanner = "ImgGet - Copy files from a Retrox .D64 image";
inline constexpr std::string_view kUsage =
    "Usage: IMGGET [-q] [-l] [-p] [-d FOLDER] [--partition NAME]... <.D64 file> [<pattern> ...]";

int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"-l", "--lower", "", "show names in the lower-case/upper-case character set"},
    {"-p", "--p00", "",
     "write every file in its container (NAME.P00, .S00, ...), keeping its C64 name and type"},
    {"-d", "", "FOLDER", "write the files into FOLDER (it must exist), not the current folder"},
    cbm::kPartitionOption,
};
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
