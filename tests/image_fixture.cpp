/*
 * Builds D64 images byte by byte, and reads and writes whole files so that tests can compare them.
 * BlankImage comes first; MarkUsed, PutEntry and PutChain then change that image in place. They do
 * not check their numbers, so track, sector and slot must lie on the disk.
 */
#include "tests/image_fixture.h"

#include <algorithm>
#include <filesystem>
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

// The tracks before the wanted one are summed by zone: 18/0 lies behind 17 tracks of 21 sectors,
// and 357 * 256 = 91392, which is kBamOffset.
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
    // A set bit means a free block: a track of 21 sectors gets FF FF 1F.
    for (int s = 0; s < sectors; ++s) entry[1 + s / 8] |= static_cast<uint8_t>(1u << (s % 8));
  }
  for (int i = 144; i <= 170; ++i) bam[i] = 0xA0;
  for (size_t i = 0; i < disk_name.size() && i < 16; ++i) bam[144 + i] = static_cast<uint8_t>(disk_name[i]);
  // at() throws when id has fewer than two characters.
  bam[162] = static_cast<uint8_t>(id.at(0));
  bam[163] = static_cast<uint8_t>(id.at(1));
  bam[165] = '2';
  bam[166] = 'A';
  // The bits must be set by now, since MarkUsed lowers the count only for a block still free:
  // track 18 goes from 19 to 17.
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

void PutEntry(Bytes& image, int dir_sector, int slot, uint8_t type, int track, int sector,
              const std::string& name, int blocks) {
  uint8_t* e = image.data() + SectorOffset(18, dir_sector) + 32 * slot;
  // Bytes 0 and 1 stay as they are, because in slot 0 they are the directory sector's own link.
  std::fill(e + 2, e + 32, 0);
  std::fill(e + 5, e + 21, 0xA0);
  e[2] = type;
  e[3] = static_cast<uint8_t>(track);
  e[4] = static_cast<uint8_t>(sector);
  for (size_t i = 0; i < name.size() && i < 16; ++i) e[5 + i] = static_cast<uint8_t>(name[i]);
  e[30] = static_cast<uint8_t>(blocks & 0xFF);
  e[31] = static_cast<uint8_t>(blocks >> 8);
}

void PutChain(Bytes& image, const std::vector<std::pair<int, int>>& blocks, const Bytes& data) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    uint8_t* b = image.data() + SectorOffset(blocks[i].first, blocks[i].second);
    size_t from = i * 254;
    // 300 bytes over two blocks go as 254 and 46, and the last link is 0, 47. A block past the end
    // of the data gets none and, if it is the last, the link 0, 1.
    size_t n = from < data.size() ? std::min<size_t>(254, data.size() - from) : 0;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(std::min(from, data.size())), n, b + 2);
    if (i + 1 < blocks.size()) {
      b[0] = static_cast<uint8_t>(blocks[i + 1].first);
      b[1] = static_cast<uint8_t>(blocks[i + 1].second);
    } else {
      b[0] = 0;
      b[1] = static_cast<uint8_t>(n + 1);
    }
    MarkUsed(image, blocks[i].first, blocks[i].second);
  }
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators take the bytes as they stand, without skipping white space.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::map<std::string, Bytes> ReadFolder(const std::string& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    files[file.path().filename().string()] = ReadFile(file.path().string());
  }
  return files;
}

}  // namespace testing_support
