#include "d64/image_file.h"

#include "host/console.h"
#include "host/files.h"

namespace d64 {
namespace {

constexpr host::Site kSiteOpenImage{0x0013, 0x0011};
constexpr host::Site kSiteReadImage{0x0013, 0x0012};
constexpr host::Site kSiteCloseImage{0x0013, 0x0013};

}  // namespace

MemoryDisk LoadImage(std::string_view name, ImageLock lock) {
  host::File file;
  host::OpenForReading(name, file, kSiteOpenImage);
  if (lock == ImageLock::kTakeShared) host::LockFile(file, host::kSharedLock);
  std::vector<uint8_t> bytes = host::ReadFromStart(file, kD64.ImageSize(), kSiteReadImage);
  host::Close(file, kSiteCloseImage);
  return MemoryDisk(kD64, std::move(bytes));
}

LoadedImage LoadImageWithDirectory(std::string_view name, int refusal_status) {
  host::File file;
  if (int error = host::TryOpenForReading(name, file); error != 0) {
    host::ReportRuntimeError(error, kSiteOpenImage, name);
    return {std::nullopt, host::RuntimeErrorStatus(error)};
  }
  host::LockFile(file, host::kSharedLock);
  std::vector<uint8_t> bytes = host::ReadFromStart(file, kD64.ImageSize(), kSiteReadImage);
  host::Close(file, kSiteCloseImage);
  MemoryDisk image(kD64, std::move(bytes));
  if (!image.HoldsDirectory()) {
    host::WriteErrorLine(kImageTooShort);
    return {std::nullopt, refusal_status};
  }
  return {std::move(image), 0};
}

}  // namespace d64
