/*
 * Turns the bytes of a CVT container into a C64File and a C64File back into such bytes. ReadCvt
 * tests the signature, takes over the entry and the info block, then either keeps the rest as one
 * chain or walks the record table with one running offset into the data. WriteCvt lays the blocks
 * out in the same order and works out the table's pairs from the chains. Data cut short after the
 * fixed blocks does not fail a read: the file comes back with a line on what it lacks.
 */
#include "containers/cvt.h"

#include <algorithm>
#include <optional>
#include <string>

namespace containers {
namespace {

using cbm::kDataPerBlock;

// Stops before the version number, so a container with another version after these words is
// accepted too.
constexpr std::string_view kSignatureKind = " formatted GEOS file";
constexpr size_t kKindLength = 3;  // "PRG" or "SEQ"

// The data of a record of a number of blocks whose last block's byte 1 is last.
size_t RecordSize(uint8_t blocks, uint8_t last) {
  // last is the position of the last used byte in a 256-byte block whose data begins at byte 2, so
  // the pair 2, 47 means 254 + 46 = 300 bytes. A last of 0 or 1 adds nothing. blocks must not be
  // 0, or the subtraction wraps.
  return size_t{blocks - 1u} * kDataPerBlock + (last >= 2 ? last - 1u : 0u);
}

}  // namespace

bool HasCvtSignature(std::span<const uint8_t> bytes) {
  if (bytes.size() < kCvtSignature + kKindLength + kSignatureKind.size()) return false;
  auto kind = bytes.begin() + kCvtSignature;
  bool known = std::equal(kind, kind + kKindLength, kCvtProgramSignature.begin()) ||
               std::equal(kind, kind + kKindLength, kCvtSequentialSignature.begin());
  return known && std::equal(kSignatureKind.begin(), kSignatureKind.end(), kind + kKindLength);
}

Parsed<C64File> ReadCvt(std::span<const uint8_t> bytes) {
  if (!HasCvtSignature(bytes)) return Parsed<C64File>::Fail("it has no GEOS signature at $1E");
  if (bytes.size() < kCvtSequentialData) return Parsed<C64File>::Fail("its info block is cut short");
  C64File file;
  std::copy_n(bytes.begin() + kCvtEntry, cbm::kSlotSize - cbm::kEntryType,
              file.entry.begin() + cbm::kEntryType);
  if (!IsGeosEntry(file.entry)) return Parsed<C64File>::Fail("its entry is no GEOS file's");
  std::copy_n(bytes.begin() + kCvtInfoBlock, kInfoBytes, file.info.begin());
  // The entry's count says how many blocks the file took where it was written; a
  // container that holds fewer was cut short. (A chain that fills its blocks exactly
  // may count one block that holds nothing.)
  const uint32_t counted = file.entry[cbm::kEntryBlocksLow] | (file.entry[cbm::kEntryBlocksHigh] << 8);
  // Gives an empty line when nothing is missing; with 5 blocks counted and 3 there, 2 of its 5 are
  // reported.
  auto missing = [&](uint32_t there, bool block_boundary) -> std::string {
    if (counted <= there || (block_boundary && counted == there + 1)) return {};
    return std::to_string(counted - there) + " of its " + std::to_string(counted) +
           " blocks are missing: the container is cut short";
  };
  if (file.entry[cbm::kEntryGeosStructure] != cbm::kGeosVlir) {
    file.structure = Structure::kGeosSequential;
    file.data = AsChain({bytes.begin() + kCvtSequentialData, bytes.end()});
    // Made before the return moves file away, since it reads the file's blocks and data.
    std::string lacking = missing(file.Blocks(), file.data.bytes.size() % kDataPerBlock == 0);
    return {std::move(file), {}, std::move(lacking)};
  }
  file.structure = Structure::kGeosVlir;
  if (bytes.size() < kCvtRecordData) return Parsed<C64File>::Fail("its record block is cut short");
  // A record cut short keeps the bytes that are there; the records after it keep
  // their places in the table, with no data.
  size_t at = kCvtRecordData;
  std::optional<unsigned> cut;
  for (unsigned pair = 0; pair < kVlirPairs; ++pair) {
    const size_t at_pair = kCvtRecordBlock + 2 * static_cast<size_t>(pair);
    uint8_t blocks = bytes[at_pair];
    uint8_t last = bytes[at_pair + 1];
    if (blocks == 0 && last == 0) break;
    VlirRecord record;
    if (blocks == 0) {
      record.absent = last;
    } else {
      const size_t size = RecordSize(blocks, last);
      // at never passes the end of the bytes, because its step below is capped, so the subtraction
      // cannot wrap.
      const size_t there = std::min(bytes.size() - at, size);
      // Only the first cut record is named: from there on at stands at the end and later records
      // get no bytes.
      if (there < size && !cut) cut = pair;
      record.chain = AsChain({bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + there)});
      // A whole record keeps its pair's count, which its bytes alone need not show: 2, 1 is 254
      // bytes in two blocks, the second empty.
      if (there == size) record.chain->blocks = blocks;
      // Records start on block boundaries, so the step is whole blocks, not size. The cap allows
      // for the last record, which is stored without padding.
      at += std::min(bytes.size() - at, size_t{blocks} * kDataPerBlock);
    }
    file.records.push_back(std::move(record));
  }
  std::string lacking;
  if (cut) {
    lacking = "the container is cut short in record " + std::to_string(*cut) + " of " +
              std::to_string(file.records.size()) + ", the records after it lost";
  }
  return {std::move(file), {}, std::move(lacking)};
}

