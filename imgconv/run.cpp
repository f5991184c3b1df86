/*
 * Turns a named disk image or tape into the kind its target's extension asks for, holding both
 * source and result whole in memory. The source is read and its kind settled first; a source
 * already of the target's kind, or a target name that cannot be taken, is refused before
 * conversion starts. One of three routes then makes the bytes: G64 decoded to D64, D64 encoded to
 * G64, or file by file, which can end in a G64 too. The exit status reports an item left behind,
 * though the target is still written in that case.
 */
#include "imgconv/run.h"

#include <map>
#include <optional>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/gcr/g64_decode.h"
#include "cbmdisk/gcr/g64_encode.h"
#include "containers/t64.h"
#include "containers/tap.h"
#include "containers/tape_input.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/whole_file.h"
#include "imgconv/media.h"

namespace imgconv {
namespace {

constexpr host::Site kSiteCreateTarget{0x0090, 0x0011};
constexpr host::Site kSiteWriteTarget{0x0090, 0x0012};
constexpr host::Site kSiteCloseTarget{0x0090, 0x0013};
constexpr host::Site kSiteNameTarget{0x0090, 0x0014};
constexpr host::Site kSiteSyncTarget{0x0090, 0x0015};
// The order is create, write, sync, close, name, which is not that of the numbers: sync has 0x0015
// yet stands third. All five have one type, so a swap would compile unnoticed.
constexpr host::WholeFileSites kTargetSites{kSiteCreateTarget, kSiteWriteTarget, kSiteSyncTarget,
                                            kSiteCloseTarget, kSiteNameTarget};

// Returns the status so that a caller can write the line and leave in one statement. A line that
// another library words, such as a ResolvedImage's refusal, goes to WriteErrorLine directly and
// gets no prefix here.
int Refuse(const std::string& line) {
  host::WriteErrorLine("ERROR: " + line);
  return host::kRefusalStatus;
}

// The decoded image and its report: a line per track, the sectors read with errors.
std::vector<uint8_t> FromG64(cbm::ResolvedImage& disk) {
  // The caller must have checked disk.image, which is dereferenced below without a test.
  const cbm::Geometry& geometry = *disk.shape.geometry;
  for (uint8_t t = 1; t <= geometry.Tracks(); ++t) host::WriteLine(TrackLine(geometry, disk.errors, t));
  if (disk.half_tracks) host::WriteLine("Half tracks hold data; they are not read.");
  std::vector<uint8_t> bytes = cbm::DecodedImageBytes(*disk.image, disk.errors);
  if (disk.errors.empty()) return bytes;
  // The ordered map lists the errors by rising number. Two sectors with error 23 and one with
  // error 20 give "3 sectors were read with errors (error 20: 1, error 23: 2)".
  std::map<int, unsigned> by_error;
  unsigned count = 0;
  for (uint8_t error_byte : disk.errors) {
    if (std::optional<int> error = cbm::DriveError(error_byte)) {
      ++by_error[*error];
      ++count;
    }
  }
  std::string line =
      std::to_string(count) + (count == 1 ? " sector was" : " sectors were") + " read with errors (";
  for (auto it = by_error.begin(); it != by_error.end(); ++it) {
    if (it != by_error.begin()) line += ", ";
    line += "error " + std::to_string(it->first) + ": " + std::to_string(it->second);
  }
  host::WriteLine(line + "); the image keeps their error bytes.");
  return bytes;
}

// An empty result means a refusal whose line is already written, so callers test for it and add no
// message of their own.
std::vector<uint8_t> ToG64(const cbm::ImageShape& shape, std::vector<uint8_t> bytes) {
  const uint32_t size = shape.geometry->ImageSize();
  std::span<const uint8_t> errors;
  // The error bytes start where the sectors end: in a 35-track D64, 683 sectors of 256 bytes fill
  // 174,848 bytes, so the first error byte is at that offset. Without error bytes the span stays
  // empty.
  if (shape.error_bytes) errors = std::span<const uint8_t>(bytes).subspan(size);
  cbm::EncodedG64 encoded =
      cbm::EncodeG64(*shape.geometry, std::span<const uint8_t>(bytes).first(size), errors);
  if (!encoded.refusal.empty()) {
    host::WriteErrorLine("ERROR: The G64 image cannot be written: " + encoded.refusal);
    return {};
  }
  if (const std::vector<cbm::Block>& fine = encoded.written_fine; !fine.empty()) {
    const cbm::Block first = fine.front();
    // Both dereferences rely on the encoder naming only blocks whose error byte stands for a drive
    // error.
    const int error = *cbm::DriveError(errors[*shape.geometry->BlockNumber(first)]);
    host::WriteLine(std::to_string(fine.size()) + (fine.size() == 1 ? " sector is" : " sectors are") +
                    " written as reading fine, as a G64 image has no form for " +
                    (fine.size() == 1 ? "its error" : "their errors") + " (the first, " +
                    cbm::BlockText(first) + ", error " + std::to_string(error) + ")");
  }
  // A plain return does not move a member of a local, so without std::move the whole image would
  // be copied.
  return std::move(encoded.bytes);
}

}  // namespace

// Both 0 and 1 count as read fine. For the rest the low four bits choose the digit, so 0x0B gives
// 'B', and the mask keeps the index inside the sixteen characters.
char ErrorDigit(uint8_t error_byte) {
  if (error_byte <= 1) return '1';
  return "0123456789ABCDEF"[error_byte & 0x0F];
}

std::string TrackLine(const cbm::Geometry& geometry, std::span<const uint8_t> errors, uint8_t track) {
  std::string line = "Track " + std::to_string(track) + " ";
  // MaxSector is itself a sector, hence <=: a track whose highest sector is 20 gets 21 characters.
  for (uint8_t s = 0; s <= geometry.MaxSector(track); ++s) {
    // Indexed by the block's number over the whole disk, so the errors must cover all tracks, not
    // just this one.
    line += errors.empty() ? '1' : ErrorDigit(errors[*geometry.BlockNumber({track, s})]);
  }
  return line;
}

namespace {

// Run compares this name with the target's to catch a conversion to the same kind, so both must be
// spelled alike.
std::string_view DiskName(const cbm::ImageShape& shape) {
  return shape.kind->name;
}

// The conversion of a whole medium, file by file: the source's entries read, the target
// built in memory. None when the source cannot be read (its line written).
std::optional<Built> ByFile(std::vector<uint8_t> bytes, uint64_t length, const Target& target, bool quiet,
                            int& status) {
  const cbm::TextStyle style = cbm::ConsoleTextStyle(cbm::CharacterSet::kUpperGraphics);
  Source source;
  // The tests need the bytes intact, so these are moved away only inside a chosen branch. TAP,
  // T64, then disk is also Run's order, so both agree on the source; a G64 falls to the last
  // branch.
  if (containers::IsTap(bytes)) {
    containers::Parsed<containers::TapImage> tap = containers::ReadTap(bytes);
    if (!tap) {
      host::WriteErrorLine("ERROR: The tape cannot be read: " + tap.error);
      return std::nullopt;
    }
    source = FromTap(*tap.value, style);
  } else if (cbm::IsTapeArchive(bytes, length)) {
    containers::Parsed<containers::T64Archive> t64 = containers::ReadT64(std::move(bytes));
    if (!t64) {
      host::WriteErrorLine("ERROR: The tape archive cannot be read: " + t64.error);
      return std::nullopt;
    }
    source = FromT64(*t64.value, style);
  } else {
    cbm::ResolvedImage disk = cbm::ResolveImage(std::move(bytes), length);
    if (!disk.image) {
      host::WriteErrorLine(disk.refusal);
      return std::nullopt;
    }
    if (disk.half_tracks) host::WriteLine("Half tracks hold data; they are not read.");
    source = FromDisk(*disk.image, style);
  }
  // A G64 target is built as a disk first and encoded further down.
  Built built = target.medium == Medium::kT64 || target.medium == Medium::kTap
                    ? ToTape(source, target.medium, quiet)
                    : ToDisk(source, *target.kind, quiet);
  // A broken directory does not stop the conversion: the target is made of the items that were
  // read, and the status tells that it is incomplete.
  if (!source.error.empty()) {
    host::WriteErrorLine(source.error);
    built.all = false;
  }
  if (target.medium == Medium::kG64) {
    // The shape is given as having no error bytes, so ToG64 passes the encoder an empty error
    // span.
    built.bytes = ToG64(cbm::ImageShape{&cbm::kD64, false, &cbm::kKindD64}, std::move(built.bytes));
    if (built.bytes.empty()) return std::nullopt;
  }
  // Set only on a loss, so a status left by reading the source is otherwise kept.
  if (!built.all) status = host::kRefusalStatus;
  return built;
}

}  // namespace

int Run(const host::Invocation& invocation) {
  const std::optional<std::string> named = host::OneImageNamedBy(invocation.words.Word(1));
  if (!named) return host::kRefusalStatus;
  const std::string& source = *named;
  const std::string target = invocation.words.Word(2);
  // Used for the early check of the name and for the write itself, so both follow the same rule on
  // replacing.
  const host::WholeFileWrite how{invocation.Has("-f"), " (-f replaces it)", kTargetSites};
  std::optional<Target> target_kind = TargetOfName(target);
  if (!target_kind) {
    return Refuse(target +
                  ": the target's extension names its kind: .d64, .d71, .d81, .d80, .d82, .g64, "
                  ".t64 or .tap");
  }

  std::vector<uint8_t> bytes;
  int status = 0;
  std::optional<uint64_t> length = cbm::ReadImageFile(source, bytes, status, containers::kTapeInput.keep);
  if (!length) return status;
  // The source's kind: a G64 or a TAP file by its signature, a T64 archive by its
  // signature at a length no image has, any other by its length.
  std::string_view source_kind;
  // Set for a plain sector image alone. It stays empty for G64, TAP and T64, so the choice of
  // route below tests it before looking at its kind.
  std::optional<cbm::ImageShape> shape;
  if (cbm::IsG64(bytes)) {
    source_kind = "G64";
  } else if (containers::IsTap(bytes)) {
    source_kind = "TAP";
  } else if (cbm::IsTapeArchive(bytes, *length)) {
    source_kind = "T64";
  } else {
    shape = cbm::ShapeOfLength(*length);
    if (!shape) {
      host::WriteErrorLine(cbm::NotAnImageLine(*length));
      return host::kRefusalStatus;
    }
    source_kind = DiskName(*shape);
  }
  // This comes before the target's name is checked, so -f does not lift it.
  if (source_kind == target_kind->name) {
    const bool tape = source_kind == "T64" || source_kind == "TAP";
    return Refuse(source + " is a " + std::string(source_kind) + (tape ? " file" : " image") +
                  " already: copy the file to make another");
  }
  // Checked before converting, so a refused name costs no work and no track or item lines.
  if (std::optional<std::string> refusal = host::NewNameRefusal(target, how)) {
    host::WriteErrorLine(*refusal);
    return host::kRefusalStatus;
  }

  std::vector<uint8_t> converted;
  // Only a D64 target goes block for block; a G64 source with a .d71 target, say, falls to ByFile.
  if (source_kind == "G64" && target_kind->medium == Medium::kDisk && target_kind->kind == &cbm::kKindD64) {
    // Block for block: the decoded sectors and their error bytes.
    cbm::ResolvedImage disk = cbm::ResolveImage(std::move(bytes), *length);
    if (!disk.image) {
      host::WriteErrorLine(disk.refusal);
      return host::kRefusalStatus;
    }
    converted = FromG64(disk);
  } else if (shape && shape->kind->name == cbm::kKindD64.name && target_kind->medium == Medium::kG64) {
    // ToG64 cuts ImageSize() bytes from the front of the image, so a shorter one would be read
    // past its end.
    if (*length < cbm::kD64.ImageSize()) {
      return Refuse("The image is " + cbm::WithThousands(*length) + " bytes, short of a whole disk's " +
                    cbm::WithThousands(cbm::kD64.ImageSize()));
    }
    converted = ToG64(*shape, std::move(bytes));
    if (converted.empty()) return host::kRefusalStatus;
  } else {
    std::optional<Built> built = ByFile(std::move(bytes), *length, *target_kind, invocation.Quiet(), status);
    if (!built) return host::kRefusalStatus;
    converted = std::move(built->bytes);
  }
  if (std::optional<std::string> refusal = host::WriteWholeFile(target, converted, how, true)) {
    host::WriteErrorLine(*refusal);
    return host::kRefusalStatus;
  }
  // Not always 0: ByFile sets the refusal status when an item was left out, and the target has
  // been written all the same.
  return status;
}

}  // namespace imgconv
