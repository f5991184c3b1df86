/*
 * Passes the work to host files; CreateImage returns a reference to a member, valid only while
 * this object lives.
 */
#include "diskmend/disk_io.h"

#include "host/files.h"

namespace diskmend {

cbm::Disk& HostDiskIo::CreateImage(std::string_view name) {
  image_.Create(name);
  return image_;
}

bool HostDiskIo::IsOneOf(std::string_view name, std::span<const std::string> others) {
  return host::SameFileAsAny(name, others);
}

}  // namespace diskmend
