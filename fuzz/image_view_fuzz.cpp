// Fuzz target: any bytes as an image, through everything that reads one without
// trusting it: the listing, the check, and the extraction of every file into memory.
// A walk must end, stay within the bytes, and never give a host name that leaves the
// current folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d64/directory.h"
#include "d64/memory_disk.h"
#include "host/console.h"
#include "host/files.h"
#include "host/program.h"
#include "imgcheck/run.h"
#include "imgdir/run.h"
#include "imgget/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialized = [] {
    host::DiscardConsoleOutput(true);
    return true;
  }();
  (void)initialized;
  const d64::Geometry& geometry = d64::kD64;
  d64::MemoryDisk image(geometry,
                        std::vector<uint8_t>(data, data + std::min<size_t>(size, geometry.ImageSize())));
  if (!image.HoldsDirectory()) return 0;
  int status = imgdir::ListDirectory(image);
  if (status != 0 && status != host::kRefusalStatus) __builtin_trap();
  (void)imgcheck::CheckImage(image);
  d64::Directory directory = d64::ReadDirectory(image);
  if (directory.sectors.size() > d64::kDirectorySectors + 1u) __builtin_trap();
  for (const d64::DirSlot& entry : directory.entries) {
    std::string name = imgget::HostName(entry);
    if (name.empty() || name == "." || name == "..") __builtin_trap();
    for (char c : name) {
      if (host::IsReservedInFileName(c)) __builtin_trap();
    }
    if (host::SafeFileName(name) != name) __builtin_trap();
    d64::FileData file = d64::ReadFileData(image, entry.First());
    if (file.chain.blocks > geometry.Blocks() ||
        file.bytes.size() > size_t{geometry.Blocks()} * d64::kDataPerBlock) {
      __builtin_trap();
    }
  }
  return 0;
}
