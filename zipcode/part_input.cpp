/*
 * Serves bytes from the window between next_ and end_, which lies in buffer_ for a host file and
 * in the caller's bytes for memory. AtEnd refills an empty window before it answers, so ReadByte
 * and Read call it before they touch next_.
 */
#include "zipcode/part_input.h"

#include <algorithm>
#include <cstring>

namespace zipcode {

void PartInput::AttachFile(host::File file) {
  file_ = std::move(file);
  in_memory_ = false;
  // An empty window makes the first read fill the buffer.
  next_ = end_ = buffer_.data();
}

void PartInput::AttachMemory(std::span<const uint8_t> bytes) {
  file_ = host::File();
  in_memory_ = true;
  memory_ = bytes;
  next_ = memory_.data();
  end_ = next_ + memory_.size();
}

host::File PartInput::DetachFile() {
  next_ = end_ = buffer_.data();
  return std::move(file_);
}

void PartInput::DetachMemory() {
  in_memory_ = false;
  memory_ = {};
  next_ = end_ = buffer_.data();
}

void PartInput::SeekTo(uint32_t offset, host::Site site) {
  if (in_memory_) {
    // Clamped, since AtEnd tests for equality and would miss a next_ beyond end_.
    next_ = memory_.data() + std::min<size_t>(offset, memory_.size());
    return;
  }
  host::Seek(file_, offset, site);
  // The buffered bytes belong to the old position, so they are dropped.
  next_ = end_ = buffer_.data();
}

bool PartInput::Refill(host::Site site) {
  if (in_memory_) return false;
  size_t got = host::ReadUpTo(file_, buffer_.data(), buffer_.size(), site);
  next_ = buffer_.data();
  end_ = next_ + got;
  return got > 0;
}

bool PartInput::AtEnd(host::Site site) {
  return next_ == end_ && !Refill(site);
}

uint8_t PartInput::ReadByte(host::Site site) {
  if (AtEnd(site)) host::FatalIoError(host::kReadPastEnd, site);
  return *next_++;
}

size_t PartInput::Read(uint8_t* out, size_t size, host::Site site) {
  size_t done = 0;
  while (done < size && !AtEnd(site)) {
    // With 100 bytes left in the window, a request for 256 takes 100, refills, then takes 156.
    size_t take = std::min(size - done, static_cast<size_t>(end_ - next_));
    std::memcpy(out + done, next_, take);
    next_ += take;
    done += take;
  }
  return done;
}

}  // namespace zipcode
