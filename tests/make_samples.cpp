// Writes the bundled sample data of the demo into a folder: the Zipcode disk
// "1!SAMPLE" to "4!SAMPLE" of a freshly formatted image, and two host files to copy
// into it, game.prg (600 bytes) and music.prg (2,000 bytes).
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
  std::string folder = argv[1];
  WriteZipcode(folder, "SAMPLE", EncodeZipcode(BlankImage("SAMPLE DISK", "01")));
  // A program file starts with its load address, low byte first.
  Bytes game = {0x01, 0x08};
  while (game.size() < 600) game.push_back(static_cast<uint8_t>(game.size() * 13));
  WriteFile(folder + "/game.prg", game);
  Bytes music = {0x00, 0x10};
  while (music.size() < 2000) music.push_back(static_cast<uint8_t>((music.size() / 7) ^ 0x5A));
  WriteFile(folder + "/music.prg", music);
  return 0;
}
