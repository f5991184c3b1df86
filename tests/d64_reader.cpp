/*
 * Turns the bytes of a 35-track image into its files and a list of problems in words. ReadImage
 * walks the directory sectors and hands each used entry to ReadChain, which adds the blocks and
 * data to that file. Both share one set of owned blocks across the whole image, so a block reached
 * twice is noticed within a file as well as between files.
 */
#include "tests/d64_reader.h"

#include <set>

#include "tests/image_fixture.h"
#include "tests/zipcode_encoder.h"

namespace testing_support {
namespace {

bool ValidBlock(int track, int sector) {
  return track >= 1 && track <= 35 && sector >= 0 && sector <= MaxSectorOf(track);
}

const uint8_t* Sector(const Bytes& image, int track, int sector) {
  return image.data() + SectorOffset(track, sector);
}

bool MarkedFree(const Bytes& image, int track, int sector) {
  const uint8_t* bam = Sector(image, 18, 0);
  // Each track has four bytes at 4 * track: a count, then three map bytes where a set bit means
  // free. 35/16 is bit 0 of byte 143.
  return (bam[4 * track + 1 + sector / 8] >> (sector % 8)) & 1;
}

void ReadChain(const Bytes& image, ImageFile& file, std::set<std::pair<int, int>>& owned,
               std::vector<std::string>& problems) {
  int track = file.first_track;
  int sector = file.first_sector;
  for (;;) {
    // Checked before the block is touched, so a bad link cannot read outside the image. Track 18
    // exists but holds the directory.
    if (!ValidBlock(track, sector) || track == 18) {
      problems.push_back(file.name + ": link to a block that holds no data " + std::to_string(track) + "/" +
                         std::to_string(sector));
      return;
    }
    // No block is entered twice, which also makes a looping chain end.
    if (!owned.insert({track, sector}).second) {
      problems.push_back(file.name + ": block " + std::to_string(track) + "/" + std::to_string(sector) +
                         " belongs to two files or loops");
      return;
    }
    if (MarkedFree(image, track, sector)) {
      problems.push_back(file.name + ": block " + std::to_string(track) + "/" + std::to_string(sector) +
                         " is not marked in use");
    }
    file.chain.push_back({track, sector});
    const uint8_t* block = Sector(image, track, sector);
    if (block[0] == 0) {
      if (block[1] < 1) problems.push_back(file.name + ": last block with a position below 1");
      // The second byte is the position of the last byte used and data starts at 2, so $FF means
      // 254 bytes and 1 means none.
      file.data.insert(file.data.end(), block + 2, block + 2 + (block[1] >= 1 ? block[1] - 1 : 0));
      return;
    }
    file.data.insert(file.data.end(), block + 2, block + 256);
    track = block[0];
    sector = block[1];
  }
}

}  // namespace

ImageContents ReadImage(const Bytes& image) {
  ImageContents contents;
  // Past this check every block that passes ValidBlock lies inside the image; a longer image is
  // accepted.
  if (image.size() < kImageSize) {
    contents.problems.push_back("image shorter than 683 blocks");
    return contents;
  }
  std::set<std::pair<int, int>> owned;
  std::set<int> seen_dir;
  int track = 18;
  int sector = 1;
  while (track != 0) {
    // Each directory sector is accepted once, so the walk ends after 18 sectors at most.
    if (track != 18 || sector < 1 || sector > 18 || !seen_dir.insert(sector).second) {
      contents.problems.push_back("directory chain leaves track 18 or loops at " + std::to_string(track) +
                                  "/" + std::to_string(sector));
      break;
    }
    const uint8_t* dir = Sector(image, track, sector);
    for (int slot = 0; slot < 8; ++slot) {
      const uint8_t* e = dir + 32 * slot;
      if (e[2] == 0) continue;
      ImageFile file;
      file.type = e[2];
      file.dir_sector = sector;
      file.dir_slot = slot;
      file.first_track = e[3];
      file.first_sector = e[4];
      for (int i = 5; i < 21 && e[i] != 0xA0; ++i) file.name += static_cast<char>(e[i]);
      file.blocks = e[30] | (e[31] << 8);
      ReadChain(image, file, owned, contents.problems);
      contents.files.push_back(std::move(file));
    }
    track = dir[0];
    sector = dir[1];
  }
  return contents;
}

}  // namespace testing_support
