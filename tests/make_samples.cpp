// Writes the bundled sample data of the demo into a folder: the Zipcode disk
// "1!SAMPLE" to "4!SAMPLE" of a freshly formatted image.
// Usage: make_samples FOLDER

#include <cstdio>
#include <string>

#include "tests/image_fixture.h"
#include "tests/zipcode_encoder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples FOLDER\n");
    return 1;
  }
  using namespace testing_support;
  WriteZipcode(argv[1], "SAMPLE", EncodeZipcode(BlankImage("SAMPLE DISK", "01")));
  return 0;
}
