#pragma once
// Loading an image for the tools that only read it: opened for reading only (a
// read-only image or medium is fine), locked for reading so that no run that changes
// it is halfway, and read to its end in one read (a pipe too). A failure to read is a
// fatal I/O error.
//
// The kind of an image is told by its length, with or without one error byte a block:
//   174,848 / 175,531  D64, 35 tracks     349,696 / 351,062      D71
//   196,608 / 197,376  D64, 40 tracks     533,248 / 535,331      D80
//   205,312 / 206,114  D64, 42 tracks     819,200 / 822,400      D81
//                                         1,066,496 / 1,070,662  D82
// An image shorter than 174,848 bytes is a 35-track image read as far as it goes; any
// other length is no image. An image that starts with the G64 signature is a G64
// image of any length: the readers take its decoded sectors (g64_decode.h) as a D64
// image with error bytes; the tools that change an image refuse it. A file of a length
// no kind has exactly that starts with a T64 archive's signature (containers/
// tape_signature.h) is a tape archive to the readers, not what is left of an image:
// the tools that change an image refuse it too.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/gcr/g64_decode.h"
#include "cbmdisk/layout/kind.h"
#include "host/files.h"

namespace cbm {

// How an image file holds its disk, as its length (and a G64's signature) tells: the
// geometry, whether error bytes follow the sectors, and the kind of disk. The kind is
// the disk's own layout; this is the file's.
struct ImageShape {
  const Geometry* geometry;
  bool error_bytes;
  const Kind* kind = &kKindD64;
  // The decoded form of a G64 image: the D64 kind its tracks decode to, its sectors as
  // they read, never written back.
  bool g64 = false;
};

// The length of an image of a geometry with its error bytes, one per block.
constexpr uint64_t LengthWithErrorBytes(const Geometry& geometry) {
  return uint64_t{geometry.ImageSize()} + geometry.Blocks();
}

// The longest image: a D82 with its error bytes.
inline constexpr uint64_t kLongestImageLength = LengthWithErrorBytes(kD82);

// The shortest file a run of the tools changes in place: one that holds a 35-track
// disk's header sector, which comes first of every kind's header. Every change reads
// the header before it writes and refuses a file without one; only a new image made
// over an old file passes through shorter lengths, from its start on.
inline constexpr uint64_t kShortestChangedImage = *kD64.SectorOffset(kKindD64.header) + kSectorSize;
static_assert(kShortestChangedImage == 91648);

// The most any reader keeps of a file: a G64 image's longest.
inline constexpr uint64_t kLongestRead = std::max(kLongestImageLength, kLongestG64Length);

// The shape of an image of a length; none for a length no kind has.
std::optional<ImageShape> ShapeOfLength(uint64_t length);

// The line that refuses an image too short to hold track 18 sectors 0 and 1.
inline constexpr std::string_view kImageTooShort = "ERROR: The image is too short to hold a directory";

// A number with a comma between each group of three digits: 174,848.
std::string WithThousands(uint64_t n);

// The line that refuses a length no kind has.
std::string NotAnImageLine(uint64_t length);

// The bytes of an image file split by its kind: the sectors and the error bytes, or the
// line that refuses them (a length no kind has, or an image too short to hold a
// directory). A G64 image (told by its signature) is decoded: its sectors and their
// error bytes, or the line that refuses tables cut off. Every tool that reads or changes an image resolves it
// here, once, before it looks at a sector or writes one.
struct ResolvedImage {
  std::optional<MemoryDisk> image;
  std::vector<uint8_t> errors;  // one error byte per block, when the image has them
  std::string refusal;          // when there is no image
  ImageShape shape{&kD64, false};
  bool half_tracks = false;  // a G64 image whose half tracks hold data, not read
};
[[nodiscard]] ResolvedImage ResolveImage(std::vector<uint8_t> bytes, uint64_t length);

// Reads an image for a tool that only reads it, in one read under a shared lock:
// the file's whole length, at most keep bytes kept. None when it cannot be
// opened: the runtime error's line is written and status set to its status.
std::optional<uint64_t> ReadImageFile(std::string_view name, std::vector<uint8_t>& bytes, int& status,
                                      size_t keep = kLongestRead);

// The line that refuses a G64 image whose tables are cut off (g64_decode.h's fault).
std::string G64Unreadable(std::string_view fault);

// An image loaded for a tool that reads its directory, or why not: the runtime error
// number of a failed open (its line written, the run goes on), or the refusal of a
// length no kind has or of an image too short to hold a directory (its line written).
struct LoadedImage {
  std::optional<MemoryDisk> image;
  std::vector<uint8_t> errors;  // one error byte per block, when the image has them
  int status = 0;               // when there is no image
  std::vector<uint8_t> other;   // the whole file, when an OtherInput took it
  bool half_tracks = false;     // a G64 image whose half tracks hold data, not read
  bool g64 = false;             // the image was decoded from a G64 image
};
// A tool that also reads a container of another kind (a tape archive) names it: a file
// whose length no image kind has, up to keep bytes long, that takes says is one, comes
// back whole in LoadedImage::other instead of being refused.
// A file it knows by a signature (signed says so) is taken at any length, an image's too.
struct OtherInput {
  size_t keep;
  bool (*takes)(std::span<const uint8_t> bytes);
  bool (*signed_input)(std::span<const uint8_t> bytes) = nullptr;
};
[[nodiscard]] LoadedImage LoadImageWithDirectory(std::string_view name, int refusal_status,
                                                 const OtherInput* other = nullptr);
// How much of a file the loading keeps: the longest image, or more for the other input.
size_t KeptOfRead(const OtherInput* other);
// The same from a file already read (its whole length, at most KeptOfRead bytes of it
// kept), for a front end with no host file: the refusal's line comes back in refusal,
// written nowhere.
[[nodiscard]] LoadedImage ImageFromBytes(std::vector<uint8_t> bytes, uint64_t length, const OtherInput* other,
                                         std::string& refusal);

// The D64 image a G64 image decodes to, as IMGCONV writes it: the sectors, then their
// error bytes when any sector read with an error.
std::vector<uint8_t> DecodedImageBytes(const MemoryDisk& image, const std::vector<uint8_t>& errors);

// The line that refuses a G64 image to a tool that changes an image.
std::string G64ChangeRefusal(std::string_view name);

// True when a length is one an image kind has, with or without its error bytes.
bool ExactImageLength(uint64_t length);
// True when a file of a length that starts with these bytes is read as a T64 tape
// archive (a TAP file is told by its signature alone, at any length).
bool IsTapeArchive(std::span<const uint8_t> start, uint64_t length);
// The line that refuses a tape archive (a TAP file with recording) to a tool that
// changes an image.
std::string TapeChangeRefusal(std::string_view name, bool recording = false);

// What a file just opened to be changed in place is, told by one read of its start and
// its length: an image, or one of the files the readers read as something else.
enum class OnlyRead { kNo, kG64, kTape };
OnlyRead OnlyReadKind(const host::File& file, uint64_t length);

// For a tool that holds the image's lock itself: the image as its kind by length has
// it (a D71 whose header says single-sided as one side), with its error bytes; an
// image of a length no kind has as 35 tracks, as far as they go.
struct PlainImage {
  MemoryDisk image;
  std::vector<uint8_t> errors;
};
PlainImage LoadImage(std::string_view name);

// The drive's error number an error byte stands for (20 to 29, 74), or none for a
// sector that read fine (0 or 1). Any other byte stands for itself.
std::optional<int> DriveError(uint8_t error_byte);

}  // namespace cbm
