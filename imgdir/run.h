#pragma once
// IMGDIR's run: the directory of an image as the disk drive's own listing shows it
// (report/listing.h), or with --json each image's listing as one line of JSON.

#include <string_view>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/subdirectory.h"
#include "cbmdisk/text/shown_text.h"
#include "host/program.h"

namespace imgdir {

inline constexpr std::string_view kBanner = "ImgDir - List the directory of a Retrox .D64 image";
inline constexpr std::string_view kUsage =
    "Usage: IMGDIR [-q] [-l] [--escaped] [--json] [--partition NAME]... <.D64 file> ...";

// The lower-case/upper-case set with -l (--lower), else the upper-case/graphics set.
inline cbm::CharacterSet CharacterSetOf(const host::Invocation& invocation) {
  return invocation.Has("-l") ? cbm::CharacterSet::kLowerUpper : cbm::CharacterSet::kUpperGraphics;
}

// The listing of an image that holds a directory; the exit status (1 when the
// directory chain breaks, after the entries read so far and a line naming the fault).
int ListDirectory(const cbm::MemoryDisk& image, const cbm::TextStyle& style = {});

// Lists each image in turn, after a line with its name when there are several (with
// --json one object per image, on a line of its own); the highest status of the images.
int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"-l", "--lower", "", "show names in the lower-case/upper-case character set"},
    {"--escaped", "", "", "show every byte of a name that typing would not give back as \\xHH"},
    {"--json", "", "", "write each image's listing as one line of JSON, and nothing else", true},
    cbm::kPartitionOption,
};
inline constexpr host::Program kProgram{
    "IMGDIR",
    kBanner,
    kUsage,
    "Lists the directory of each D64 image as the disk drive's own listing shows it.",
    host::ConsoleStyle::kHost,
    1,
    host::kAnyNumberOfWords,
    kOptions,
    Run};

}  // namespace imgdir
