// Writes the bundled sample data of the demo into a folder:
//   blank.d64  a freshly formatted image
// Usage: make_samples FOLDER

#include <cstdio>
#include <string>

#include "tests/image_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples FOLDER\n");
    return 1;
  }
  std::string folder = argv[1];
  testing_support::WriteFile(folder + "/blank.d64", testing_support::BlankImage("SAMPLE", "01"));
  return 0;
}
