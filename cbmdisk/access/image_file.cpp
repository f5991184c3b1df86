/*
 * Turns the bytes of an image file into a MemoryDisk with its error bytes and kind, or into a line
 * that refuses it. LoadImageWithDirectory reads the file through ReadImageFile and hands the bytes
 * to ImageFromBytes, which offers them to the caller's other container before ResolveImage.
 * ResolveImage looks for the G64 signature first, then measures the length against kKindLengths,
 * splits off the error bytes and lets the header settle the kind. LoadImage is a separate path
 * that refuses no length and does not look for a G64.
 */
#include "cbmdisk/access/image_file.h"

#include <algorithm>
#include <array>

#include "cbmdisk/gcr/g64_decode.h"
#include "containers/tape_signature.h"
#include "host/console.h"
#include "host/files.h"

namespace cbm {
namespace {

constexpr host::Site kSiteOpenImage{0x0013, 0x0011};
constexpr host::Site kSiteReadImage{0x0013, 0x0012};
constexpr host::Site kSiteCloseImage{0x0013, 0x0013};

}  // namespace

std::string G64Unreadable(std::string_view fault) {
  return "ERROR: The G64 image cannot be read: " + std::string(fault);
}

namespace {

// A G64 image's decoded sectors, or the line that says why there are none.
ResolvedImage ResolveG64(std::span<const uint8_t> bytes) {
  ResolvedImage resolved;
  G64Decoding decoding = DecodeG64(bytes);
  if (!decoding.disk) {
    resolved.refusal = G64Unreadable(decoding.fault);
    return resolved;
  }
  DecodedG64& disk = *decoding.disk;
  // Whether there are error bytes is asked here, before disk.errors is moved out below.
  resolved.shape = ImageShape{disk.geometry, !disk.errors.empty(), &KindOf(*disk.geometry), true};
  resolved.image.emplace(*disk.geometry, std::move(disk.image));
  resolved.errors = std::move(disk.errors);
  resolved.half_tracks = disk.half_tracks;
  return resolved;
}

}  // namespace

std::string WithThousands(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string shown;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the count of digits from it to the end divides by three: in
    // 174848 that is i = 3, as 6 - 3 = 3. The test i > 0 keeps such a number from starting with a
    // comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) shown += ',';
    shown += digits[i];
  }
  return shown;
}

namespace {

// Each kind's two lengths, without and with error bytes, worked out when the program is
// built: every source a run reads is measured against them.
struct KindLengths {
  uint64_t plain = 0;
  uint64_t with_errors = 0;
};
using KindsLengths = std::array<KindLengths, std::size(kKinds)>;
// Entry n belongs to kKinds[n]; ShapeOfLength uses one index for both arrays, so their order must
// stay the same.
constexpr KindsLengths LengthsOfKinds() {
  KindsLengths lengths{};
  size_t n = 0;
  for (const Kind* kind : kKinds)
    lengths[n++] = {kind->geometry->ImageSize(), LengthWithErrorBytes(*kind->geometry)};
  return lengths;
}
constexpr KindsLengths kKindLengths = LengthsOfKinds();

// The kind an image's sectors make of its shape's: a D71 whose header says single-sided
// is one side. The shape's own where the sectors stop short of the header.
const Kind& KindOfSectors(const ImageShape& shape, std::span<const uint8_t> sectors) {
  // The offset is taken without a check, so a kind's header must be a sector its shape's geometry
  // has.
  const uint32_t header = *shape.geometry->SectorOffset(shape.kind->header);
  // For a D64 the header sector ends at byte 91,648; with fewer bytes there is no whole header to
  // read and the kind by length stands.
  if (sectors.size() < header + kSectorSize) return *shape.kind;
  return KindByHeader(*shape.kind, sectors.data() + header);
}

}  // namespace

std::optional<ImageShape> ShapeOfLength(uint64_t length) {
  for (size_t n = 0; n < kKindLengths.size(); ++n) {
    const Kind* kind = kKinds[n];
    if (length == kKindLengths[n].plain) return ImageShape{kind->geometry, false, kind};
    if (length == kKindLengths[n].with_errors) return ImageShape{kind->geometry, true, kind};
  }
  // Reached only when no length matched exactly: 100,000 bytes pass as a 35-track image cut short,
  // while 180,000 bytes get no shape.
  if (length < kD64.ImageSize()) return ImageShape{&kD64, false, &kKindD64};
  return std::nullopt;
}

