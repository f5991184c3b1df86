#pragma once
// Where diskmend's files live: the image it writes and the part files it reads. The
// run uses host files; harnesses that run it in memory supply their own.

#include <span>
#include <string>
#include <string_view>

#include "cbmdisk/access/disk.h"
#include "cbmdisk/access/new_image_file.h"
#include "zipcode/part_files.h"

namespace diskmend {

class DiskIo {
 public:
  virtual ~DiskIo() = default;
  virtual zipcode::PartSource& Parts() = 0;
  // Creates the image, or empties an existing one; a failure is a fatal I/O error.
  virtual cbm::Disk& CreateImage(std::string_view name) = 0;
  virtual void CloseImage() = 0;
  // True when name is an existing file that is the same file as one of the others.
  virtual bool IsOneOf(std::string_view name, std::span<const std::string> others) = 0;
};

// The host's files.
class HostDiskIo : public DiskIo {
 public:
  zipcode::PartSource& Parts() override { return parts_; }
  cbm::Disk& CreateImage(std::string_view name) override;
  void CloseImage() override { image_.Close(); }
  bool IsOneOf(std::string_view name, std::span<const std::string> others) override;

 private:
  zipcode::HostPartFiles parts_;
  cbm::NewImageFile image_{cbm::kD64, {{0x0030, 0x0011}, {0x0030, 0x0012}, {0x0030, 0x0013}}};
};

}  // namespace diskmend
