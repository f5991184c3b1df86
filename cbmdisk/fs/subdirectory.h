#pragma once
// Which partitions of a 3.5" disk are sub-directories, and the way into one. A
// partition (an entry of type 5, a run of blocks) is laid out as a sub-directory when
// it is at least 120 blocks of whole tracks from a track's sector 0, off the disk's
// directory track and within the disk's own tracks (a sub-directory's, for one inside
// another); it holds one when its first sector is a header ("3D" at $19). Any other
// partition is an area of the disk and nothing more.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cbmdisk/access/subdirectory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/text/shown_text.h"
#include "host/program.h"

namespace cbm {

inline constexpr unsigned kLeastSubdirectoryBlocks = 120;

struct TrackRun {
  uint8_t first;
  uint8_t last;
};

// The tracks of a partition laid out as a sub-directory, or none.
std::optional<TrackRun> SubdirectoryTracks(const Kind& kind, const DirSlot& entry);
// True when a partition's first sector holds a header: "3D" at $19.
bool HoldsHeader(const MemoryDisk& image, const DirSlot& entry);
// True for a partition laid out as a sub-directory that holds one.
bool IsSubdirectory(const MemoryDisk& image, const DirSlot& entry);

// The sub-directories a list of partition names leads into, one inside the other, or
// the line that refuses the first name that leads nowhere. Each name is matched as
// every tool matches a typed name, against the partitions of the disk before it.
struct PartitionPath {
  std::vector<std::unique_ptr<SubdirectoryDisk>> views;
  std::string refusal;
  // The innermost disk: the last sub-directory, or the disk itself for no names.
  MemoryDisk& Inside(MemoryDisk& disk) const {
    if (views.empty()) return disk;
    return *views.back();
  }
};
[[nodiscard]] PartitionPath OpenPartitions(MemoryDisk& disk, const std::vector<std::string>& names,
                                           const TextStyle& style);

// The line that refuses a name no partition has.
std::string NoPartitionLine(std::string_view name);

// The option of every tool that works inside a sub-directory, given once for each
// sub-directory on the way in.
inline constexpr host::Option kPartitionOption{
    "--partition", "", "NAME", "work inside the D81 sub-directory NAME (again: one inside it)"};

}  // namespace cbm
