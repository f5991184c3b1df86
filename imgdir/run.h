#pragma once
// IMGDIR's run: the directory of an image as the disk drive's own listing shows it.

#include <string>
#include <string_view>

#include "d64/image_view.h"
#include "host/command_line.h"

namespace imgdir {

inline constexpr std::string_view kBanner = "ImgDir - List the directory of a Retrox .D64 image";
inline constexpr std::string_view kUsage = "Usage: IMGDIR <.D64 file>";
inline constexpr int kFailureStatus = 2;

// The header line: 0 "DISK NAME       " ID 2A
std::string HeaderLine(const d64::ImageView& image);
// One entry: its blocks, the quoted name padded to 16, '*' for a file never closed,
// the type, '<' for a locked file.
std::string EntryLine(const d64::DirSlot& entry);

// The listing of an image that holds a directory; the exit status (2 when the
// directory chain breaks, after the entries read so far and a line naming the fault).
int ListDirectory(const d64::ImageView& image);

int Run(const host::CommandLine& command_line);

}  // namespace imgdir
