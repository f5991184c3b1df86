/*
 * Lays out blank D71 and D81 images as flat byte vectors and reads or changes their free maps.
 * KindSectorOffset turns track and sector into a position, and MapEntry builds on it to find a
 * track's count and bits, which Free and KindMarkUsed change together. No state is kept between
 * calls: the caller passes the same kind with its image each time, and track and sector numbers
 * are not checked.
 */
#include "tests/kind_images.h"

#include <algorithm>

#include "tests/image_fixture.h"

namespace testing_support {
namespace {

// One side is 683 blocks of 256 bytes, so this is both where track 36 starts and half the size of
// a D71.
constexpr size_t kD71SecondSide = 174848;

// Where a track's count and its first map byte lie.
std::pair<size_t, size_t> MapEntry(OtherKind kind, int track) {
  // Six bytes a track, the count and then five of bits. Track 80 has index 39 and starts at $FA of
  // 40/2, so its bits end exactly with the sector.
  if (kind == OtherKind::kD81) {
    size_t map = KindSectorOffset(kind, 40, track <= 40 ? 1 : 2);
    size_t at = map + 0x10 + 6 * static_cast<size_t>((track - 1) % 40);
    return {at, at + 1};
  }
  if (track <= 35) return {kBamOffset + 4 * track, kBamOffset + 4 * track + 1};
  // Here count and bits lie in different sectors. Track 70 has its count at $FF, the last byte of
  // 18/0, and its bits at 102 of 53/0.
  return {kBamOffset + 0xDD + static_cast<size_t>(track - 36),
          KindSectorOffset(kind, 53, 0) + 3 * static_cast<size_t>(track - 36)};
}

// Raises the count without looking at the bit, so it may be called only once for a block in use.
void Free(OtherKind kind, Bytes& image, int track, int sector) {
  auto [count, bits] = MapEntry(kind, track);
  image[bits + sector / 8] |= static_cast<uint8_t>(1u << (sector % 8));
  ++image[count];
}

int DirectoryTrack(OtherKind kind) {
  return kind == OtherKind::kD81 ? 40 : 18;
}

}  // namespace

int KindMaxSector(OtherKind kind, int track) {
  if (kind == OtherKind::kD81) return 39;
  return MaxSectorOf(track > 35 ? track - 35 : track);
}

// Block 53/0 of a D71 is 18/0 of the second side: 174848 + 91392 = 266240.
size_t KindSectorOffset(OtherKind kind, int track, int sector) {
  if (kind == OtherKind::kD81)
    return (static_cast<size_t>(track - 1) * 40 + static_cast<size_t>(sector)) * 256;
  return track > 35 ? kD71SecondSide + SectorOffset(track - 35, sector) : SectorOffset(track, sector);
}

Bytes BlankKindImage(OtherKind kind) {
  if (kind == OtherKind::kD71) {
    Bytes image = BlankImage("DISK", "ID");
    // The added side is all zeros, which means no block free and counts of 0; the loop below then
    // frees what a blank disk offers.
    image.resize(2 * kD71SecondSide, 0);
    image[kBamOffset + 3] = 0x80;
    for (int track = 36; track <= 70; ++track) {
      if (track == 53) continue;  // the second side's map track, all in use
      for (int sector = 0; sector <= KindMaxSector(kind, track); ++sector) Free(kind, image, track, sector);
    }
    return image;
  }
  Bytes image(819200, 0);
  uint8_t* header = image.data() + KindSectorOffset(kind, 40, 0);
  const uint8_t head[] = {40, 3, 'D', 0, 'D', 'I', 'S', 'K'};
  std::copy(std::begin(head), std::end(head), header);
  // Pads the rest of the name and the fields after it, so it has to run before the id and DOS type
  // are set.
  std::fill(header + 8, header + 0x1D, 0xA0);
  header[0x16] = 'I';
  header[0x17] = 'D';
  header[0x19] = '3';
  header[0x1A] = 'D';
  for (int map = 1; map <= 2; ++map) {
    uint8_t* m = image.data() + KindSectorOffset(kind, 40, map);
    const uint8_t top[] = {static_cast<uint8_t>(map == 1 ? 40 : 0),
                           static_cast<uint8_t>(map == 1 ? 2 : 0xFF),
                           'D',
                           0xBB,
                           'I',
                           'D',
                           0xC0,
                           0};
    std::copy(std::begin(top), std::end(top), m);
  }
  for (int track = 1; track <= 80; ++track) {
    for (int sector = 0; sector < 40; ++sector) {
      // Sectors 0 to 3 of track 40 are the header, both maps and the first directory sector. Their
      // bits stay 0, and the track counts 36.
      if (track != 40 || sector > 3) Free(kind, image, track, sector);
    }
  }
  image[KindSectorOffset(kind, 40, 3) + 1] = 0xFF;
  return image;
}

bool KindBlockFree(OtherKind kind, const Bytes& image, int track, int sector) {
  return (image[MapEntry(kind, track).second + sector / 8] & (1u << (sector % 8))) != 0;
}

int KindFreeCount(OtherKind kind, const Bytes& image, int track) {
  return image[MapEntry(kind, track).first];
}

void KindMarkUsed(OtherKind kind, Bytes& image, int track, int sector) {
  // Without this test, marking a block twice would lower the count twice.
  if (!KindBlockFree(kind, image, track, sector)) return;
  auto [count, bits] = MapEntry(kind, track);
  image[bits + sector / 8] &= static_cast<uint8_t>(~(1u << (sector % 8)));
  --image[count];
}

void PutKindEntry(OtherKind kind, Bytes& image, int dir_sector, int slot, uint8_t type, int track, int sector,
                  const std::string& name, int blocks) {
  uint8_t* e = image.data() + KindSectorOffset(kind, DirectoryTrack(kind), dir_sector) + 32 * slot;
  // Zeros first, then the name's padding, then the fields. The block count is stored low byte
  // first: 300 becomes 44 and 1.
  std::fill(e + 2, e + 32, 0);
  std::fill(e + 5, e + 21, 0xA0);
  e[2] = type;
  e[3] = static_cast<uint8_t>(track);
  e[4] = static_cast<uint8_t>(sector);
  for (size_t i = 0; i < name.size() && i < 16; ++i) e[5 + i] = static_cast<uint8_t>(name[i]);
  e[30] = static_cast<uint8_t>(blocks & 0xFF);
  e[31] = static_cast<uint8_t>(blocks >> 8);
}

}  // namespace testing_support
