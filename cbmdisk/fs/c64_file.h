#pragma once
// A file as the C64 keeps it, away from any image: its directory entry and what its
// chains hold. The containers read into it and write from it, and the placing library
// (placing.h) writes it into an image, where its blocks get their places.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "cbmdisk/fs/directory.h"
#include "cbmdisk/layout/block.h"
#include "cbmdisk/layout/dir_entry.h"

namespace cbm {

// The data of one chain and the number of blocks it takes. A chain whose data fills
// its blocks exactly may end with a block that holds nothing; the count keeps that.
struct ChainData {
  std::vector<uint8_t> bytes;
  uint32_t blocks = 1;
};

// The blocks a chain of a size takes when nothing says otherwise: the 254-byte pieces
// rounded up, and one block for no data.
uint32_t BlocksFor(size_t size);
ChainData AsChain(std::vector<uint8_t> bytes);

// A GEOS VLIR file's record: a chain, or a pair with track 0 in the record block
// ($00 $FF for a record that does not exist), kept as it stands.
struct VlirRecord {
  std::optional<ChainData> chain;
  uint8_t absent = 0xFF;  // the pair's second byte when there is no chain
};

enum class Structure { kPlain, kRelative, kGeosSequential, kGeosVlir };

inline constexpr size_t kInfoBytes = kDataPerBlock;        // an info block's bytes 2 to 255
inline constexpr unsigned kVlirPairs = kDataPerBlock / 2;  // 127 records at most

struct C64File {
  // Bytes 2 to 31 as the directory holds them; the block addresses (3-4, 21-22) and the
  // count (30-31) are set where the file is written into an image.
  DirEntry entry{};
  Structure structure = Structure::kPlain;
  ChainData data;                          // plain, relative, GEOS sequential
  std::array<uint8_t, kInfoBytes> info{};  // GEOS
  std::vector<VlirRecord> records;         // VLIR: the records before the pair that ends the table

  uint8_t Type() const { return entry[kEntryType]; }
  DirSlot Slot() const { return DirSlot{{}, entry.data()}; }
  // Every block the file takes in an image of a 5.25" disk: data, side sectors, info
  // and record block.
  uint32_t Blocks() const;
};

// A directory entry for a file away from an image: its type byte, the name (16 bytes
// as the field holds them) and the rest 0.
DirEntry EntryFor(uint8_t type, const std::array<uint8_t, kEntryNameLength>& name);

// A GEOS file by its entry: byte 24 a GEOS file type, byte 23 0 or 1, not relative.
// The one rule for every reader; IsGeosFile (holdings.h) adds that its info block is
// a sector of the image.
bool IsGeosEntry(const uint8_t* entry);
inline bool IsGeosEntry(const DirEntry& entry) {
  return IsGeosEntry(entry.data());
}

}  // namespace cbm
