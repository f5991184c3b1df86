/*
 * Reads image files and decides from their length which kind of disk they hold. KindOfLength picks
 * the geometry and says whether error bytes follow the sectors; ResolveImage splits those off and
 * builds the MemoryDisk, or gives a refusal. LoadImageWithDirectory reports failures as a status
 * and can hand a file over to another container format, while LoadImage accepts any length and
 * does not check for a directory.
 */
#include "d64/image_file.h"

#include <algorithm>

#include "host/console.h"
#include "host/files.h"

namespace d64 {
namespace {

constexpr host::Site kSiteOpenImage{0x0013, 0x0011};
constexpr host::Site kSiteReadImage{0x0013, 0x0012};
constexpr host::Site kSiteCloseImage{0x0013, 0x0013};

}  // namespace

std::string WithThousands(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string shown;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 174848 gets one before its
    // fourth digit. The test on i keeps it from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) shown += ',';
    shown += digits[i];
  }
  return shown;
}

std::optional<ImageKind> KindOfLength(uint64_t length) {
  for (const Kind* kind : kKinds) {
    if (length == kind->geometry->ImageSize()) return ImageKind{kind->geometry, false, kind};
    if (length == LengthWithErrorBytes(*kind->geometry)) return ImageKind{kind->geometry, true, kind};
  }
  // The exact lengths have been tried by now, so anything shorter than a 35-track image counts as
  // a cut-off one, even an empty file. Other lengths, such as 180,000, are no image.
  if (length < kD64.ImageSize()) return ImageKind{&kD64, false, &kKindD64};
  return std::nullopt;
}

std::string NotAnImageLine(uint64_t length) {
  return "ERROR: The image is " + WithThousands(length) +
         " bytes: an image has 174,848, 196,608 or 205,312 (D64: 35, 40 or 42 tracks), 349,696 (D71) or "
         "819,200 (D81), or one more byte a block with error bytes";
}

ResolvedImage ResolveImage(std::vector<uint8_t> bytes, uint64_t length) {
  ResolvedImage resolved;
  std::optional<ImageKind> kind = KindOfLength(length);
  if (!kind) {
    resolved.refusal = NotAnImageLine(length);
    return resolved;
  }
  if (kind->error_bytes) {
    // The error bytes are copied out before the resize drops them. A 35-track file of 175,531
    // bytes splits into 174,848 of sectors and 683 of errors, one a block.
    resolved.errors.assign(bytes.begin() + kind->geometry->ImageSize(), bytes.end());
    bytes.resize(kind->geometry->ImageSize());
  }
  MemoryDisk image(*kind->geometry, std::move(bytes));
  // KindOfLength lets short files through, so this is where one without its directory is refused.
  if (!image.HoldsDirectory()) {
    resolved.refusal = kImageTooShort;
    resolved.errors.clear();
    return resolved;
  }
  resolved.image = std::move(image);
  return resolved;
}

LoadedImage LoadImageWithDirectory(std::string_view name, int refusal_status, const OtherInput* other) {
  host::File file;
  if (int error = host::TryOpenForReading(name, file); error != 0) {
    host::ReportRuntimeError(error, kSiteOpenImage, name);
    return {std::nullopt, {}, host::RuntimeErrorStatus(error), {}};
  }
  host::LockFile(file, host::kSharedLock);
  std::vector<uint8_t> bytes;
  // The larger limit lets either an image or the other container be read whole.
  size_t keep = other != nullptr ? std::max<size_t>(other->keep, kLongestImageLength) : kLongestImageLength;
  uint64_t length = host::ReadToEnd(file, keep, bytes, kSiteReadImage);
  host::Close(file, kSiteCloseImage);
  std::optional<ImageKind> kind = KindOfLength(length);
  // A short image is what is left of one, not a kind: the other container goes first.
  bool exact =
      kind && (length == kind->geometry->ImageSize() || length == LengthWithErrorBytes(*kind->geometry));
  // The length test makes sure that bytes holds the entire file before the other reader judges it.
  if (!exact && other != nullptr && length <= other->keep && other->takes(bytes)) {
    LoadedImage taken;
    taken.other = std::move(bytes);
    return taken;
  }
  ResolvedImage resolved = ResolveImage(std::move(bytes), length);
  if (!resolved.image) {
    host::WriteErrorLine(resolved.refusal);
    return {std::nullopt, {}, refusal_status, {}};
  }
  return {std::move(resolved.image), std::move(resolved.errors), 0, {}};
}

PlainImage LoadImage(std::string_view name) {
  host::File file;
  host::OpenForReading(name, file, kSiteOpenImage);
  std::vector<uint8_t> bytes;
  uint64_t length = host::ReadToEnd(file, kLongestImageLength, bytes, kSiteReadImage);
  host::Close(file, kSiteCloseImage);
  // A length that fits no kind is read as a 35-track disk without error bytes.
  ImageKind kind = KindOfLength(length).value_or(ImageKind{&kD64, false});
  std::vector<uint8_t> errors;
  if (kind.error_bytes) errors.assign(bytes.begin() + kind.geometry->ImageSize(), bytes.end());
  // This only ever cuts: a short file stays short and is not filled up with zeros.
  bytes.resize(std::min<size_t>(bytes.size(), kind.geometry->ImageSize()));
  return {MemoryDisk(*kind.geometry, std::move(bytes)), std::move(errors)};
}

// Error bytes 0 and 1 mean no error. Values 12 to 14 and those above 15 have no mapping and come
// back unchanged.
std::optional<int> DriveError(uint8_t error_byte) {
  if (error_byte <= 1) return std::nullopt;
  if (error_byte <= 11) return 18 + error_byte;  // 2 = 20 header not found ... 11 = 29 disk id mismatch
  if (error_byte == 15) return 74;               // drive not ready
  return error_byte;
}

}  // namespace d64
