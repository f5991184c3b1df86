#include "host/files.h"

#include <algorithm>

namespace host {

// What both platforms build on their own opens, reads and writes.

void OpenExisting(std::string_view name, File& file, Site site) {
  if (int error = TryOpenExisting(name, file); error != 0) FatalIoError(error, site);
}

void ReadExact(File& file, void* buffer, size_t size, Site site) {
  if (ReadUpTo(file, buffer, size, site) != size) FatalIoError(kReadPastEnd, site);
}

std::vector<uint8_t> ReadFromStart(File& file, size_t limit, Site site) {
  if (!file.IsOpen()) FatalIoError(kFileNotOpen, site);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(file.size_, limit)));
  if (bytes.empty()) return bytes;
  bytes.resize(ReadUpTo(file, bytes.data(), bytes.size(), site));
  return bytes;
}

}  // namespace host
