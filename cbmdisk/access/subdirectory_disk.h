#pragma once
// A sub-directory of a 3.5" disk as a disk of its own: a run of whole tracks of the
// parent that holds its own header, maps and directory in its first four sectors (see
// SubdirectoryKind). It is a view: its sectors are the parent's, read and written
// through the parent, so every tool's work on a disk works inside it unchanged. Which
// partitions are sub-directories is fs/subdirectory.h's to tell.

#include <cstdint>
#include <memory>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/layout/kind.h"

namespace cbm {

namespace detail {
// The view's kind, built before the view's disk is, which points at it.
struct OwnKind {
  explicit OwnKind(const Kind& kind) : own_kind(kind) {}
  Kind own_kind;
};
}  // namespace detail

class SubdirectoryDisk : private detail::OwnKind, public MemoryDisk {
 public:
  // Tracks first to last of the parent; the parent outlives the view.
  SubdirectoryDisk(MemoryDisk& parent, uint8_t first_track, uint8_t last_track)
      : detail::OwnKind(SubdirectoryKind(parent.kind(), first_track, last_track)),
        MemoryDisk(parent, own_kind) {}
  SubdirectoryDisk(const SubdirectoryDisk&) = delete;
  SubdirectoryDisk& operator=(const SubdirectoryDisk&) = delete;
  SubdirectoryDisk(SubdirectoryDisk&&) = delete;
  SubdirectoryDisk& operator=(SubdirectoryDisk&&) = delete;
  ~SubdirectoryDisk() override = default;

  // A view for reading only, of a parent held for reading only.
  static std::unique_ptr<const SubdirectoryDisk> Reading(const MemoryDisk& parent, uint8_t first_track,
                                                         uint8_t last_track) {
    // Nothing writes through a view that is const itself.
    return std::make_unique<const SubdirectoryDisk>(const_cast<MemoryDisk&>(parent), first_track, last_track);
  }
};

}  // namespace cbm
