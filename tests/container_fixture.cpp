/*
 * Builds T64 archives, P00-family containers and two disk images in memory. The image builders
 * start from a blank image, add directory entries with PutEntry and data with PutChain, then write
 * side sectors, record blocks, info blocks and the entry bytes that point to them straight into
 * the image. File contents come from Pattern with fixed seeds, so a test can make the expected
 * bytes again with the same call.
 */
#include "tests/container_fixture.h"

#include <algorithm>

namespace testing_support {
namespace {

void Put16(Bytes& bytes, size_t at, unsigned value) {
  // Low byte first; bits above the sixteenth are dropped, so 0x12345 is stored as 45 23.
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// A block that is no file's data: an info block or a record block (link $00 $FF).
uint8_t* LoneBlock(Bytes& image, int track, int sector) {
  uint8_t* block = image.data() + SectorOffset(track, sector);
  std::fill(block, block + 256, 0);
  block[1] = 0xFF;
  MarkUsed(image, track, sector);
  return block;
}

void PutInfoBlock(Bytes& image, int track, int sector, uint8_t seed) {
  uint8_t* block = LoneBlock(image, track, sector);
  block[2] = 3;  // a 24 by 21 icon
  block[3] = 21;
  block[4] = 0xBF;
  // The sum wraps at 256: seed 9 gives 14 at byte 5 and 8 at byte 255.
  for (int i = 5; i < 256; ++i) block[i] = static_cast<uint8_t>(seed + i);
}

}  // namespace

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  // i * 7 alone would repeat every 256 bytes; i / 251 shifts each repeat, so neighbouring blocks
  // differ and a swapped pair shows.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7 + i / 251);
  return bytes;
}

Bytes TapeArchive(const std::string& tape_name, const std::vector<TapeFile>& files,
                  std::optional<uint16_t> used) {
  // The directory gets its full size first, since data offsets are taken from the archive's length
  // as it grows.
  Bytes archive(0x40 + 32 * files.size(), 0);
  const std::string signature = "C64S tape image file";
  std::copy(signature.begin(), signature.end(), archive.begin());
  Put16(archive, 0x20, 0x0101);
  Put16(archive, 0x22, static_cast<unsigned>(files.size()));
  Put16(archive, 0x24,
        used ? *used : static_cast<unsigned>(std::count_if(files.begin(), files.end(), [](const TapeFile& f) {
          return f.kind == 1;
        })));
  // The name field is 24 bytes; a longer tape_name would run into the first directory entry.
  std::fill(archive.begin() + 0x28, archive.begin() + 0x40, ' ');
  std::copy(tape_name.begin(), tape_name.end(), archive.begin() + 0x28);
  for (size_t n = 0; n < files.size(); ++n) {
    const TapeFile& file = files[n];
    // An index, not an iterator, because the insert below can move the archive's storage.
    size_t at = 0x40 + 32 * n;
    // The length before the insert is where this data will start: files of 600 and 100 bytes lie
    // at 128 and 728. A given offset adds no data, so an entry can share another's bytes or point
    // past the end.
    uint32_t offset = file.offset ? *file.offset : static_cast<uint32_t>(archive.size());
    if (!file.offset) archive.insert(archive.end(), file.data.begin(), file.data.end());
    archive[at] = file.kind;
    archive[at + 1] = file.type;
    Put16(archive, at + 2, file.load);
    // The end is one past the last byte: 0x0801 plus 600 bytes gives 0x0A59.
    Put16(archive, at + 4, file.end ? *file.end : file.load + file.data.size());
    Put16(archive, at + 8, offset & 0xFFFF);
    Put16(archive, at + 10, offset >> 16);
    std::fill(archive.begin() + static_cast<std::ptrdiff_t>(at + 16),
              archive.begin() + static_cast<std::ptrdiff_t>(at + 32), ' ');
    std::copy(file.name.begin(), file.name.end(), archive.begin() + static_cast<std::ptrdiff_t>(at + 16));
  }
  return archive;
}

Bytes P00Container(const std::string& name, const Bytes& data, uint8_t record_length) {
  // The name starts at byte 8 and may take 16 bytes, which leaves byte 24 zero before the record
  // length.
  Bytes bytes(26, 0);
  const std::string signature = "C64File";
  std::copy(signature.begin(), signature.end(), bytes.begin());
  std::copy(name.begin(), name.end(), bytes.begin() + 8);
  bytes[25] = record_length;
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

Bytes TypesImage() {
  Bytes image = BlankImage("TYPES", "TY");
  // Each entry's block count must match its chain: 600 bytes fill 254 + 254 + 92, so three blocks.
  PutEntry(image, 1, 0, 0x82, 35, 16, "PROGRAM", 3);
  PutChain(image, {{35, 16}, {35, 15}, {35, 14}}, Pattern(600, 1));
  PutEntry(image, 1, 1, 0x81, 35, 13, "SEQUENTIAL", 1);
  PutChain(image, {{35, 13}}, Pattern(254, 2));
  PutEntry(image, 1, 2, 0x83, 35, 12, "USER", 2);
  PutChain(image, {{35, 12}, {35, 11}}, Pattern(300, 3));
  PutEntry(image, 1, 3, 0x80, 35, 10, "DELETED", 1);
  PutChain(image, {{35, 10}}, Pattern(10, 4));
  PutEntry(image, 1, 4, 0xC2, 35, 9, "LOCKED", 1);
  PutChain(image, {{35, 9}}, Pattern(1, 5));
  // A relative file of 2 data blocks and its side sector, records of 40 bytes.
  PutEntry(image, 1, 5, 0x84, 34, 16, "RELATIVE", 3);
  // 480 bytes are 12 records of 40, in blocks of 254 and 226; the entry's count of 3 includes the
  // side sector.
  PutChain(image, {{34, 16}, {34, 15}}, Pattern(480, 6));
  uint8_t* side = image.data() + SectorOffset(34, 14);
  std::fill(side, side + 256, 0);
  // Position of the last byte used: the block list starts at 16 and holds two pairs, so it ends at
  // 19.
  side[1] = 16 + 2 * 2 - 1;
  side[3] = 40;
  side[4] = 34;
  side[5] = 14;
  side[16] = 34;
  side[17] = 16;
  side[18] = 34;
  side[19] = 15;
  MarkUsed(image, 34, 14);
  uint8_t* entry = image.data() + SectorOffset(18, 1) + 32 * 5;
  entry[21] = 34;
  entry[22] = 14;
  entry[23] = 40;
  return image;
}

Bytes GeosImage() {
  Bytes image = BlankImage("GEOS", "GE");
  // The VLIR file: record block 35/16, info block 35/11.
  PutEntry(image, 1, 0, 0x83, 35, 16, "GEOS APP", 6);
  uint8_t* entry = image.data() + SectorOffset(18, 1);
  entry[21] = 35;
  entry[22] = 11;
  entry[23] = 1;
  entry[24] = 6;                                                     // an application
  for (int i = 25; i < 30; ++i) entry[i] = static_cast<uint8_t>(i);  // the date
  uint8_t* records = LoneBlock(image, 35, 16);
  // Track and sector of each record; 0, $FF marks one that does not exist, and the zeros after the
  // last pair end the list.
  const uint8_t pairs[] = {35, 15, 35, 13, 0, 0xFF, 35, 12};
  std::copy(std::begin(pairs), std::end(pairs), records + 2);
  PutChain(image, {{35, 15}, {35, 14}}, Pattern(300, 7));
  // An empty record still takes a block, so the entry counts 6: record block, info block and 2 + 1
  // + 1 for the records.
  PutChain(image, {{35, 13}}, {});
  PutChain(image, {{35, 12}}, Pattern(100, 8));
  PutInfoBlock(image, 35, 11, 9);
  // The sequential file: info block 34/16, data 34/15 and 34/14.
  PutEntry(image, 1, 1, 0x81, 34, 15, "GEOS DOC", 3);
  entry = image.data() + SectorOffset(18, 1) + 32;
  entry[21] = 34;
  entry[22] = 16;
  entry[24] = 7;  // a document
  PutInfoBlock(image, 34, 16, 10);
  PutChain(image, {{34, 15}, {34, 14}}, Pattern(400, 11));
  return image;
}

}  // namespace testing_support
