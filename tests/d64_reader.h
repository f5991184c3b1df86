#pragma once
// An independent reader of D64 images for tests, written from the image layout: it
// follows the directory chain from track 18 sector 1 and each file's block links,
// and checks that every block of a file is marked in use and that no block belongs
// to two files.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

struct ImageFile {
  std::string name;  // the stored name without its $A0 padding
  uint8_t type = 0;
  int dir_sector = 0;
  int dir_slot = 0;
  int first_track = 0;
  int first_sector = 0;
  int blocks = 0;                          // the entry's block count
  std::vector<std::pair<int, int>> chain;  // the blocks in link order
  Bytes data;
};

struct ImageContents {
  std::vector<ImageFile> files;
  std::vector<std::string> problems;  // empty for a sound image
};

ImageContents ReadImage(const Bytes& image);

}  // namespace testing_support
