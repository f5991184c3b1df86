/*
 * Serves the four part files from memory, and turns one fuzz input into them and back. SplitInput
 * fills the optional slots, which CanOpen then tests and OpenPart attaches to a reader; JoinParts
 * writes the layout that SplitInput reads.
 */
#include "fuzz/memory_disk_io.h"

#include <algorithm>

namespace fuzzing {

bool MemoryDiskIo::OpenPart(std::string_view name, uint32_t header_length, zipcode::PartInput& part) {
  // A first character below '1' wraps to a huge index, so the one test against 3 rejects both
  // ends.
  size_t index = static_cast<size_t>(name.at(0) - '1');
  if (index > 3 || !parts[index]) return false;
  part.AttachMemory(*parts[index]);
  part.SeekTo(header_length, host::Site{0, 0});
  return true;
}

bool MemoryDiskIo::CanOpen(std::string_view name) {
  size_t index = static_cast<size_t>(name.at(0) - '1');
  return index <= 3 && parts[index].has_value();
}

void SplitInput(std::span<const uint8_t> input, MemoryDiskIo& io) {
  uint8_t missing = input.empty() ? 0 : input[0];
  size_t at = std::min<size_t>(input.size(), 7);
  for (size_t part = 0; part < 4; ++part) {
    size_t length = input.size() - at;
    if (part < 3 && 2 + 2 * part < input.size()) {
      // A stated length is cut to what is left: with 10 input bytes and a stated 5, part 1 gets 3.
      length = std::min<size_t>(length, input[1 + 2 * part] | (input[2 + 2 * part] << 8));
    }
    std::vector<uint8_t> bytes(input.begin() + static_cast<std::ptrdiff_t>(at),
                               input.begin() + static_cast<std::ptrdiff_t>(at + length));
    // The bytes of a missing part are skipped all the same, so the missing bits do not shift later
    // parts.
    at += length;
    if ((missing & (1u << part)) == 0) io.parts[part] = std::move(bytes);
  }
}

std::vector<uint8_t> JoinParts(const std::array<std::vector<uint8_t>, 4>& parts) {
  std::vector<uint8_t> out = {0};
  for (size_t part = 0; part < 3; ++part) {
    out.push_back(static_cast<uint8_t>(parts[part].size() & 0xFF));
    out.push_back(static_cast<uint8_t>(parts[part].size() >> 8));
  }
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace fuzzing