Parsed<std::vector<uint8_t>> WriteCvt(const C64File& file) {
  std::vector<uint8_t> bytes(kCvtSequentialData, 0);
  cbm::DirEntry entry = file.entry;
  entry[cbm::kEntryFirstTrack] = entry[cbm::kEntryFirstSector] = 0;
  entry[cbm::kEntrySideTrack] = entry[cbm::kEntrySideSector] = 0;
  uint32_t blocks = file.Blocks();
  entry[cbm::kEntryBlocksLow] = static_cast<uint8_t>(blocks & 0xFF);
  entry[cbm::kEntryBlocksHigh] = static_cast<uint8_t>(blocks >> 8);
  std::copy(entry.begin() + cbm::kEntryType, entry.end(), bytes.begin() + kCvtEntry);
  std::string_view signature =
      (file.Type() & cbm::kTypeMask) == cbm::kTypeSeq ? kCvtSequentialSignature : kCvtProgramSignature;
  std::copy(signature.begin(), signature.end(), bytes.begin() + kCvtSignature);
  std::copy(file.info.begin(), file.info.end(), bytes.begin() + kCvtInfoBlock);
  if (file.structure != Structure::kGeosVlir) {
    bytes.insert(bytes.end(), file.data.bytes.begin(), file.data.bytes.end());
    return {std::move(bytes), {}, {}};
  }
  // The added block is all zeros, so the first pair left unfilled below ends the table.
  bytes.resize(kCvtRecordData, 0);
  size_t end = bytes.size();  // the last data byte's end, where the file stops
  for (size_t n = 0; n < file.records.size() && n < kVlirPairs; ++n) {
    const VlirRecord& record = file.records[n];
    // Taken anew for each record, as the insert below can move the vector's storage.
    uint8_t* pair = bytes.data() + kCvtRecordBlock + 2 * n;
    if (!record.chain) {
      pair[0] = 0;
      pair[1] = record.absent;
      continue;
    }
    const ChainData& chain = *record.chain;
    if (chain.blocks > 0xFF)
      return Parsed<std::vector<uint8_t>>::Fail("record " + std::to_string(n) + " has more than 255 blocks");
    // 300 bytes in 2 blocks leave 46 in the last, stored as 47. An empty chain of one block gives
    // 1, which RecordSize reads back as no data.
    size_t in_last = chain.bytes.size() - static_cast<size_t>(chain.blocks - 1) * kDataPerBlock;
    pair[0] = static_cast<uint8_t>(chain.blocks);
    pair[1] = static_cast<uint8_t>(in_last + 1);
    size_t start = bytes.size();
    bytes.insert(bytes.end(), chain.bytes.begin(), chain.bytes.end());
    end = bytes.size();
    bytes.resize(start + size_t{chain.blocks} * kDataPerBlock, 0);
  }
  // Drops the zeros after the last record's data: a single record of 300 bytes was padded to 508
  // and is cut back to 300.
  bytes.resize(end);
  return {std::move(bytes), {}, {}};
}

}  // namespace containers
