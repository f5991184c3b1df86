// Writes the input data of the benchmark scripts.
//   make_bench_data raw-zipcode FOLDER NAME   a Zipcode disk of raw records only
//   make_bench_data blank FOLDER FILE         a blank formatted image
//   make_bench_data blank-d81 FOLDER FILE     a blank formatted D81
//   make_bench_data host-files FOLDER COUNT SIZE   COUNT files FILE0001.PRG ... of SIZE bytes
//   make_bench_data typical FOLDER FILE       a full image of typical contents: text,
//                                             program code, graphics with runs, and a
//                                             few sectors of noise and of zeros
//   make_bench_data full-directory FOLDER FILE  an image holding 144 files, 4 blocks each
//   make_bench_data full-d81 FOLDER FILE        a D81 holding 296 files, 10 blocks each

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/format.h"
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
  if (mode == "blank-d81" && argc == 4) {
    WriteFile(std::string(argv[2]) + "/" + argv[3], cbm::FormattedImage(cbm::kKindD81, "BLANK", "BL"));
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
  if (mode == "typical" && argc == 4) {
    std::mt19937 random(7);
    const std::string text =
        "10 PRINT \"HELLO, WORLD\" : GOTO 10 ; THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG ";
    Bytes image = BlankImage("TYPICAL", "TY");
    for (int track = 1; track <= 35; ++track) {
      if (track == 18) continue;
      for (int sector = 0; sector <= MaxSectorOf(track); ++sector) {
        uint8_t* b = image.data() + SectorOffset(track, sector);
        switch ((track * 7 + sector) % 6) {
          case 0:
          case 1:  // text
            for (int i = 0; i < 256; ++i)
              b[i] = static_cast<uint8_t>(text[(i + track * sector) % text.size()]);
            break;
          case 2:
          case 3:  // program code: a small alphabet of opcodes and addresses
            for (int i = 0; i < 256; ++i)
              b[i] = static_cast<uint8_t>("\xA9\x8D\x20\xD0\x4C\x60\x00\x10"[random() % 8]);
            break;
          case 4:  // graphics: runs of a few lengths
            for (int i = 0; i < 256;) {
              int run = 1 + static_cast<int>(random() % 12);
              uint8_t value = static_cast<uint8_t>(random() % 4 * 0x55);
              for (; run > 0 && i < 256; --run) b[i++] = value;
            }
            break;
          default:  // noise on odd tracks, zeros on even ones
            for (int i = 0; i < 256; ++i) b[i] = track % 2 ? static_cast<uint8_t>(random()) : 0;
        }
      }
    }
    WriteFile(std::string(argv[2]) + "/" + argv[3], image);
    return 0;
  }
  if (mode == "full-d81" && argc == 4) {
    // The directory in 40/3 to 40/39, each sector linked to the next; the files' blocks
    // in track order from track 1 on, passing by track 40.
    cbm::MemoryDisk image(cbm::kD81, cbm::FormattedImage(cbm::kKindD81, "FULL", "FD"));
    cbm::BlockMap map = cbm::ReadMap(image);
    std::vector<cbm::SectorBuffer> directory(37, cbm::SectorBuffer{});
    cbm::Block next{1, 0};
    for (unsigned n = 0; n < 296; ++n) {
      uint8_t* entry = directory[n / 8].data() + size_t{32} * (n % 8);
      entry[2] = 0x82;
      entry[3] = next.track;
      entry[4] = next.sector;
      char name[17];
      std::snprintf(name, sizeof name, "FILE%04u", n + 1);
      std::fill(entry + 5, entry + 21, 0xA0);
      std::copy(name, name + 8, entry + 5);
      entry[30] = 10;
      for (int b = 0; b < 10; ++b) {
        const cbm::Block block = next;
        (void)map.Take(block);
        next = next.sector < 39 ? cbm::Block{next.track, static_cast<uint8_t>(next.sector + 1)}
                                : cbm::Block{static_cast<uint8_t>(next.track == 39 ? 41 : next.track + 1), 0};
        cbm::SectorBuffer data{};
        data[0] = b < 9 ? next.track : 0;
        data[1] = b < 9 ? next.sector : 0xFF;
        image.WriteSector(block, data);
      }
    }
    for (unsigned i = 0; i < directory.size(); ++i) {
      directory[i][0] = i + 1 < directory.size() ? 40 : 0;
      directory[i][1] = i + 1 < directory.size() ? static_cast<uint8_t>(4 + i) : 0xFF;
      image.WriteSector({40, static_cast<uint8_t>(3 + i)}, directory[i]);
      (void)map.Take({40, static_cast<uint8_t>(3 + i)});
    }
    cbm::WriteMap(image, map);
    WriteFile(std::string(argv[2]) + "/" + argv[3], Bytes(image.Bytes().begin(), image.Bytes().end()));
    return 0;
  }
  if (mode == "full-directory" && argc == 4) {
    Bytes image = BlankImage("FULL", "FD");
    // The 18 directory sectors in their order of use.
    const int order[18] = {1, 4, 7, 10, 13, 16, 2, 5, 8, 11, 14, 17, 3, 6, 9, 12, 15, 18};
    int track = 35;
    int sector = MaxSectorOf(35);
    for (int n = 0; n < 144; ++n) {
      std::vector<std::pair<int, int>> blocks;
      while (blocks.size() < 4) {
        blocks.emplace_back(track, sector);
        if (--sector < 0) {
          track = track == 19 ? 17 : track - 1;
          sector = MaxSectorOf(track);
        }
      }
      char name[16];
      std::snprintf(name, sizeof name, "FILE%03d.PRG", n);
      PutEntry(image, order[n / 8], n % 8, 0x82, blocks[0].first, blocks[0].second, name, 4);
      PutChain(image, blocks, Bytes(900, static_cast<uint8_t>(n)));
    }
    for (int i = 0; i < 18; ++i) {
      uint8_t* d = image.data() + SectorOffset(18, order[i]);
      d[0] = i < 17 ? 18 : 0;
      d[1] = static_cast<uint8_t>(i < 17 ? order[i + 1] : 0xFF);
      MarkUsed(image, 18, order[i]);
    }
    WriteFile(std::string(argv[2]) + "/" + argv[3], image);
    return 0;
  }
  std::fprintf(stderr,
               "usage: make_bench_data raw-zipcode FOLDER NAME | blank FOLDER FILE | blank-d81 FOLDER FILE | "
               "host-files FOLDER COUNT SIZE"
               " | typical FOLDER FILE | full-directory FOLDER FILE\n");
  return 1;
}