std::string NotAnImageLine(uint64_t length) {
  return "ERROR: The image is " + WithThousands(length) +
         " bytes: an image has 174,848, 196,608 or 205,312 (D64: 35, 40 or 42 tracks), 349,696 (D71), "
         "533,248 (D80), 819,200 (D81) or 1,066,496 (D82), or one more byte a block with error bytes";
}

ResolvedImage ResolveImage(std::vector<uint8_t> bytes, uint64_t length) {
  if (IsG64(bytes)) return ResolveG64(bytes);
  ResolvedImage resolved;
  std::optional<ImageShape> shape = ShapeOfLength(length);
  if (!shape) {
    resolved.refusal = NotAnImageLine(length);
    return resolved;
  }
  resolved.shape = *shape;
  if (shape->error_bytes) {
    // What follows the sectors is one byte a block: 175,531 - 174,848 = 683 for 35 tracks. It must
    // be copied out before the resize drops it, and bytes must hold the whole file here, not a
    // part kept of it.
    resolved.errors.assign(bytes.begin() + shape->geometry->ImageSize(), bytes.end());
    bytes.resize(shape->geometry->ImageSize());
  }
  // Only the kind is replaced: shape.geometry goes on describing the file's layout, even when a
  // D71's header makes the disk one side.
  resolved.shape.kind = &KindOfSectors(*shape, bytes);
  MemoryDisk image(*resolved.shape.kind, std::move(bytes));
  if (!image.HoldsDirectory()) {
    resolved.refusal = kImageTooShort;
    resolved.errors.clear();
    return resolved;
  }
  resolved.image = std::move(image);
  return resolved;
}

// The length returned is the whole file's and can be greater than bytes.size() when the file is
// longer than keep, so callers must judge the file by the length.
std::optional<uint64_t> ReadImageFile(std::string_view name, std::vector<uint8_t>& bytes, int& status,
                                      size_t keep) {
  host::File file;
  if (int error = host::TryOpenForReading(name, file); error != 0) {
    host::ReportRuntimeError(error, kSiteOpenImage, name);
    status = host::RuntimeErrorStatus(error);
    return std::nullopt;
  }
  host::LockFile(file, host::kSharedLock);
  uint64_t length = host::ReadToEnd(file, keep, bytes, kSiteReadImage);
  host::Close(file, kSiteCloseImage);
  return length;
}

size_t KeptOfRead(const OtherInput* other) {
  // A small keep of the other input never lowers the limit, so images and G64 files are still kept
  // in full.
  return other != nullptr ? std::max<size_t>(other->keep, kLongestRead) : kLongestRead;
}

// The other input is asked only about files no longer than its keep, so what it takes is whole.
// Its signature test wins even at an image's exact length; takes is asked only at other lengths,
// so a file of 174,848 bytes without that signature goes on to ResolveImage.
LoadedImage ImageFromBytes(std::vector<uint8_t> bytes, uint64_t length, const OtherInput* other,
                           std::string& refusal) {
  // A short image is what is left of one, not a kind: the other container goes first.
  if (!IsG64(bytes) && other != nullptr && length <= other->keep &&
      ((other->signed_input != nullptr && other->signed_input(bytes)) ||
       (!ExactImageLength(length) && other->takes(bytes)))) {
    LoadedImage taken;
    taken.other = std::move(bytes);
    return taken;
  }
  ResolvedImage resolved = ResolveImage(std::move(bytes), length);
  if (!resolved.image) {
    refusal = std::move(resolved.refusal);
    return {};
  }
  // The values fill LoadedImage's fields by position, so a field added or moved there must be
  // matched here.
  return {std::move(resolved.image), std::move(resolved.errors), 0, {},
          resolved.half_tracks,      resolved.shape.g64};
}

