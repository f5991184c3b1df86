#pragma once
// The open Zipcode part file, read forward through a buffer of its own: the records
// are read a byte or two at a time, and one system call per byte would be wasteful.
// The same reader also serves part files held in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/files.h"

namespace zipcode {

class PartInput {
 public:
  static constexpr size_t kBufferSize = size_t{64} * 1024;  // more than the longest part file

  PartInput() = default;
  PartInput(const PartInput&) = delete;  // the read pointers point into this object
  PartInput& operator=(const PartInput&) = delete;

  // Reads a host file from its current position on.
  void AttachFile(host::File file);
  // Reads bytes held in memory, from the first on; they must outlive the reading.
  void AttachMemory(std::span<const uint8_t> bytes);
  // Gives back the host file, for closing it.
  host::File DetachFile();
  void DetachMemory();

  // Sets the read position to a byte offset from the start, with no test against the
  // file's length.
  void SeekTo(uint32_t offset, host::Site site);

  // True when the read position is at or behind the end of the file.
  bool AtEnd(host::Site site);
  // One byte; at the end of the file a fatal I/O error 100 at that site.
  uint8_t ReadByte(host::Site site);
  // Up to size bytes; fewer only at the end of the file.
  size_t Read(uint8_t* out, size_t size, host::Site site);

 private:
  bool Refill(host::Site site);

  host::File file_;
  std::span<const uint8_t> memory_;
  bool in_memory_ = false;
  std::array<uint8_t, kBufferSize> buffer_;  // not on the heap: no allocation per run
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
};

}  // namespace zipcode
