/*
 * Tells whether a partition entry is a sub-directory and follows a list of names into nested ones.
 * SubdirectoryTracks judges the layout from the entry and the disk's kind alone, while HoldsHeader
 * looks into the first sector; OpenPartitions wants both before it builds a view on the disk it
 * has reached.
 */
#include "cbmdisk/fs/subdirectory.h"

#include "cbmdisk/fs/entry_name.h"
#include "cbmdisk/fs/holdings.h"

namespace cbm {
namespace {

constexpr unsigned kHeaderDosTypeAt = 0x19;

}  // namespace

std::optional<TrackRun> SubdirectoryTracks(const Kind& kind, const DirSlot& entry) {
  const Geometry& geometry = *kind.geometry;
  const Block first = entry.First();
  if (!IsPartition(kind, entry) || entry.Blocks() < kLeastSubdirectoryBlocks || first.sector != 0 ||
      !geometry.Exists(first)) {
    return std::nullopt;
  }
  unsigned covered = 0;
  uint8_t track = first.track;
  for (;; ++track) {
    // Tested before the track's sectors are counted; it also ends the loop when the entry claims
    // more blocks than the area has.
    if (track > geometry.Tracks() || !kind.InArea(track) || track == kind.directory_track)
      return std::nullopt;
    covered += geometry.MaxSector(track) + 1u;
    if (covered >= entry.Blocks()) break;
  }
  // The blocks must end exactly with a track: at 40 sectors a track, 120 blocks fill three tracks,
  // but 130 would reach 160 and are refused.
  if (covered != entry.Blocks()) return std::nullopt;
  return TrackRun{first.track, track};
}

bool HoldsHeader(const MemoryDisk& image, const DirSlot& entry) {
  const uint8_t* header = image.Sector({entry.First().track, 0});
  return IsPartition(image.kind(), entry) && header != nullptr && entry.First().sector == 0 &&
         header[kHeaderDosTypeAt] == '3' && header[kHeaderDosTypeAt + 1] == 'D';
}

bool IsSubdirectory(const MemoryDisk& image, const DirSlot& entry) {
  return SubdirectoryTracks(image.kind(), entry).has_value() && HoldsHeader(image, entry);
}

std::string NoPartitionLine(std::string_view name) {
  return "ERROR: No partition matches " + std::string(name);
}

PartitionPath OpenPartitions(MemoryDisk& disk, const std::vector<std::string>& names,
                             const TextStyle& style) {
  PartitionPath path;
  for (const std::string& name : names) {
    // Taken anew for each name, so a name is looked up in the view the round before pushed.
    MemoryDisk& outer = path.Inside(disk);
    std::optional<DirSlot> found;
    for (const DirSlot& entry : ReadDirectory(outer).entries) {
      if (IsPartition(outer.kind(), entry) && NameMatches(name, entry, style)) {
        found = entry;
        break;
      }
    }
    if (!found) {
      // Views opened so far stay in path, and Inside would return the last of them, so a caller
      // has to look at refusal first.
      path.refusal = NoPartitionLine(name);
      return path;
    }
    std::optional<TrackRun> tracks = SubdirectoryTracks(outer.kind(), *found);
    if (!tracks || !HoldsHeader(outer, *found)) {
      path.refusal = "ERROR: " + name + " is a partition that holds no sub-directory";
      return path;
    }
    path.views.push_back(std::make_unique<SubdirectoryDisk>(outer, tracks->first, tracks->last));
  }
  return path;
}

}  // namespace cbm
