/*
 * Builds Commodore disk images as byte vectors for tests. The constructor lays down header and map
 * sectors, frees every mapped block, then takes back those the disk itself needs; entries, chains
 * and D81 sub-directories are written on top. Sector access rests on Offset, which adds up the
 * per-track sizes of the kind. Free-map access goes through CountOf and BitsOf, and the Mark
 * methods change bit and count together. The stack inside_ decides which directory track, and on a
 * D81 which maps, these calls reach, so Enter and Leave must be paired.
 */
#include "tests/kind_fixture.h"

#include <algorithm>

namespace testing_support {
namespace {

int FiveQuarterSectors(int track) {
  if (track > 35) track -= 35;  // the second side of a D71 repeats the first one's zones
  return MaxSectorOf(track) + 1;
}

// A D80's zones (a D82's second side repeats them from track 78).
int EightyFiftySectors(int track) {
  if (track > 77) track -= 77;
  return track <= 39 ? 29 : track <= 53 ? 27 : track <= 64 ? 25 : 23;
}

bool IsEightyFifty(DiskKind kind) {
  return kind == DiskKind::kD80 || kind == DiskKind::kD82;
}

// A D80's map sectors on track 38, with the first track each maps.
struct MapSector {
  int sector;
  int first;
};
// Listed in link order, each map covering up to 50 tracks; a D80 uses only the first two.
constexpr MapSector kEightyFiftyMaps[] = {{0, 1}, {3, 51}, {6, 101}, {9, 151}};

void PutText(uint8_t* at, size_t size, const std::string& text) {
  // Padding goes in first, so a short name ends in $A0 bytes; text beyond size is cut off.
  std::fill_n(at, size, 0xA0);
  for (size_t i = 0; i < text.size() && i < size; ++i) at[i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

int KindImage::Tracks() const {
  switch (kind_) {
    case DiskKind::kD64:
      return 35;
    case DiskKind::kD64Forty:
      return 40;
    case DiskKind::kD64FortyTwo:
      return 42;
    case DiskKind::kD71:
      return 70;
    case DiskKind::kD81:
      return 80;
    case DiskKind::kD80:
      return 77;
    case DiskKind::kD82:
      return 154;
  }
  return 0;
}

int KindImage::DirectoryTrack() const {
  // The innermost sub-directory entered wins, which redirects entries, links and the D81 maps to
  // it.
  if (!inside_.empty()) return inside_.back();
  return kind_ == DiskKind::kD81 ? 40 : IsEightyFifty(kind_) ? 39 : 18;
}

int KindImage::FirstDirectorySector() const {
  return kind_ == DiskKind::kD81 ? 3 : 1;
}

int KindImage::SectorsOf(int track) const {
  if (kind_ == DiskKind::kD81) return 40;
  if (IsEightyFifty(kind_)) return EightyFiftySectors(track);
  // Single-sided extra tracks have 17 sectors. A D71 is left out because its track 36 starts a
  // second side: its track 60 is sized as track 25.
  if (kind_ != DiskKind::kD71 && track > 35) return 17;
  return FiveQuarterSectors(track);
}

size_t KindImage::Offset(int track, int sector) const {
  size_t block = 0;
  // Neither argument is checked against the disk. On a D81, 40/3 gives (39 * 40 + 3) * 256 =
  // 400,128; the track after the last, with sector 0, gives the image size.
  for (int t = 1; t < track; ++t) block += static_cast<size_t>(SectorsOf(t));
  return (block + static_cast<size_t>(sector)) * 256;
}

// These totals leave out the whole directory track, although its spare sectors are free in the
// map. A D81 has 79 * 40 = 3160; a D80 has 2083 blocks less 29 on track 39 and 2 map sectors,
// 2052.
int KindImage::BlankFree() const {
  switch (kind_) {
    case DiskKind::kD64:
      return 664;
    case DiskKind::kD64Forty:
    case DiskKind::kD64FortyTwo:  // tracks 41 and 42 have no map
      return 749;
    case DiskKind::kD71:
      return 1328;
    case DiskKind::kD81:
      return 3160;
    case DiskKind::kD80:
      return 2052;
    case DiskKind::kD82:
      return 4133;
  }
  return 0;
}

uint8_t* KindImage::CountOf(int track) {
  if (kind_ == DiskKind::kD81) {
    // An entry is a count and five bytes of bits, so 40 of them from $10 fill the sector exactly.
    // Track 41 is the first entry of the second map.
    return Sector(DirectoryTrack(), track <= 40 ? 1 : 2) + 0x10 + 6 * ((track - 1) % 40);
  }
  if (IsEightyFifty(kind_)) {
    const int map = track <= 50 ? 0 : track <= 100 ? 1 : track <= 150 ? 2 : 3;
    if (kind_ == DiskKind::kD80 && map > 1) return nullptr;
    // An entry is a count and four bytes of bits. Track 60 lies in the map at 38/3, at byte 6 + 5
    // * (60 - 51) = 51.
    return Sector(38, kEightyFiftyMaps[map].sector) + 6 + 5 * (track - kEightyFiftyMaps[map].first);
  }
  if (track <= 35) return Sector(18, 0) + 4 * track;
  if (kind_ == DiskKind::kD71) return Sector(18, 0) + 0xDD + (track - 36);
  return track <= 40 ? Sector(18, 0) + 0xC0 + 4 * (track - 36) : nullptr;
}

uint8_t* KindImage::BitsOf(int track) {
  // The second side's bits lie apart from their counts, three bytes a track, so the count + 1 rule
  // below does not hold for them.
  if (kind_ == DiskKind::kD71 && track > 35) return Sector(53, 0) + 3 * (track - 36);
  uint8_t* count = CountOf(track);
  return count == nullptr ? nullptr : count + 1;
}

bool KindImage::IsFree(int track, int sector) {
  uint8_t* bits = BitsOf(track);
  // A set bit means free, lowest bit first: sector 17 is bit 1 of byte 2. A track without a map
  // reads as not free.
  return bits != nullptr && (bits[sector / 8] & (1u << (sector % 8))) != 0;
}

void KindImage::MarkUsed(int track, int sector) {
  // Stopping here keeps a block marked twice from lowering the count twice, and keeps the lines
  // below off a null map pointer.
  if (!IsFree(track, sector)) return;
  BitsOf(track)[sector / 8] &= static_cast<uint8_t>(~(1u << (sector % 8)));
  --*CountOf(track);
}

void KindImage::MarkFree(int track, int sector) {
  // The sector is not checked against the track's size, so one past the end would raise the count
  // wrongly.
  if (BitsOf(track) == nullptr || IsFree(track, sector)) return;
  BitsOf(track)[sector / 8] |= static_cast<uint8_t>(1u << (sector % 8));
  ++*CountOf(track);
}

KindImage::KindImage(DiskKind kind, const std::string& disk_name, const std::string& id) : kind_(kind) {
  // The zero fill matters: the map loop below sets bits and raises counts starting from 0.
  bytes.assign(Offset(Tracks() + 1, 0), 0);
  if (kind_ == DiskKind::kD81) {
    uint8_t* header = Sector(40, 0);
    header[0] = 40, header[1] = 3, header[2] = 'D';
    PutText(header + 0x04, 16, disk_name);
    header[0x14] = header[0x15] = 0xA0;
    // at() throws if the id has fewer than two characters; further ones are ignored.
    header[0x16] = static_cast<uint8_t>(id.at(0)), header[0x17] = static_cast<uint8_t>(id.at(1));
    header[0x18] = 0xA0, header[0x19] = '3', header[0x1A] = 'D', header[0x1B] = header[0x1C] = 0xA0;
    for (int side = 1; side <= 2; ++side) {
      uint8_t* map = Sector(40, side);
      map[0] = side == 1 ? 40 : 0, map[1] = side == 1 ? 2 : 0xFF;
      map[2] = 'D', map[3] = 0xBB, map[4] = header[0x16], map[5] = header[0x17], map[6] = 0xC0;
    }
  } else if (IsEightyFifty(kind_)) {
    uint8_t* header = Sector(39, 0);
    header[0] = 38, header[1] = 0, header[2] = 'C';
    PutText(header + 0x06, 16, disk_name);
    header[0x16] = header[0x17] = 0xA0;
    header[0x18] = static_cast<uint8_t>(id.at(0)), header[0x19] = static_cast<uint8_t>(id.at(1));
    header[0x1A] = 0xA0, header[0x1B] = '2', header[0x1C] = 'C';
    std::fill_n(header + 0x1D, 4, 0xA0);
    const int maps = kind_ == DiskKind::kD80 ? 2 : 4;
    for (int m = 0; m < maps; ++m) {
      uint8_t* map = Sector(38, kEightyFiftyMaps[m].sector);
      // Each map links to the next and the last to the directory at 39/1. Bytes 4 and 5 hold the
      // first track covered and the one after the last: 51 and 78 for a D80's second map.
      map[0] = static_cast<uint8_t>(m + 1 < maps ? 38 : 39);
      map[1] = static_cast<uint8_t>(m + 1 < maps ? kEightyFiftyMaps[m + 1].sector : 1);
      map[2] = 'C', map[4] = static_cast<uint8_t>(kEightyFiftyMaps[m].first);
      map[5] = static_cast<uint8_t>(m + 1 < maps ? kEightyFiftyMaps[m + 1].first : Tracks() + 1);
    }
  } else {
    uint8_t* bam = Sector(18, 0);
    bam[0] = 18, bam[1] = 1, bam[2] = 0x41;
    if (kind_ == DiskKind::kD71) bam[3] = 0x80;
    PutText(bam + 0x90, 16, disk_name);
    // The id and "2A" are written over this padding, so the bytes between them stay $A0.
    std::fill_n(bam + 0xA0, 11, 0xA0);
    bam[0xA2] = static_cast<uint8_t>(id.at(0)), bam[0xA3] = static_cast<uint8_t>(id.at(1));
    bam[0xA5] = '2', bam[0xA6] = 'A';
  }
  for (int track = 1; track <= Tracks(); ++track) {
    if (BitsOf(track) == nullptr) continue;
    for (int s = 0; s < SectorsOf(track); ++s) {
      BitsOf(track)[s / 8] |= static_cast<uint8_t>(1u << (s % 8));
      ++*CountOf(track);
    }
  }
  const int dir = DirectoryTrack();
  for (int s = 0; s <= FirstDirectorySector(); ++s) MarkUsed(dir, s);
  if (kind_ == DiskKind::kD71) {
    for (int s = 0; s < SectorsOf(53); ++s) MarkUsed(53, s);
  }
  if (IsEightyFifty(kind_)) {
    for (int m = 0; m < (kind_ == DiskKind::kD80 ? 2 : 4); ++m) MarkUsed(38, kEightyFiftyMaps[m].sector);
  }
  uint8_t* first = Sector(dir, FirstDirectorySector());
  first[0] = 0, first[1] = 0xFF;
}

void KindImage::PutEntry(int dir_sector, int slot, uint8_t type, int track, int sector,
                         const std::string& name, int blocks) {
  uint8_t* e = Sector(DirectoryTrack(), dir_sector) + 32 * slot;
  // Bytes 0 and 1 are spared because in slot 0 they are the sector's link to the next one.
  std::fill(e + 2, e + 32, 0);
  e[2] = type, e[3] = static_cast<uint8_t>(track), e[4] = static_cast<uint8_t>(sector);
  PutText(e + 5, 16, name);
  // Low byte first: 800 blocks are stored as $20, $03.
  e[30] = static_cast<uint8_t>(blocks & 0xFF), e[31] = static_cast<uint8_t>(blocks >> 8);
}

void KindImage::PutChain(const std::vector<std::pair<int, int>>& blocks, const Bytes& data) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    uint8_t* b = Sector(blocks[i].first, blocks[i].second);
    // Clamping lets blocks outnumber the data, the extra ones getting none; data beyond the last
    // block is dropped.
    size_t from = std::min(i * 254, data.size());
    size_t n = std::min<size_t>(254, data.size() - from);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), n, b + 2);
    if (i + 1 < blocks.size()) {
      b[0] = static_cast<uint8_t>(blocks[i + 1].first), b[1] = static_cast<uint8_t>(blocks[i + 1].second);
    } else {
      // The last block's second byte is the index of its last data byte: 300 bytes over two blocks
      // leave 46 in the second, so it holds 47.
      b[0] = 0, b[1] = static_cast<uint8_t>(n + 1);
    }
    MarkUsed(blocks[i].first, blocks[i].second);
  }
}

