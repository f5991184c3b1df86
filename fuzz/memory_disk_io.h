#pragma once
// diskmend's files held in memory, for fuzzing: four part files (any of them may be
// missing) and an image in memory that counts the tracks written to it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "diskmend/disk_io.h"

namespace fuzzing {

// The image: written track by track while open.
class CountedImage : public cbm::MemoryDisk {
 public:
  CountedImage() : MemoryDisk(cbm::kD64) {}
  bool open = false;
  int tracks_written = 0;
  void WriteTrack(uint8_t track, const uint8_t* data) override {
    if (!open) __builtin_trap();
    ++tracks_written;
    MemoryDisk::WriteTrack(track, data);
  }
};

class MemoryDiskIo : public diskmend::DiskIo, public zipcode::PartSource {
 public:
  std::array<std::optional<std::vector<uint8_t>>, 4> parts;  // part 1 at index 0
  CountedImage image;

  zipcode::PartSource& Parts() override { return *this; }
  cbm::Disk& CreateImage(std::string_view) override {
    image = CountedImage();
    image.open = true;
    return image;
  }
  void CloseImage() override { image.open = false; }
  bool IsOneOf(std::string_view, std::span<const std::string>) override { return false; }
  bool OpenPart(std::string_view name, uint32_t header_length, zipcode::PartInput& part) override;
  void ClosePart(zipcode::PartInput& part) override { part.DetachMemory(); }
  bool CanOpen(std::string_view name) override;
};

// Splits fuzz input into the four part files: byte 0 says which parts are missing
// (bits 0-3), bytes 1-6 give the lengths of parts 1-3 (16-bit, low byte first), and
// part 4 is the rest.
void SplitInput(std::span<const uint8_t> input, MemoryDiskIo& io);

// The opposite, for seeds.
std::vector<uint8_t> JoinParts(const std::array<std::vector<uint8_t>, 4>& parts);

}  // namespace fuzzing
