// Fuzz target: every kind of source IMGCOPY reads, its files placed by the placing
// library into a blank disk of each kind, and IMGCHECK's check of the source (with its
// error bytes) and of the target.
//   byte 0   the source: its host name, and for an image the kind and length (error
//            bytes or not) the rest is cut or padded to
//   byte 1   the target's kind, and whether a second pass replaces (-f) every file
//   the rest the source's bytes
// A read must end and stay within the bytes; a target never changes its length, and
// every file placed leaves it with no problem IMGCHECK finds: the writer never writes
// what the checker calls damage.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/format.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/placing.h"
#include "imgcopy/sources.h"
#include "report/check.h"

namespace {

struct SourceKind {
  const char* name;
  const cbm::Kind* image;  // an image of this kind: the bytes cut or padded to its length
  bool error_bytes;
};

constexpr SourceKind kSources[] = {
    {"DISK.D64", &cbm::kKindD64, false},
    {"DISK.D64", &cbm::kKindD64, true},
    {"DISK.D64", &cbm::kKindD64Forty, true},
    {"DISK.D64", &cbm::kKindD64FortyTwo, false},
    {"DISK.D71", &cbm::kKindD71, true},
    {"DISK.D81", &cbm::kKindD81, true},
    {"DISK.G64", nullptr, false},
    {"TAPE.T64", nullptr, false},
    {"TAPE.TAP", nullptr, false},
    {"FILE.P00", nullptr, false},
    {"FILE.R00", nullptr, false},
    {"FILE.cvt", nullptr, false},
    {"note.seq", nullptr, false},
    {"data.rel", nullptr, false},
    {"PLAIN", nullptr, false},
};

constexpr const cbm::Kind* kTargets[] = {&cbm::kKindD64, &cbm::kKindD64Forty, &cbm::kKindD71, &cbm::kKindD81};

void Require(bool holds) {
  if (!holds) std::abort();
}

// Places every file of the source; the target keeps its length.
void PlaceAll(cbm::MemoryDisk& target, const imgcopy::Source& source, bool replace) {
  const size_t length = target.Bytes().size();
  cbm::Placer placer(target);
  for (const imgcopy::Incoming& incoming : source.files) {
    if (!incoming.file) continue;
    cbm::FilePlacing placing;
    placing.replace = replace;
    (void)placer.Place(*incoming.file, placing);
  }
  placer.Commit();
  Require(target.Bytes().size() == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const SourceKind& kind = kSources[data[0] % std::size(kSources)];
  const cbm::Kind& target_kind = *kTargets[(data[1] >> 1) % std::size(kTargets)];
  const bool replace = (data[1] & 1) != 0;
  std::vector<uint8_t> bytes(data + 2, data + size);
  if (kind.image != nullptr) {
    const cbm::Geometry& geometry = *kind.image->geometry;
    bytes.resize(kind.error_bytes ? cbm::LengthWithErrorBytes(geometry) : geometry.ImageSize(), 0);
    // IMGCHECK's walk and its comparison with the map and the error bytes.
    cbm::ResolvedImage resolved = cbm::ResolveImage(bytes, bytes.size());
    Require(resolved.image.has_value() || !resolved.refusal.empty());
    if (resolved.image)
      (void)report::CheckImage(*resolved.image, cbm::Holdings(*resolved.image), resolved.errors);
  }
  const imgcopy::Source source = imgcopy::ReadSource(kind.name, std::move(bytes), {});

  cbm::MemoryDisk target(target_kind, cbm::FormattedImage(target_kind, "FUZZ", "01"));
  PlaceAll(target, source, false);
  if (replace) PlaceAll(target, source, true);
  const report::Findings found = report::CheckImage(target, cbm::Holdings(target));
  Require(found.problems.empty());
  return 0;
}