void KindImage::PutSubdirectory(int dir_sector, int slot, const std::string& name, int first_track,
                                int tracks) {
  PutEntry(dir_sector, slot, 0x85, first_track, 0, name, 40 * tracks);
  // Must run before Enter, while MarkUsed still reaches the map of the surrounding directory.
  for (int t = first_track; t < first_track + tracks; ++t) {
    for (int s = 0; s < 40; ++s) MarkUsed(t, s);
  }
  uint8_t* header = Sector(first_track, 0);
  // Clears header, both maps and first directory sector in one run, as they are adjacent. The
  // counts must start at 0 for MarkFree to add up.
  std::fill_n(header, 256 * 4, 0);
  header[0] = static_cast<uint8_t>(first_track), header[1] = 3, header[2] = 'D';
  PutText(header + 0x04, 16, name);
  header[0x14] = header[0x15] = 0xA0;
  header[0x16] = 'S', header[0x17] = 'D';
  header[0x18] = 0xA0, header[0x19] = '3', header[0x1A] = 'D', header[0x1B] = header[0x1C] = 0xA0;
  for (int half = 1; half <= 2; ++half) {
    uint8_t* map = Sector(first_track, half);
    map[0] = static_cast<uint8_t>(half == 1 ? first_track : 0), map[1] = half == 1 ? 2 : 0xFF;
    map[2] = 'D', map[3] = 0xBB, map[4] = 'S', map[5] = 'D', map[6] = 0xC0;
  }
  // From here to Leave the marks go to the maps just written. Tracks outside the partition are
  // never freed there, so they stay in use.
  Enter(first_track);
  for (int t = first_track; t < first_track + tracks; ++t) {
    for (int s = 0; s < 40; ++s) MarkFree(t, s);
  }
  for (int s = 0; s <= 3; ++s) MarkUsed(first_track, s);
  Leave();
  uint8_t* first = Sector(first_track, 3);
  first[0] = 0, first[1] = 0xFF;
}

