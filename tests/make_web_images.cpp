// Writes the images the web page's test opens in a browser, into a folder: one of every
// kind the tools read (with the files of every type, GEOS files, a partition, error
// bytes, glyphs and reverse-video bytes in names) and damaged ones (broken and crossed
// chains, a stale map, a broken directory, lengths no kind has, a cut-off G64, an
// unreadable tape archive, a file too long for the page).
// Usage: make_web_images FOLDER

#include <cstdio>
#include <string>

#include "tests/container_fixture.h"
#include "tests/g64_builder.h"
#include "tests/image_fixture.h"
#include "tests/kind_fixture.h"
#include "tests/tap_builder.h"

namespace {

using namespace testing_support;

Bytes Data(size_t size, uint8_t seed) {
  return Pattern(size, seed);
}

// Names in the C64's graphics, a shifted letter, a control byte (shown in reverse)
// and a tail after the closing quote; directory art that shows the boot file again,
// and a loader's blocks that no file holds.
Bytes GlyphImage() {
  Bytes image = BlankImage("\xB0\xC0 DEMO \xC0\xAE", "DM");
  PutEntry(image, 1, 0, 0x82, 18, 5, "BOOT", 2);
  PutChain(image, {{18, 5}, {18, 6}}, Data(400, 1));
  const std::string art[] = {"\xB0\xC0\xC0\xAE", "\xDD\x12\xD3\x92\xDD", "\xAD\xC0\xC0\xBD"};
  for (int i = 0; i < 3; ++i) PutEntry(image, 1, 1 + i, 0x82, 18, 5, art[i], 0);
  PutEntry(image, 1, 4, 0x82, 35, 16, "\xC7\x41\x4D\x45", 1);
  PutChain(image, {{35, 16}}, Data(200, 2));
  PutEntry(image, 1, 5, 0x82, 35, 15, std::string("TAIL\xA0,8,1", 9), 1);
  PutChain(image, {{35, 15}}, Data(20, 3));
  PutEntry(image, 1, 6, 0x80, 0, 0, "----------------", 0);
  PutEntry(image, 1, 7, 0x82, 34, 16, "A<B>&\"C", 1);
  PutChain(image, {{34, 16}}, Data(30, 4));
  for (int s = 0; s < 4; ++s) MarkUsed(image, 20, s);
  return image;
}

// Every fault of a chain and a map: a link past the last track, two files on one
// block, a file never closed, a block held but free in the map and a count that
// disagrees with its map, and an entry with a count far off.
Bytes DamagedImage() {
  Bytes image = BlankImage("DAMAGED", "DA");
  PutEntry(image, 1, 0, 0x82, 35, 16, "BROKEN", 2);
  PutChain(image, {{35, 16}, {35, 15}}, Data(400, 5));
  image[SectorOffset(35, 15)] = 99;  // links to track 99
  image[SectorOffset(35, 15) + 1] = 0;
  PutEntry(image, 1, 1, 0x82, 34, 16, "FIRST", 2);
  PutChain(image, {{34, 16}, {34, 15}}, Data(300, 6));
  PutEntry(image, 1, 2, 0x82, 34, 14, "SECOND", 2);
  PutChain(image, {{34, 14}, {34, 15}}, Data(300, 7));
  PutEntry(image, 1, 3, 0x02, 33, 16, "SPLAT", 1);
  PutChain(image, {{33, 16}}, Data(10, 8));
  PutEntry(image, 1, 4, 0x81, 33, 15, "STALE", 9);
  PutChain(image, {{33, 15}}, Data(100, 9));
  image[kBamOffset + 4 * size_t{33} + 2] |= 0x80;  // 33/15 free again, the count as it was
  return image;
}

// A directory whose chain runs past its image: the listing breaks off after 8 entries.
Bytes BrokenDirectoryImage() {
  Bytes image = BlankImage("BROKEN DIR", "BD");
  for (int slot = 0; slot < 8; ++slot) {
    PutEntry(image, 1, slot, 0x82, 30, slot, "FILE" + std::to_string(slot), 1);
    PutChain(image, {{30, slot}}, Data(50, static_cast<uint8_t>(slot)));
  }
  image[SectorOffset(18, 1)] = 40;
  image[SectorOffset(18, 1) + 1] = 3;
  return image;
}

// A D64 with its error bytes: a held block and a free one read with errors.
Bytes ErrorBytesImage() {
  Bytes image = TypesImage();
  image.resize(kImageSize + 683, 1);
  image[kImageSize + SectorOffset(35, 16) / 256] = 5;  // error 23
  image[kImageSize + SectorOffset(19, 1) / 256] = 3;   // error 21
  return image;
}

Bytes KindWithFiles(DiskKind kind, int far_track) {
  KindImage image(kind, "KINDS", "KD");
  const int dir = image.DirectoryTrack();
  const int first = image.FirstDirectorySector();
  image.PutEntry(first, 0, 0x82, 1, 0, "NEAR", 2);
  image.PutChain({{1, 0}, {1, 1}}, Data(300, 1));
  image.PutEntry(first, 1, 0x81, far_track, 0, "FAR", 1);
  image.PutChain({{far_track, 0}}, Data(100, 2));
  image.PutEntry(first, 2, 0xC3, dir + 1, 0, "LOCKED USR", 1);
  image.PutChain({{dir + 1, 0}}, Data(10, 3));
  return image.bytes;
}

// A D81 with a sub-directory that holds a file, one of whose blocks its map calls free.
Bytes SubdirectoryImage() {
  KindImage image(DiskKind::kD81, "SUBS", "SB");
  image.PutSubdirectory(3, 0, "SUB", 20, 3);
  image.Enter(20);
  image.PutEntry(3, 0, 0x82, 22, 39, "INSIDE", 2);
  image.PutChain({{22, 39}, {21, 0}}, Data(300, 4));
  image.MarkFree(21, 0);
  image.Leave();
  return image.bytes;
}

// A D81 with a partition: an entry of type 5 over a whole track.
Bytes PartitionImage() {
  KindImage image(DiskKind::kD81, "PARTS", "PT");
  image.PutEntry(image.FirstDirectorySector(), 0, 0x82, 1, 0, "BOOT", 1);
  image.PutChain({{1, 0}}, Data(100, 4));
  image.PutEntry(image.FirstDirectorySector(), 1, 0x85, 50, 0, "AREA", 40);
  for (int s = 0; s < 40; ++s) image.MarkUsed(50, s);
  return image.bytes;
}

// A tape with a snapshot entry (passed by) and an end address its data disagrees with.
Bytes TapeWithFiles() {
  TapeFile first;
  first.name = "FIRST GAME";
  first.data = Data(1000, 1);
  TapeFile second = first;
  second.name = "SECOND";
  second.data = Data(300, 2);
  second.load = 0xC000;
  TapeFile snapshot = first;
  snapshot.name = "SNAPSHOT";
  snapshot.kind = 3;
  TapeFile lies = first;
  lies.name = "LIES";
  lies.data = Data(50, 4);
  lies.end = 0x2000;
  return TapeArchive("TAPE OF GAMES", {first, second, snapshot, lies});
}

// A D81 of 101 files of one name and type: IMGGET -p names 100 containers .P00 to .P99
// and gives up on the last.
Bytes SameNamesImage() {
  KindImage image(DiskKind::kD81, "SAME NAMES", "SN");
  for (int n = 0; n < 101; ++n) {
    const int dir_sector = image.FirstDirectorySector() + n / 8;
    if (n % 8 == 0 && n > 0) image.LinkDirectory(dir_sector - 1, dir_sector);
    image.PutEntry(dir_sector, n % 8, 0x82, 1 + n / 40, n % 40, "SAME", 1);
    image.PutChain({{1 + n / 40, n % 40}}, Data(10, static_cast<uint8_t>(n)));
  }
  return image.bytes;
}

// A tape as recorded: a program, a sequential file, noise, another loader's block,
// and a program whose bytes are spoilt in both copies.
Bytes RecordedTape() {
  TapBuilder tape;
  tape.Program("GAME", 0x0801, Data(500, 5));
  tape.Noise(200, 1);
  tape.Sequential("SCORES", Data(300, 6));
  tape.OtherLoader(40, 2);
  tape.Program("SPOILT", 0xC000, Data(100, 7), {{3, 10}, {3}});
  return tape.Tap(1, 1.0, 1.05, 0.02);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_web_images FOLDER\n");
    return 1;
  }
  const std::string folder = std::string(argv[1]) + "/";
  WriteFile(folder + "types.d64", TypesImage());
  WriteFile(folder + "geos.d64", GeosImage());
  WriteFile(folder + "glyphs.d64", GlyphImage());
  WriteFile(folder + "damaged.d64", DamagedImage());
  WriteFile(folder + "broken-directory.d64", BrokenDirectoryImage());
  WriteFile(folder + "error-bytes.d64", ErrorBytesImage());
  WriteFile(folder + "forty.d64", KindWithFiles(DiskKind::kD64Forty, 38));
  WriteFile(folder + "forty-two.d64", KindWithFiles(DiskKind::kD64FortyTwo, 42));
  WriteFile(folder + "sides.d71", KindWithFiles(DiskKind::kD71, 60));
  WriteFile(folder + "kinds.d81", KindWithFiles(DiskKind::kD81, 80));
  WriteFile(folder + "partition.d81", PartitionImage());
  WriteFile(folder + "subdirectory.d81", SubdirectoryImage());
  WriteFile(folder + "same-names.d81", SameNamesImage());
  WriteFile(folder + "faults.g64", G64OfImage(TypesImage(), {{{35, 16}, SectorFault::kDataChecksum},
                                                             {{20, 3}, SectorFault::kNoHeader}}));
  WriteFile(folder + "tape.t64", TapeWithFiles());
  WriteFile(folder + "recorded.tap", RecordedTape());
  WriteFile(folder + "kinds.d80", KindWithFiles(DiskKind::kD80, 77));
  WriteFile(folder + "kinds.d82", KindWithFiles(DiskKind::kD82, 154));
  // Short of a whole disk: a 35-track image read as far as it goes.
  Bytes cut = TypesImage();
  cut.resize(120000);
  WriteFile(folder + "cut.d64", cut);
  WriteFile(folder + "too-short.d64", Bytes(5000, 0));
  WriteFile(folder + "odd-length.d64", Bytes(180000, 0));
  Bytes g64 = G64OfImage(TypesImage());
  g64.resize(700);
  WriteFile(folder + "cut.g64", g64);
  Bytes tape = TapeWithFiles();
  tape.resize(40);
  WriteFile(folder + "cut.t64", tape);
  WriteFile(folder + "huge.d64", Bytes(size_t{16} << 20, 0));
  return 0;
}
