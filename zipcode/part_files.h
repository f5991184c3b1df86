#pragma once
// The four part files of a Zipcode disk: "1!NAME" to "4!NAME", each holding the sector
// records of a fixed range of tracks behind a header that is skipped. Where they are
// read from is a PartSource: host files in the tools, memory in the fuzz targets.

#include <cstdint>
#include <string_view>

#include "host/io_error.h"
#include "zipcode/run_state.h"

namespace zipcode {

inline constexpr std::string_view kErrorOpeningFile = "Error opening file";

class PartSource {
 public:
  virtual ~PartSource() = default;
  // Opens an existing part file for reading and positions it at its first record;
  // false when it cannot be opened.
  virtual bool OpenPart(std::string_view name, uint32_t header_length, PartInput& part) = 0;
  virtual void ClosePart(PartInput& part) = 0;
  // True when the part file can be opened as OpenPart opens it (it is closed again).
  virtual bool CanOpen(std::string_view name) = 0;
};

// Part files on the host, opened as every existing file is (reading and writing).
class HostPartFiles : public PartSource {
 public:
  bool OpenPart(std::string_view name, uint32_t header_length, PartInput& part) override;
  void ClosePart(PartInput& part) override;
  bool CanOpen(std::string_view name) override;
};

// True when all four part files of the disk can be opened; else "Error opening
// file" is written.
[[nodiscard]] bool AllPartsCanBeOpened(PartSource& parts, std::string_view disk_name);

// Closes the previous part file (for part 2 on) and opens part n at its first record:
// 0. When it cannot be opened: "Error opening file" and 1.
[[nodiscard]] int16_t OpenPartFile(RunState& state, PartSource& parts, uint8_t part);

}  // namespace zipcode
