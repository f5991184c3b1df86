#include "diskmend/part_files.h"

#include "host/console.h"
#include "host/dir_search.h"

namespace diskmend {

uint8_t PartStartingAt(uint8_t track) {
  for (uint8_t part = 1; part <= 4; ++part) {
    if (kPartTable[part].first_track == track) return part;
  }
  return 0;
}

std::string PartFileName(uint8_t part, std::string_view disk_name) {
  // The prefix goes before the name part, so the part files lie in the disk name's
  // folder: "../zips/GAME" gives "../zips/1!GAME".
  std::string name(host::DirectoryPart(disk_name));
  name += static_cast<char>('0' + part);
  name += '!';
  name += host::NamePart(disk_name);
  return name;
}

bool ImageIsAPartFile(std::string_view image_name, std::string_view disk_name, DiskIo& io) {
  std::string parts[4];
  for (uint8_t part = 1; part <= 4; ++part) parts[part - 1] = PartFileName(part, disk_name);
  return io.IsOneOf(image_name, parts);
}

int16_t OpenPartFile(RunState& state, DiskIo& io, uint8_t part) {
  if (part > 1) io.ClosePart(state.part);
  if (!io.OpenPart(PartFileName(part, state.disk_name), kPartTable[part].header_length, state.part)) {
    host::WriteLine(kErrorOpeningFile);
    return 1;
  }
  return 0;
}

}  // namespace diskmend