LoadedImage LoadImageWithDirectory(std::string_view name, int refusal_status, const OtherInput* other) {
  std::vector<uint8_t> bytes;
  int status = 0;
  std::optional<uint64_t> read = ReadImageFile(name, bytes, status, KeptOfRead(other));
  // ReadImageFile has already written the error's line and set the status; refusal_status is for
  // files that opened but were refused.
  if (!read) return {std::nullopt, {}, status, {}};
  std::string refusal;
  LoadedImage loaded = ImageFromBytes(std::move(bytes), *read, other, refusal);
  if (!loaded.image && loaded.other.empty()) {
    host::WriteErrorLine(refusal);
    loaded.status = refusal_status;
  }
  return loaded;
}

std::vector<uint8_t> DecodedImageBytes(const MemoryDisk& image, const std::vector<uint8_t>& errors) {
  std::span<const uint8_t> sectors = image.Bytes();
  std::vector<uint8_t> bytes(sectors.begin(), sectors.end());
  bytes.insert(bytes.end(), errors.begin(), errors.end());
  return bytes;
}

std::string G64ChangeRefusal(std::string_view name) {
  return "ERROR: " + std::string(name) +
         " is a G64 image, which is only read: IMGCONV converts it to a D64 image";
}

bool ExactImageLength(uint64_t length) {
  return std::any_of(kKindLengths.begin(), kKindLengths.end(), [&](const KindLengths& lengths) {
    return length == lengths.plain || length == lengths.with_errors;
  });
}

bool IsTapeArchive(std::span<const uint8_t> start, uint64_t length) {
  // The length goes first: a file with exactly an image's length stays an image, even if its first
  // bytes match the T64 signature.
  return !ExactImageLength(length) && containers::HasT64Signature(start);
}

std::string TapeChangeRefusal(std::string_view name, bool recording) {
  if (recording) {
    return "ERROR: " + std::string(name) +
           " is a TAP file, a tape as recorded, which is only read: IMGGET or IMGCOPY takes its files out";
  }
  return "ERROR: " + std::string(name) +
         " is a T64 tape archive, which is only read: IMGGET or IMGCOPY takes its files out";
}

OnlyRead OnlyReadKind(const host::File& file, uint64_t length) {
  std::array<uint8_t, std::max(kG64Signature.size(), containers::kTapeSignatureBytes)> start{};
  // The span covers only the count PeekStart returned, so a file shorter than the signatures is
  // not judged by the zeros that fill the rest of start.
  std::span<const uint8_t> got(start.data(), host::PeekStart(file, start.data(), start.size()));
  if (IsG64(got)) return OnlyRead::kG64;
  if (IsTapeArchive(got, length) || containers::HasTapSignature(got)) return OnlyRead::kTape;
  return OnlyRead::kNo;
}

PlainImage LoadImage(std::string_view name) {
  host::File file;
  host::OpenForReading(name, file, kSiteOpenImage);
  std::vector<uint8_t> bytes;
  uint64_t length = host::ReadToEnd(file, kLongestImageLength, bytes, kSiteReadImage);
  host::Close(file, kSiteCloseImage);
  // A length no kind has falls back to 35 tracks without error bytes.
  ImageShape shape = ShapeOfLength(length).value_or(ImageShape{&kD64, false});
  std::vector<uint8_t> errors;
  if (shape.error_bytes) errors.assign(bytes.begin() + shape.geometry->ImageSize(), bytes.end());
  // The smaller size is taken so that a short image is not padded: 100,000 bytes stay 100,000,
  // while 180,000 are cut to 174,848.
  bytes.resize(std::min<size_t>(bytes.size(), shape.geometry->ImageSize()));
  const Kind& kind = KindOfSectors(shape, bytes);
  return {MemoryDisk(kind, std::move(bytes)), std::move(errors)};
}

std::optional<int> DriveError(uint8_t error_byte) {
  if (error_byte <= 1) return std::nullopt;
  if (error_byte <= 11) return 18 + error_byte;  // 2 = 20 header not found ... 11 = 29 disk id mismatch
  if (error_byte == 15) return 74;               // drive not ready
  // Bytes 12 to 14 and those from 16 up come back unchanged, so a result of 20 can come from byte
  // 2 or from byte 20.
  return error_byte;
}

}  // namespace cbm
