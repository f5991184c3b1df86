#pragma once
// IMGDIR's run: the directory of an image as the disk drive's own listing shows it.

#include <string>
#include <string_view>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/text/shown_text.h"
#include "host/program.h"

namespace imgdir {

inline constexpr std::string_view kBanner = "ImgDir - List the directory of a Retrox .D64 image";
inline constexpr std::string_view kUsage = "Usage: IMGDIR [-q] [-l] [--escaped] <.D64 file> ...";

// The lower-case/upper-case set with -l (--lower), else the upper-case/graphics set.
inline cbm::CharacterSet CharacterSetOf(const host::Invocation& invocation) {
  return invocation.Has("-l") ? cbm::CharacterSet::kLowerUpper : cbm::CharacterSet::kUpperGraphics;
}

// The header line: 0 "DISK NAME       " ID 2A (3D on a D81), from the kind's header;
// escaped, 0 "DISK NAME" and the padding behind the quote.
std::string HeaderLine(const cbm::MemoryDisk& image, const cbm::TextStyle& style = {});
// One entry: its blocks, the quoted name (and what follows its first $A0) padded to
// 16 bytes, '*' for a file never closed, the type (CBM for a partition), '<' for a
// locked file.
std::string EntryLine(const cbm::MemoryDisk& image, const cbm::DirSlot& entry,
                      const cbm::TextStyle& style = {});
// The free blocks as the drive adds them: the counts of every mapped track of every
// map sector the kind has, but the directory track and a track the disk keeps (53 on
// a D71); tracks 36 to 40 of a 40- or 42-track disk where it has a map for them.
unsigned FreeBlocks(const cbm::MemoryDisk& image);

// The listing of an image that holds a directory; the exit status (1 when the
// directory chain breaks, after the entries read so far and a line naming the fault).
int ListDirectory(const cbm::MemoryDisk& image, const cbm::TextStyle& style = {});

// Lists each image in turn, after a line with its name when there are several; the
// highest status of the images.
int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"-l", "--lower", "", "show names in the lower-case/upper-case character set"},
    {"--escaped", "", "", "show every byte of a name that typing would not give back as \\xHH"},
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
