// Writes seed inputs for diskmend_fuzz: every sample image encoded in three record
// orders as whole disks, and single tracks for the decoder mode.
// Usage: make_fuzz_corpus FOLDER

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/memory_disk_io.h"
#include "tests/sample_images.h"
#include "tests/zipcode_encoder.h"

namespace {

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
    return 1;
  }
  using namespace testing_support;
  std::string folder = argv[1];
  int n = 0;
  for (const SampleImage& image : SampleImages()) {
    for (RecordOrder order : {RecordOrder::kReal, RecordOrder::kAscending, RecordOrder::kShuffled}) {
      ZipcodeDisk disk = EncodeZipcode(
          image.bytes, order, 3, image.block_escapes ? EscapeChoice::kBlockNumber : EscapeChoice::kRarest);
      std::array<std::vector<uint8_t>, 4> parts;
      for (int p = 0; p < 4; ++p) parts[p] = disk.parts[p];
      Save(folder + "/disk-" + std::to_string(n++), fuzzing::JoinParts(parts));
    }
    for (int track : {1, 18, 25, 35}) {
      std::string digits;
      Bytes records = EncodeTrack(image.bytes, track, RecordOrder::kReal, 1, digits,
                                  image.block_escapes ? EscapeChoice::kBlockNumber : EscapeChoice::kRarest);
      Bytes input = {0x80, static_cast<uint8_t>(track - 1)};
      input.insert(input.end(), records.begin(), records.end());
      Save(folder + "/track-" + std::to_string(n++), input);
    }
  }
  return 0;
}
