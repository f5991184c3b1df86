#include "diskmend/part_files.h"

#include "host/console.h"

namespace diskmend {

uint8_t PartStartingAt(uint8_t track) {
  for (uint8_t part = 1; part <= 4; ++part) {
    if (kPartTable[part].first_track == track) return part;
  }
  return 0;
}

std::string PartFileName(uint8_t part, std::string_view disk_name) {
  std::string name(1, static_cast<char>('0' + part));
  name += '!';
  name += disk_name;
  return name;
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
