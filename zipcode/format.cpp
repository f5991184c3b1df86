/*
 * Looks up which part starts at a track, and builds part file names by putting the digit and "!"
 * between folder and name.
 */
#include "zipcode/format.h"

#include "host/dir_search.h"

namespace zipcode {

uint8_t PartStartingAt(uint8_t track) {
  // Starts at 1 to pass over the unused entry: track 9 gives 2, track 10 gives 0.
  for (uint8_t part = 1; part <= kParts; ++part) {
    if (kPartTable[part].first_track == track) return part;
  }
  return 0;
}

std::string PartFileName(uint8_t part, std::string_view disk_name) {
  std::string name(host::DirectoryPart(disk_name));
  name += static_cast<char>('0' + part);
  name += '!';
  name += host::NamePart(disk_name);
  return name;
}

std::array<std::string, kParts> PartFileNames(std::string_view disk_name) {
  std::array<std::string, kParts> names;
  for (uint8_t part = 1; part <= kParts; ++part) names[part - 1] = PartFileName(part, disk_name);
  return names;
}

}  // namespace zipcode
