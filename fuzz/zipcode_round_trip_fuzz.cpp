// Fuzz target: any bytes as an image, coded into the four part files as diskzip codes
// them and decoded by diskmend's whole track loop, in memory: the image must come back
// exactly, and every progress digit be one diskmend accepts.
//
// Input byte 0, bit 0 set: the rest is repeated to fill the image; otherwise it is the
// image's start and the rest stays 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cbmdisk/layout/geometry.h"
#include "diskmend/run.h"
#include "diskzip/run.h"
#include "fuzz/memory_disk_io.h"
#include "host/command_line.h"
#include "host/console.h"
#include "host/io_error.h"

namespace {

void Trap(int) {
  __builtin_trap();  // a coded disk never ends a run with a fatal error
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialized = [] {
    host::DiscardConsoleOutput(true);
    host::SetFatalHandler(Trap);
    return true;
  }();
  (void)initialized;
  std::vector<uint8_t> image(cbm::kD64.ImageSize(), 0);
  if (size > 1) {
    const uint8_t* bytes = data + 1;
    size_t count = size - 1;
    if ((data[0] & 1) != 0) {
      for (size_t i = 0; i < image.size(); ++i) image[i] = bytes[i % count];
    } else {
      std::copy_n(bytes, std::min(count, image.size()), image.begin());
    }
  }
  const cbm::MemoryDisk source(cbm::kD64, image);
  fuzzing::MemoryDiskIo io;
  for (uint8_t part = 1; part <= 4; ++part) io.parts[part - 1] = diskzip::EncodePart(source, part, false);
  if (diskmend::Run(host::CommandLine("DISK out"), io) != 0) __builtin_trap();
  if (!std::equal(image.begin(), image.end(), io.image.Bytes().begin(), io.image.Bytes().end()))
    __builtin_trap();
  return 0;
}
