#pragma once
// diskmend's files held in memory, for fuzzing: four part files (any of them may be
// missing) and an image that only counts what is appended to it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "diskmend/disk_io.h"

namespace fuzzing {

class MemoryDiskIo : public diskmend::DiskIo {
 public:
  std::array<std::optional<std::vector<uint8_t>>, 4> parts;  // part 1 at index 0
  size_t image_length = 0;
  int tracks_appended = 0;
  bool image_open = false;
  bool keep_image = false;  // keep the image's bytes in image
  std::vector<uint8_t> image;

  void CreateImage(std::string_view) override {
    image_open = true;
    image_length = 0;
    image.clear();
  }
  void AppendTrack(const uint8_t*, size_t size) override;
  void CloseImage() override { image_open = false; }
  bool OpenPart(std::string_view name, uint32_t header_length, diskmend::PartInput& part) override;
  void ClosePart(diskmend::PartInput& part) override { part.DetachMemory(); }
  bool IsOneOf(std::string_view, std::span<const std::string>) override { return false; }
};

// Splits fuzz input into the four part files: byte 0 says which parts are missing
// (bits 0-3), bytes 1-6 give the lengths of parts 1-3 (16-bit, low byte first), and
// part 4 is the rest.
void SplitInput(std::span<const uint8_t> input, MemoryDiskIo& io);

// The opposite, for seeds.
std::vector<uint8_t> JoinParts(const std::array<std::vector<uint8_t>, 4>& parts);

}  // namespace fuzzing
