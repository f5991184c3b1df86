/*
 * Names a disk's four part files and keeps one of them open at a time in the run's state.
 */
#include "diskmend/part_files.h"

#include "host/console.h"

namespace diskmend {

bool ImageIsAPartFile(std::string_view image_name, std::string_view disk_name, DiskIo& io) {
  std::string parts[4];
  for (uint8_t part = 1; part <= 4; ++part) parts[part - 1] = zipcode::PartFileName(part, disk_name);
  return io.IsOneOf(image_name, parts);
}

int16_t OpenPartFile(RunState& state, DiskIo& io, uint8_t part) {
  // Part 1 has no predecessor to close; later parts reuse the same state.part, so closing comes
  // first.
  if (part > 1) io.ClosePart(state.part);
  if (!io.OpenPart(zipcode::PartFileName(part, state.disk_name), zipcode::kPartTable[part].header_length,
                   state.part)) {
    host::WriteLine(kErrorOpeningFile);
    return 1;
  }
  return 0;
}

}  // namespace diskmend
