#include "diskmend/disk_io.h"

namespace diskmend {
namespace {

constexpr host::Site kSiteCreateImage{0x0030, 0x0011};
constexpr host::Site kSiteWriteTrack{0x0030, 0x0012};
constexpr host::Site kSiteCloseImage{0x0030, 0x0013};
constexpr host::Site kSiteSeekPart{0x0030, 0x0021};
constexpr host::Site kSiteClosePart{0x0030, 0x0022};

}  // namespace

void HostDiskIo::CreateImage(std::string_view name) {
  host::CreateEmpty(name, image_, kSiteCreateImage);
}

void HostDiskIo::AppendTrack(const uint8_t* data, size_t size) {
  host::WriteExact(image_, data, size, kSiteWriteTrack);
}

void HostDiskIo::CloseImage() {
  host::Close(image_, kSiteCloseImage);
}

bool HostDiskIo::OpenPart(std::string_view name, uint32_t header_length, PartInput& part) {
  host::File file;
  if (host::TryOpenExisting(name, file) != 0) return false;
  part.AttachFile(std::move(file));
  // The header is skipped by position alone: it is never read.
  part.SeekTo(header_length, kSiteSeekPart);
  return true;
}

void HostDiskIo::ClosePart(PartInput& part) {
  host::File file = part.DetachFile();
  host::Close(file, kSiteClosePart);
}

bool HostDiskIo::IsOneOf(std::string_view name, std::span<const std::string> others) {
  return host::SameFileAsAny(name, others);
}

}  // namespace diskmend
