#include "tests/image_fixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {
int MaxSectorOf(int track) {
  if (track <= 17) return 20;
  if (track <= 24) return 18;
  if (track <= 30) return 17;
  return 16;
}

size_t SectorOffset(int track, int sector) {
  size_t block = 0;
  for (int t = 1; t < track; ++t) block += static_cast<size_t>(MaxSectorOf(t) + 1);
  return (block + static_cast<size_t>(sector)) * 256;
}

Bytes BlankImage(const std::string& disk_name, const std::string& id) {
  Bytes image(kImageSize, 0);
  uint8_t* bam = image.data() + kBamOffset;
  bam[0] = 18;
  bam[1] = 1;
  bam[2] = 0x41;
  for (int track = 1; track <= 35; ++track) {
    int sectors = MaxSectorOf(track) + 1;
    uint8_t* entry = bam + 4 * track;
    entry[0] = static_cast<uint8_t>(sectors);
    for (int s = 0; s < sectors; ++s) entry[1 + s / 8] |= static_cast<uint8_t>(1u << (s % 8));
  }
  for (int i = 144; i <= 170; ++i) bam[i] = 0xA0;
  for (size_t i = 0; i < disk_name.size() && i < 16; ++i) bam[144 + i] = static_cast<uint8_t>(disk_name[i]);
  bam[162] = static_cast<uint8_t>(id.at(0));
  bam[163] = static_cast<uint8_t>(id.at(1));
  bam[165] = '2';
  bam[166] = 'A';
  MarkUsed(image, 18, 0);
  MarkUsed(image, 18, 1);
  image[SectorOffset(18, 1) + 1] = 0xFF;
  return image;
}

void MarkUsed(Bytes& image, int track, int sector) {
  uint8_t* entry = image.data() + kBamOffset + 4 * track;
  uint8_t bit = static_cast<uint8_t>(1u << (sector % 8));
  if ((entry[1 + sector / 8] & bit) != 0) {
    entry[1 + sector / 8] &= static_cast<uint8_t>(~bit);
    --entry[0];
  }
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace testing_support
