#include "d64/image_file.h"

#include "host/console.h"
#include "host/files.h"

namespace d64 {
namespace {

constexpr host::Site kSiteOpenImage{0x0013, 0x0011};
constexpr host::Site kSiteReadImage{0x0013, 0x0012};
constexpr host::Site kSiteCloseImage{0x0013, 0x0013};

}  // namespace

ImageView LoadImage(std::string_view name) {
  host::File file;
  host::OpenForReading(name, file, kSiteOpenImage);
  std::vector<uint8_t> bytes = host::ReadFromStart(file, kImageSize, kSiteReadImage);
  host::Close(file, kSiteCloseImage);
  return ImageView(std::move(bytes));
}

bool LoadImageWithDirectory(std::string_view name, ImageView& image) {
  image = LoadImage(name);
  if (image.HoldsDirectory()) return true;
  host::WriteLine(kImageTooShort);
  return false;
}

}  // namespace d64
