// Writes the input data of the benchmark scripts.
//   make_bench_data raw-zipcode FOLDER NAME   a Zipcode disk of raw records only
//   make_bench_data blank FOLDER FILE         a blank formatted image
//   make_bench_data host-files FOLDER COUNT SIZE   COUNT files FILE0001.PRG ... of SIZE bytes

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/image_fixture.h"
#include "tests/zipcode_encoder.h"

int main(int argc, char** argv) {
  using namespace testing_support;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "raw-zipcode" && argc == 4) {
    std::mt19937 random(99);
    Bytes image(kImageSize);
    for (uint8_t& b : image) b = static_cast<uint8_t>(random());
    WriteZipcode(argv[2], argv[3], EncodeZipcode(image));
    return 0;
  }
  if (mode == "blank" && argc == 4) {
    WriteFile(std::string(argv[2]) + "/" + argv[3], BlankImage());
    return 0;
  }
  if (mode == "host-files" && argc == 5) {
    int count = std::atoi(argv[3]);
    size_t size = static_cast<size_t>(std::atol(argv[4]));
    for (int i = 1; i <= count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/FILE%04d.PRG", i);
      Bytes bytes(size);
      for (size_t j = 0; j < size; ++j) bytes[j] = static_cast<uint8_t>(i + j);
      WriteFile(argv[2] + std::string(name), bytes);
    }
    return 0;
  }
  std::fprintf(
      stderr,
      "usage: make_bench_data raw-zipcode FOLDER NAME | blank FOLDER FILE | host-files FOLDER COUNT SIZE\n");
  return 1;
}
