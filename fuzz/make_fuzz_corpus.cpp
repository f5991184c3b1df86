// Writes seed inputs for the fuzz targets.
//   make_fuzz_corpus diskmend FOLDER    every sample image encoded in three record orders
//                                       as whole disks, and single tracks for the decoder
//   make_fuzz_corpus images FOLDER      whole images with directories and files, for
//                                       image_view_fuzz
//   make_fuzz_corpus round-trip FOLDER  the sample images, for zipcode_round_trip_fuzz
//   make_fuzz_corpus containers FOLDER  T64 archives, P00-family and CVT containers, for
//                                       container_fuzz (the first byte picks the kind)
//   make_fuzz_corpus g64 FOLDER         G64 images of the sample images, with faults, a
//                                       half track and 40 tracks, for g64_decode_fuzz
//   make_fuzz_corpus copy FOLDER        every kind of source behind copy_fuzz's two bytes
//                                       (the source kind, the target kind): images of
//                                       each kind with files of every structure and error
//                                       bytes, a G64, a T64, a TAP and each container
//   make_fuzz_corpus tap FOLDER         TAP files of programs and sequential files with
//                                       short leaders, noise, another loader's block, a
//                                       spoilt copy, a drifting speed, for tap_decode_fuzz

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "cbmdisk/fs/directory.h"
#include "containers/c64_file.h"
#include "containers/cvt.h"
#include "fuzz/memory_disk_io.h"
#include "tests/container_fixture.h"
#include "tests/g64_builder.h"
#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/sample_images.h"
#include "tests/tap_builder.h"
#include "tests/zipcode_encoder.h"

