#include "imgconv/run.h"

#include <map>
#include <optional>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/gcr/g64_decode.h"
#include "cbmdisk/gcr/g64_encode.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"

namespace imgconv {
namespace {

constexpr host::Site kSiteCreateTarget{0x0090, 0x0011};
constexpr host::Site kSiteWriteTarget{0x0090, 0x0012};
constexpr host::Site kSiteCloseTarget{0x0090, 0x0013};
constexpr host::Site kSiteNameTarget{0x0090, 0x0014};
constexpr host::Site kSiteSyncTarget{0x0090, 0x0015};

enum class Kind { kD64, kG64 };

std::optional<Kind> KindOfName(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string extension;
  for (char c : name.substr(dot + 1)) extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  if (extension == "d64") return Kind::kD64;
  if (extension == "g64") return Kind::kG64;
  return std::nullopt;
}

int Refuse(const std::string& line) {
  host::WriteErrorLine("ERROR: " + line);
  return host::kRefusalStatus;
}

std::string Where(cbm::Block block) {
  return std::to_string(block.track) + "/" + std::to_string(block.sector);
}

// The decoded image and its report: a line per track, the sectors read with errors.
std::vector<uint8_t> FromG64(cbm::ResolvedImage& disk) {
  const cbm::Geometry& geometry = *disk.kind.geometry;
  for (uint8_t t = 1; t <= geometry.Tracks(); ++t) host::WriteLine(TrackLine(geometry, disk.errors, t));
  if (disk.half_tracks) host::WriteLine("Half tracks hold data; they are not read.");
  std::vector<uint8_t> bytes = cbm::DecodedImageBytes(*disk.image, disk.errors);
  if (disk.errors.empty()) return bytes;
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

std::vector<uint8_t> ToG64(const cbm::ImageKind& kind, std::vector<uint8_t> bytes) {
  const uint32_t size = kind.geometry->ImageSize();
  std::span<const uint8_t> errors;
  if (kind.error_bytes) errors = std::span<const uint8_t>(bytes).subspan(size);
  cbm::EncodedG64 encoded =
      cbm::EncodeG64(*kind.geometry, std::span<const uint8_t>(bytes).first(size), errors);
  if (const std::vector<cbm::Block>& fine = encoded.written_fine; !fine.empty()) {
    const cbm::Block first = fine.front();
    const int error = *cbm::DriveError(errors[*kind.geometry->BlockNumber(first)]);
    host::WriteLine(std::to_string(fine.size()) + (fine.size() == 1 ? " sector is" : " sectors are") +
                    " written as reading fine, as a G64 image has no form for " +
                    (fine.size() == 1 ? "its error" : "their errors") + " (the first, " + Where(first) +
                    ", error " + std::to_string(error) + ")");
  }
  return std::move(encoded.bytes);
}

// Writes the target whole under a name of its own beside it, then gives it the
// target's name: false when a target appeared meanwhile and replace is not set.
bool WriteWhole(const std::string& target, const std::vector<uint8_t>& bytes, bool replace) {
  std::string temporary;
  host::File file;
  for (int n = 1;; ++n) {
    temporary = target + ".imgconv-" + std::to_string(n);
    if (host::CreateNew(temporary, file, kSiteCreateTarget)) break;
  }
  host::RemoveIfUnfinished(temporary);
  host::WriteExact(file, bytes.data(), bytes.size(), kSiteWriteTarget);
  // On the medium before it takes the target's name: a power loss never leaves a
  // target whose bytes did not arrive.
  host::SyncData(file, kSiteSyncTarget);
  host::Close(file, kSiteCloseTarget);
  if (!host::MoveToName(temporary, target, replace, kSiteNameTarget)) {
    host::RemoveUnfinishedFiles();
    return false;
  }
  host::FinishedFiles();
  return true;
}

}  // namespace

char ErrorDigit(uint8_t error_byte) {
  if (error_byte <= 1) return '1';
  return "0123456789ABCDEF"[error_byte & 0x0F];
}

std::string TrackLine(const cbm::Geometry& geometry, std::span<const uint8_t> errors, uint8_t track) {
  std::string line = "Track " + std::to_string(track) + " ";
  for (uint8_t s = 0; s <= geometry.MaxSector(track); ++s) {
    line += errors.empty() ? '1' : ErrorDigit(errors[*geometry.BlockNumber({track, s})]);
  }
  return line;
}

int Run(const host::Invocation& invocation) {
  const std::optional<std::string> named = host::OneImageNamedBy(invocation.words.Word(1));
  if (!named) return host::kRefusalStatus;
  const std::string& source = *named;
  const std::string target = invocation.words.Word(2);
  const bool replace = invocation.Has("-f");
  std::optional<Kind> target_kind = KindOfName(target);
  if (!target_kind) return Refuse(target + ": the target's extension names its kind, .d64 or .g64");
  if (host::IsDevice(target)) {
    host::WriteErrorLine(host::DeviceRefusal(target));
    return host::kRefusalStatus;
  }

  std::vector<uint8_t> bytes;
  int status = 0;
  std::optional<uint64_t> length = cbm::ReadImageFile(source, bytes, status);
  if (!length) return status;
  const Kind source_kind = cbm::IsG64(bytes) ? Kind::kG64 : Kind::kD64;
  // A source that is no G64 is a D64 only by its length: a tape archive, any other
  // length, a D71 or a D81 is refused as what it is, whichever kind the target names.
  std::optional<cbm::ImageKind> kind;
  if (source_kind == Kind::kD64) {
    if (cbm::IsTapeArchive(bytes, *length)) {
      host::WriteErrorLine(cbm::TapeChangeRefusal(source));
      return host::kRefusalStatus;
    }
    kind = cbm::KindOfLength(*length);
    if (!kind) {
      host::WriteErrorLine(cbm::NotAnImageLine(*length));
      return host::kRefusalStatus;
    }
    if (kind->kind->name != cbm::kKindD64.name) {
      return Refuse(source + " is a " + std::string(kind->kind->name) +
                    " image, and a G64 image holds a single-sided 5.25\" disk");
    }
  }
  if (source_kind == *target_kind) {
    return Refuse(source + " is a " + (source_kind == Kind::kG64 ? "G64" : "D64") +
                  " image already: copy the file to make another");
  }
  if (!replace && host::Exists(target)) return Refuse(target + " already exists (-f replaces it)");

  std::vector<uint8_t> converted;
  if (source_kind == Kind::kG64) {
    cbm::ResolvedImage disk = cbm::ResolveImage(std::move(bytes), *length);
    if (!disk.image) {
      host::WriteErrorLine(disk.refusal);
      return host::kRefusalStatus;
    }
    converted = FromG64(disk);
  } else {
    if (*length < cbm::kD64.ImageSize()) {
      return Refuse("The image is " + cbm::WithThousands(*length) + " bytes, short of a whole disk's " +
                    cbm::WithThousands(cbm::kD64.ImageSize()));
    }
    converted = ToG64(*kind, std::move(bytes));
  }
  if (!WriteWhole(target, converted, replace)) return Refuse(target + " already exists (-f replaces it)");
  return 0;
}

}  // namespace imgconv
