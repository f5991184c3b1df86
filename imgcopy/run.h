#pragma once
// IMGCOPY's run: copies into a target image the files of each source, keeping their C64
// names, types and structure: the files of an image or a T64 archive (those whose shown
// names match a -m pattern), a P00-family or CVT container, or a plain host file (a
// program under its name upper-cased).

#include <string_view>

#include "cbmdisk/fs/subdirectory.h"
#include "host/program.h"

namespace imgcopy {

inline constexpr std::string_view kBanner = "ImgCopy - Copy files into a Retrox .D64 image";
inline constexpr std::string_view kUsage =
    "Usage: IMGCOPY [-q] [-f] [-l] [-m PATTERN]... [--partition NAME]... <.D64 file> [<option>...] <source> "
    "...";

// Copies every file of every source in turn, one line each; 0, or 1 when a file was not
// copied or a source could not be read.
int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"-f", "", "", "replace a file of the same name (the old one goes once the new one is whole)"},
    {"-l", "--lower", "", "take and show names in the lower-case/upper-case character set"},
    {"-m", "", "PATTERN", "from an image or a tape archive, copy only the files whose names match"},
    {"-n", "", "NAME", "the next host file's C64 name"},
    {"-t", "", "TYPE",
     "the next host file's type (prg, seq, usr, rel, del), or the next separator's or alias's"},
    {"-r", "", "N", "the record length (1 to 254) of the next host file, a REL file"},
    {"-L", "", "", "lock the next host file, separator or alias"},
    {"--track", "", "T", "the next file starts on track T (the directory track only so)"},
    {"--interleave", "", "N", "from here on, a file's next block N sectors on from the one before"},
    {"--new-track", "", "", "from here on, each file starts on a track of its own"},
    {"--separator", "", "NAME", "add an entry of no blocks (a line of directory art), DEL unless -t"},
    {"--alias", "", "NAME=EXISTING", "add a second entry NAME for the file EXISTING on the disk"},
    cbm::kPartitionOption,
};
inline constexpr host::Program kProgram{
    "IMGCOPY",
    kBanner,
    kUsage,
    "Copies files from images, tape archives, containers and the host into a D64 image.",
    host::ConsoleStyle::kHost,
    2,
    host::kAnyNumberOfWords,
    kOptions,
    Run};

}  // namespace imgcopy
