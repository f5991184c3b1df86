// Fuzz target: any bytes as a G64 image (the signature put in front when they lack
// it), decoded. The decoded disk is a whole D64 image of its kind with an error byte
// the drive can give for each sector, or none; written as a G64 again and decoded, it
// comes back the same, with the errors that have a form on the disk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cbmdisk/gcr/g64_decode.h"
#include "cbmdisk/gcr/g64_encode.h"
#include "cbmdisk/gcr/g64_layout.h"
#include "cbmdisk/layout/kind.h"

namespace {

// Ends the run on a failed check, naming its line.
void Require(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

// The error byte a sector has after a G64 of it is written and read back.
uint8_t WrittenBack(uint8_t error, cbm::Block block) {
  bool gives_id = block == cbm::kKindD64.header;
  if (error == 4 || error == 5 || error == 9) return error;
  if ((error == 2 || error == 11) && !gives_id) return error;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (!cbm::IsG64(bytes)) bytes.insert(bytes.begin(), cbm::kG64Signature.begin(), cbm::kG64Signature.end());
  cbm::G64Decoding decoding = cbm::DecodeG64(bytes);
  if (!decoding.disk) {
    Require(!decoding.fault.empty(), __LINE__);
    return 0;
  }
  const cbm::DecodedG64& disk = *decoding.disk;
  const cbm::Geometry& geometry = *disk.geometry;
  Require(disk.image.size() == geometry.ImageSize(), __LINE__);
  Require(disk.errors.empty() || disk.errors.size() == geometry.Blocks(), __LINE__);
  const uint8_t kErrors[] = {1, 2, 3, 4, 5, 6, 9, 11};
  for (uint8_t error : disk.errors)
    Require(std::find(std::begin(kErrors), std::end(kErrors), error) != std::end(kErrors), __LINE__);
  Require(disk.errors.empty() ||
              std::any_of(disk.errors.begin(), disk.errors.end(), [](uint8_t e) { return e != 1; }),
          __LINE__);

  cbm::EncodedG64 encoded = cbm::EncodeG64(geometry, disk.image, disk.errors);
  cbm::G64Decoding again = cbm::DecodeG64(encoded.bytes);
  Require(again.disk.has_value(), __LINE__);
  // A kind whose last tracks lost every header comes back as a smaller one.
  if (again.disk->geometry != disk.geometry) return 0;
  Require(again.disk->image == disk.image, __LINE__);
  for (uint8_t t = 1; t <= geometry.Tracks(); ++t) {
    for (uint8_t s = 0; s <= geometry.MaxSector(t); ++s) {
      size_t n = *geometry.BlockNumber({t, s});
      uint8_t error = disk.errors.empty() ? 1 : disk.errors[n];
      uint8_t back = again.disk->errors.empty() ? 1 : again.disk->errors[n];
      Require(back == WrittenBack(error, {t, s}), __LINE__);
    }
  }
  return 0;
}