namespace {

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Four sectors that the image target tiles over a D81 from 40/0 on (its last byte
// picks that kind): a header, two maps and a directory that holds the partition SUB
// of tracks 20 to 25 and INNER of tracks 22 to 24, whose first four sectors are the
// same four again, so that SUB is a sub-directory that lists itself and INNER.
testing_support::Bytes SubdirectoryTile() {
  using namespace testing_support;
  KindImage blank(DiskKind::kD81, "SEED", "01");
  Bytes tile(blank.Sector(40, 0), blank.Sector(40, 0) + 4 * 256);
  auto partition = [&](int slot, const char* name, int track, int blocks) {
    uint8_t* e = tile.data() + 3 * 256 + 32 * slot;
    e[2] = 0x85, e[3] = static_cast<uint8_t>(track), e[4] = 0;
    std::fill_n(e + 5, 16, 0xA0);
    std::copy_n(name, std::strlen(name), e + 5);
    e[30] = static_cast<uint8_t>(blocks), e[31] = 0;
  };
  partition(0, "SUB", 20, 240);
  partition(1, "INNER", 22, 120);
  tile.back() = 3 << 3;
  return tile;
}

// Images with a directory: files of several sizes, a second directory sector, art,
// a chain that loops and one that crosses another.
std::vector<testing_support::Bytes> DirectoryImages() {
  using namespace testing_support;
  std::vector<Bytes> images;
  Bytes image = BlankImage("SEED", "01");
  std::vector<std::pair<int, int>> blocks;
  for (int s = 16; s >= 0; --s) blocks.emplace_back(35, s);
  PutEntry(image, 1, 0, 0x82, 35, 16, "BIG", 17);
  PutChain(image, blocks, Bytes(17 * 254 - 9, 0x41));
  PutEntry(image, 1, 1, 0x80, 0, 0, "----", 0);
  PutEntry(image, 1, 2, 0x84, 34, 16, "REL", 1);
  PutChain(image, {{34, 16}}, Bytes(50, 7));
  PutChain(image, {{34, 15}}, Bytes(20, 8));
  image[SectorOffset(18, 1) + 64 + 21] = 34;
  image[SectorOffset(18, 1) + 64 + 22] = 15;
  for (int slot = 3; slot < 8; ++slot) PutEntry(image, 1, slot, 0x81, 1, slot, "S", 1);
  image[SectorOffset(18, 1)] = 18;
  image[SectorOffset(18, 1) + 1] = 4;
  PutEntry(image, 4, 0, 0x83, 33, 0, "GEOS", 1);
  image[SectorOffset(18, 4) + 1] = 0xFF;
  image[SectorOffset(18, 4) + 23] = 1;
  image[SectorOffset(18, 4) + 24] = 5;
  images.push_back(image);
  Bytes looped = image;
  looped[SectorOffset(35, 0)] = 35;
  looped[SectorOffset(35, 0) + 1] = 10;
  images.push_back(looped);
  images.push_back(BlankImage());
  images.push_back(SubdirectoryTile());
  return images;
}

// Containers, each behind the byte that picks its kind in container_fuzz: 0 a T64, 1 a
// P00, 4 an R00, 6 a CVT.
std::vector<testing_support::Bytes> Containers() {
  using namespace testing_support;
  std::vector<Bytes> seeds;
  auto add = [&](uint8_t kind, const Bytes& bytes) {
    Bytes seed = {kind};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  };
  const std::optional<uint16_t> given;
  add(0, TapeArchive("SEED TAPE", {{"ONE", Pattern(600, 1), 1, 0x82, 0x0801, given, std::nullopt},
                                   {"", {}, 0, 0, 0, given, std::nullopt},
                                   {"TWO", Pattern(300, 2), 1, 0x81, 0x1000, 0xC3C6, std::nullopt},
                                   {"SNAP", Pattern(20, 3), 3, 0x82, 0x0801, given, std::nullopt}}));
  add(1, P00Container("PROGRAM", Pattern(700, 4)));
  add(4, P00Container("RECORDS", Pattern(400, 5), 40));
  cbm::MemoryDisk image(cbm::kD64, GeosImage());
  for (const cbm::DirSlot& entry : cbm::ReadDirectory(image).entries) {
    containers::Parsed<std::vector<uint8_t>> cvt =
        containers::WriteCvt(containers::ReadFromImage(image, entry).file);
    if (cvt) add(6, *cvt.value);
  }
  return seeds;
}

// Small TAP files: blocks behind leaders of 40 pulses, not the ROM's thousands.
std::vector<testing_support::Bytes> Tapes() {
  using namespace testing_support;
  constexpr unsigned kLeader = 40;
  std::vector<Bytes> seeds;
  TapBuilder tape;
  tape.Block(TapBuilder::Header(3, 0x0801, 0x0801 + 40, "PROGRAM"), kLeader);
  tape.Block(Pattern(40, 1), kLeader, {{3}, {}});
  tape.Noise(20, 1);
  tape.Block(TapBuilder::Header(4, 0x033C, 0x03FC, "TEXT"), kLeader);
  Bytes text(192, 0);
  text[0] = 2;
  for (size_t i = 1; i < 60; ++i) text[i] = static_cast<uint8_t>(i);
  tape.Block(text, kLeader);
  tape.Block(TapBuilder::Header(5, 0, 0, ""), kLeader);
  seeds.push_back(tape.Tap(1));
  seeds.push_back(tape.Tap(0, 0.92, 1.08, 0.03));
  TapBuilder other;
  other.OtherLoader(20, 2);
  other.Pause(300000);
  other.Block(TapBuilder::Header(1, 0x0801, 0x0803, "TWO"), kLeader, {{10}, {10}});
  other.Block({1, 2}, kLeader);
  seeds.push_back(other.Tap(1, 1.1, 1.1, 0.02));
  return seeds;
}

// Sources for copy_fuzz, each behind the byte of its kind in that target's table and a
// byte that picks the target (a D64, a 40-track D64, a D71, a D81; odd: a second pass
// replaces every file).
std::vector<testing_support::Bytes> CopySources() {
  using namespace testing_support;
  std::vector<Bytes> seeds;
  uint8_t target = 0;
  auto add = [&](uint8_t kind, const Bytes& bytes) {
    Bytes seed = {kind, static_cast<uint8_t>(target++ % 8)};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  };
  Bytes types = TypesImage();
  add(0, types);
  Bytes with_errors = types;
  with_errors.resize(174848 + 683, 1);
  with_errors[174848 + SectorOffset(35, 16) / 256] = 5;  // a file's block read with error 23
  with_errors[174848 + 3] = 9;                           // a free block with error 27
  add(1, with_errors);
  add(1, GeosImage());
  KindImage d81(DiskKind::kD81, "SEED", "81");
  d81.PutEntry(3, 0, 0x82, 1, 0, "ONE", 2);
  d81.PutChain({{1, 0}, {1, 1}}, Pattern(300, 1));
  d81.PutEntry(3, 1, 0x85, 20, 0, "PART", 40);
  add(5, d81.bytes);
  KindImage d71(DiskKind::kD71, "SEED", "71");
  d71.PutEntry(1, 0, 0x81, 36, 0, "SIDE TWO", 2);
  d71.PutChain({{36, 0}, {1, 0}}, Pattern(400, 2));
  add(4, d71.bytes);
  add(6, G64OfImage(types));
  const std::optional<uint16_t> given;
  add(7, TapeArchive("SEED TAPE", {{"ONE", Pattern(600, 1), 1, 0x82, 0x0801, given, std::nullopt},
                                   {"TWO", Pattern(300, 2), 1, 0x81, 0x1000, given, std::nullopt}}));
  add(8, Tapes().front());
  add(9, P00Container("PROGRAM", Pattern(700, 4)));
  add(10, P00Container("RECORDS", Pattern(400, 5), 40));
  for (const Bytes& container : Containers()) {
    if (container.front() == 6) add(11, Bytes(container.begin() + 1, container.end()));
  }
  add(12, Pattern(300, 6));
  add(13, Pattern(300, 7));
  add(14, Pattern(900, 8));
  return seeds;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: make_fuzz_corpus diskmend|images|round-trip|containers|copy|g64|tap FOLDER\n");
    return 1;
  }
  using namespace testing_support;
  std::string kind = argv[1];
  std::string folder = argv[2];
  int n = 0;
  if (kind == "images") {
    for (const Bytes& image : DirectoryImages()) Save(folder + "/image-" + std::to_string(n++), image);
    return 0;
  }
  if (kind == "g64") {
    const Bytes image = SampleImages().front().bytes;
    Save(folder + "/g64-" + std::to_string(n++), G64OfImage(image));
    std::map<std::pair<int, int>, SectorFault> faults = {
        {{1, 0}, SectorFault::kNoHeader},       {{1, 1}, SectorFault::kNoDataBlock},
        {{2, 0}, SectorFault::kDataChecksum},   {{2, 1}, SectorFault::kBadDataGroup},
        {{3, 0}, SectorFault::kBadHeaderGroup}, {{3, 1}, SectorFault::kHeaderChecksum},
        {{18, 1}, SectorFault::kOtherId},       {{20, 3}, SectorFault::kOtherTrack}};
    Bytes faulty = G64OfImage(image, faults);
    Save(folder + "/g64-" + std::to_string(n++), faulty);
    // Track 1.5 a copy of track 1.
    std::copy_n(faulty.begin() + 12, 4, faulty.begin() + 16);
    Save(folder + "/g64-" + std::to_string(n++), faulty);
    Bytes forty = image;
    forty.resize(196608, 0x5A);
    Save(folder + "/g64-" + std::to_string(n++), G64OfImage(forty));
    return 0;
  }
  if (kind == "copy") {
    for (const Bytes& seed : CopySources()) Save(folder + "/copy-" + std::to_string(n++), seed);
    return 0;
  }
  if (kind == "tap") {
    for (const Bytes& seed : Tapes()) Save(folder + "/tap-" + std::to_string(n++), seed);
    return 0;
  }
  if (kind == "containers") {
    for (const Bytes& seed : Containers()) Save(folder + "/container-" + std::to_string(n++), seed);
    return 0;
  }
  if (kind == "round-trip") {
    for (const SampleImage& image : SampleImages()) {
      Bytes input = {0};
      input.insert(input.end(), image.bytes.begin(), image.bytes.end());
      Save(folder + "/image-" + std::to_string(n++), input);
    }
    return 0;
  }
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
