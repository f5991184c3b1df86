#pragma once
// Where diskmend's files live: the image it writes and the part files it reads. The
// run uses host files; harnesses that run it in memory supply their own.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "diskmend/part_input.h"

namespace diskmend {

class DiskIo {
 public:
  virtual ~DiskIo() = default;
  // Creates the image, or empties an existing one; a failure is a fatal I/O error.
  virtual void CreateImage(std::string_view name) = 0;
  // Appends one finished track in one write; a write cut short is a fatal I/O error.
  virtual void AppendTrack(const uint8_t* data, size_t size) = 0;
  virtual void CloseImage() = 0;
  // Opens an existing part file for reading and positions it at its first record;
  // false when it cannot be opened.
  virtual bool OpenPart(std::string_view name, uint32_t header_length, PartInput& part) = 0;
  virtual void ClosePart(PartInput& part) = 0;
  // True when name is an existing file that is the same file as one of the others.
  virtual bool IsOneOf(std::string_view name, std::span<const std::string> others) = 0;
};

// The host's files.
class HostDiskIo : public DiskIo {
 public:
  void CreateImage(std::string_view name) override;
  void AppendTrack(const uint8_t* data, size_t size) override;
  void CloseImage() override;
  bool OpenPart(std::string_view name, uint32_t header_length, PartInput& part) override;
  void ClosePart(PartInput& part) override;
  bool IsOneOf(std::string_view name, std::span<const std::string> others) override;

 private:
  host::File image_;
};

}  // namespace diskmend
