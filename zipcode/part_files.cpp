/*
 * Opens and closes part files, with state.Part holding the current one. HostPartFiles moves the
 * host file into the PartInput on opening and takes it back out to close it. OpenPartFile expects
 * the parts in ascending order, as it closes the previous one itself.
 */
#include "zipcode/part_files.h"

#include "host/console.h"
#include "host/files.h"
#include "zipcode/format.h"

namespace zipcode {
namespace {

constexpr host::Site kSiteSeekPart{0x0030, 0x0021};
constexpr host::Site kSiteClosePart{0x0030, 0x0022};

}  // namespace

bool HostPartFiles::OpenPart(std::string_view name, uint32_t header_length, PartInput& part) {
  host::File file;
  if (host::TryOpenExisting(name, file) != 0) return false;
  // Attached before the seek, which acts on the file that the PartInput holds.
  part.AttachFile(std::move(file));
  // The header is skipped by position alone: it is never read.
  part.SeekTo(header_length, kSiteSeekPart);
  return true;
}

void HostPartFiles::ClosePart(PartInput& part) {
  host::File file = part.DetachFile();
  host::Close(file, kSiteClosePart);
}

bool HostPartFiles::CanOpen(std::string_view name) {
  host::File file;
  return host::TryOpenExisting(name, file) == 0;  // closed again as it goes
}

bool AllPartsCanBeOpened(PartSource& parts, std::string_view disk_name) {
  for (const std::string& name : PartFileNames(disk_name)) {
    if (!parts.CanOpen(name)) {
      host::WriteLine(kErrorOpeningFile);
      return false;
    }
  }
  return true;
}

int16_t OpenPartFile(RunState& state, PartSource& parts, uint8_t part) {
  // The old part is closed before the new one is tried, so it is gone even when 1 is returned.
  // Closing part 4 is left to the caller.
  if (part > 1) parts.ClosePart(state.Part);
  if (!parts.OpenPart(PartFileName(part, state.DiskName), kPartTable[part].header_length, state.Part)) {
    host::WriteLine(kErrorOpeningFile);
    return 1;
  }
  return 0;
}

}  // namespace zipcode