void KindImage::LinkDirectory(int from_sector, int to_sector) {
  uint8_t* from = Sector(DirectoryTrack(), from_sector);
  from[0] = static_cast<uint8_t>(DirectoryTrack()), from[1] = static_cast<uint8_t>(to_sector);
  uint8_t* to = Sector(DirectoryTrack(), to_sector);
  // This ends the chain at to_sector, so several sectors must be linked in chain order; a link it
  // already had is lost.
  to[0] = 0, to[1] = 0xFF;
  MarkUsed(DirectoryTrack(), to_sector);
}

std::vector<std::string> WithSuperSideSectors(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    // Only this copy is stripped, so line endings and a trailing "<" survive in the result.
    std::string end = line;
    while (!end.empty() && (end.back() == '\r' || end.back() == '<' || end.back() == '\n')) end.pop_back();
    if (!end.ends_with("REL")) continue;
    const size_t digits = line.find(' ');
    std::string count = std::to_string(std::stoi(line.substr(0, digits)) + 1);
    // The count column is five wide and grows to keep one space: 99 becomes "100  ", 9999 becomes
    // "10000 ".
    const size_t width = std::max<size_t>(5, count.size() + 1);
    const size_t name = line.find_first_not_of(' ', digits);
    line = count + std::string(width - count.size(), ' ') + line.substr(name);
  }
  return lines;
}

}  // namespace testing_support
