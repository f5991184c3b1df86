// The containers over bytes built in code: what a T64 archive's directory really
// holds, P00-family and CVT containers read and written, and a file placed into an
// image in memory coming back as it went in.

#include <gtest/gtest.h>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/placing.h"
#include "containers/c64_file.h"
#include "containers/cvt.h"
#include "containers/p00.h"
#include "containers/t64.h"
#include "containers/tape_signature.h"
#include "tests/container_fixture.h"

namespace {

using namespace testing_support;
using containers::C64File;
using containers::Structure;

const std::optional<uint16_t> kStated;

TEST(Containers, TapeDirectoryTakesTheDataAsItLiesNotAsTheHeaderSays) {
  // A wrong end address, a free entry between files, a snapshot, a type that is no
  // valid one, two entries on the same data, an offset past the end, and a used count
  // of 9.
  Bytes archive = TapeArchive("MY TAPE",
                              {{"GAME", Pattern(600, 1), 1, 0x82, 0x0801, 0xC3C6, std::nullopt},
                               {"", {}, 0, 0, 0, kStated, std::nullopt},
                               {"TEXT", Pattern(100, 2), 1, 0x81, 0x1000, kStated, std::nullopt},
                               {"ODD TYPE", Pattern(50, 3), 1, 0x44, 0x2000, 0x2010, std::nullopt},
                               {"SNAP", Pattern(20, 4), 3, 0x82, 0x0801, kStated, std::nullopt},
                               {"ALIAS", {}, 1, 0x82, 0x0801, 0xC3C6, 0x40 + 32 * 7},
                               {"GONE", {}, 1, 0x82, 0x0801, 0x0900, 100000}},
                              9);
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(archive);
  ASSERT_TRUE(read) << read.error;
  const containers::T64Archive& tape = *read.value;
  EXPECT_EQ(tape.used_entries, 9);
  EXPECT_EQ(tape.Files(), 5u);
  ASSERT_EQ(tape.directory.size(), 7u);
  const struct {
    size_t entry;
    uint32_t length;
    uint8_t type;
    bool end_disagrees, shares_data, past_end;
  } cases[] = {
      {0, 600, 0x82, true, true, false},    // the end address is far off: the next offset wins
      {2, 100, 0x81, false, false, false},  // after the free entry
      {3, 16, 0x82, true, false, false},    // the shorter end address wins; $44 is a program
      {5, 600, 0x82, true, true, false},    // the same offset as GAME, up to the next one
      {6, 0, 0x82, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const containers::T64Entry& entry = tape.directory[c.entry];
    EXPECT_EQ(entry.length, c.length);
    EXPECT_EQ(entry.Type(), c.type);
    EXPECT_EQ(entry.end_disagrees, c.end_disagrees);
    EXPECT_EQ(entry.shares_data, c.shares_data);
    EXPECT_EQ(entry.past_end, c.past_end);
  }
  // As the C64 loads it: the load address first; its name padded with $A0.
  C64File game = tape.FileOf(tape.directory[0]);
  ASSERT_EQ(game.data.bytes.size(), 602u);
  EXPECT_EQ(game.data.bytes[0], 0x01);
  EXPECT_EQ(game.data.bytes[1], 0x08);
  EXPECT_TRUE(std::equal(game.data.bytes.begin() + 2, game.data.bytes.end(), Pattern(600, 1).begin()));
  EXPECT_EQ(game.Slot().Name(), "GAME");
  EXPECT_EQ(game.entry[cbm::kEntryName + 4], 0xA0);
  EXPECT_EQ(tape.directory[0].Entry()[cbm::kEntryBlocksLow], 3);  // 602 bytes
  EXPECT_EQ(containers::TapeName(tape), Bytes({'M', 'Y', ' ', 'T', 'A', 'P', 'E'}));

  EXPECT_FALSE(containers::ReadT64(Bytes(archive.begin(), archive.begin() + 40)));
  EXPECT_TRUE(containers::IsTapeArchive(archive));
  archive.resize(174848);
  EXPECT_FALSE(containers::IsTapeArchive(archive)) << "an image's length is an image";
}

// The entries of a tape as collections have them: a stored type no valid one is a
// program; an offset equal to the archive's length gives no data; a name padded with
// $00 is trimmed; a file the archive's end cuts off (its end address and the next
// offset agree where its data ends) says what it lacks.
TEST(Containers, TapeEntriesAtTheirEdges) {
  Bytes archive = TapeArchive("EDGES", {{"ODD", Pattern(30, 1), 1, 0x8A, 0x0801, kStated, std::nullopt},
                                        {"ZEROS", Pattern(40, 2), 1, 0x82, 0x0801, kStated, std::nullopt},
                                        {"CUT", Pattern(600, 3), 1, 0x82, 0x0801, kStated, std::nullopt},
                                        {"AT END", {}, 1, 0x82, 0x0801, 0x0802, std::nullopt}});
  const size_t zeros_name = 0x40 + 32 + 0x10;
  std::fill(archive.begin() + zeros_name + 5, archive.begin() + zeros_name + 16, 0);
  archive.resize(archive.size() - 200);  // CUT lacks 200 bytes; AT END's offset is past the end now
  Bytes at_end = archive;
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(archive);
  ASSERT_TRUE(read) << read.error;
  const std::vector<containers::T64Entry>& entries = read.value->directory;
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].Type(), 0x82) << "$8A is no valid type";
  EXPECT_EQ(read.value->FileOf(entries[1]).Slot().Name(), "ZEROS");
  EXPECT_EQ(entries[2].length, 400u);
  EXPECT_EQ(entries[2].missing, 200u);
  EXPECT_EQ(entries[2].MissingText(), "200 bytes of its data are missing: the archive ends before them");
  EXPECT_EQ(entries[2].Entry()[cbm::kEntryBlocksLow], 3) << "listed as the directory gives it";
  EXPECT_TRUE(entries[3].past_end);
  EXPECT_EQ(entries[0].missing + entries[1].missing, 0u);
  // An offset equal to the archive's length: past its end, no data.
  at_end.resize(entries[3].offset);
  read = containers::ReadT64(at_end);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read.value->directory[3].past_end);
  EXPECT_EQ(read.value->directory[2].missing, 0u) << "the end address and the next offset agree: whole";
  // A tape type that is no disk's is a program, and so is a REL file's, which no tape
  // can keep; an entry of another kind keeps its own.
  for (const auto& [stored, type] :
       std::vector<std::pair<uint8_t, uint8_t>>{{0x84, 0x82}, {0x02, 0x82}, {0x81, 0x81}, {0xC3, 0xC3}}) {
    containers::T64Entry entry;
    entry.stored_type = stored;
    EXPECT_EQ(entry.Type(), type) << int{stored};
  }
  // An archive that gives no entry count lists its used count; a tape name padded
  // with $00 is trimmed.
  Bytes uncounted =
      TapeArchive("NO COUNT", {{"ONE", Pattern(10, 4), 1, 0x82, 0x0801, kStated, std::nullopt},
                               {"TWO", Pattern(10, 5), 1, 0x82, 0x0801, kStated, std::nullopt}});
  uncounted[0x22] = uncounted[0x23] = 0;
  std::fill(uncounted.begin() + 0x28 + 8, uncounted.begin() + 0x40, 0);
  read = containers::ReadT64(uncounted);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value->Files(), 2u);
  EXPECT_EQ(containers::TapeName(*read.value), Bytes({'N', 'O', ' ', 'C', 'O', 'U', 'N', 'T'}));
}

TEST(Containers, TapeArchiveIsToldByItsOwnSignatureNotByC64Alone) {
  const struct {
    std::string start;
    bool tape;
  } cases[] = {
      {"C64S tape image file", true},
      {"C64S tape file", true},
      {"C64 tape image file", true},
      {"C64s TAPE FILE", true},
      {"C64S tape", true},
      {std::string("C64File\0", 8), false},
      {"C64-TAPE-RAW", false},
      {"C64S tap", false},
      {"C64", false},
      {"GCR-1541", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    Bytes bytes(c.start.begin(), c.start.end());
    EXPECT_EQ(containers::HasT64Signature(bytes), c.tape);
    bytes.resize(2000, 0);  // as a whole file of no image's length
    EXPECT_EQ(containers::IsTapeArchive(bytes), c.tape);
    EXPECT_EQ(cbm::IsTapeArchive(bytes, bytes.size()), c.tape) << "the image code asks the same test";
  }
}

TEST(Containers, P00FamilyKeepsNameTypeAndRecordLength) {
  const struct {
    std::string host_name;
    uint8_t type;
    uint8_t record_length;
  } cases[] = {
      {"A.P00", 0x82, 0}, {"B.s17", 0x81, 0}, {"C.U99", 0x83, 0}, {"D.R00", 0x84, 40}, {"E.D00", 0x80, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host_name);
    std::optional<uint8_t> type = containers::P00TypeOfName(c.host_name);
    ASSERT_TRUE(type);
    const Bytes bytes = P00Container("NAME\xA0TAIL", Pattern(300, c.type), c.record_length);
    containers::Parsed<C64File> read = containers::ReadP00(bytes, *type);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.value->Type(), c.type);
    EXPECT_EQ(read.value->Slot().Name(), "NAME");
    EXPECT_EQ(read.value->Slot().Tail(), "TAIL");
    EXPECT_EQ(read.value->structure == Structure::kRelative, c.record_length != 0);
    EXPECT_EQ(read.value->data.bytes, Pattern(300, c.type));
    EXPECT_EQ(containers::WriteP00(*read.value), bytes);
    EXPECT_EQ(containers::P00Extension(c.type, 7).substr(0, 2), "." + std::string(1, c.host_name[2] & ~0x20));
  }
  for (std::string name : {"A.PRG", "A.P0", "A.X00", "A.P0A", "P00", "A.P001"}) {
    EXPECT_FALSE(containers::P00TypeOfName(name)) << name;
  }
  EXPECT_FALSE(containers::ReadP00(P00Container("REL", {}, 0), cbm::kTypeRel)) << "no record length";
  EXPECT_FALSE(containers::ReadP00(Bytes(20, 0), cbm::kTypePrg));
  EXPECT_TRUE(containers::ReadP00(P00Container("EMPTY", {}), cbm::kTypeSeq)) << "a file of no bytes";
  Bytes wrong = P00Container("X", {});
  wrong[0] = 'D';
  EXPECT_FALSE(containers::ReadP00(wrong, cbm::kTypePrg));
}

// Reads every entry of an image as a file.
std::vector<C64File> FilesOf(const cbm::MemoryDisk& image) {
  std::vector<C64File> files;
  for (const cbm::DirSlot& entry : cbm::ReadDirectory(image).entries) {
    containers::FileFromImage read = containers::ReadFromImage(image, entry);
    EXPECT_EQ(read.chain.end, cbm::ChainEnd::kComplete);
    files.push_back(read.file);
  }
  return files;
}

TEST(Containers, GeosFilesGoIntoCvtAndBackIntoAnImageAsTheyWere) {
  cbm::MemoryDisk image(cbm::kD64, GeosImage());
  std::vector<C64File> files = FilesOf(image);
  ASSERT_EQ(files.size(), 2u);
  const C64File& vlir = files[0];
  ASSERT_EQ(vlir.structure, Structure::kGeosVlir);
  ASSERT_EQ(vlir.records.size(), 4u);
  EXPECT_EQ(vlir.records[1].chain->bytes.size(), 0u);  // empty
  EXPECT_FALSE(vlir.records[2].chain);                 // does not exist
  EXPECT_EQ(vlir.records[2].absent, 0xFF);
  EXPECT_EQ(vlir.Blocks(), 6u);
  EXPECT_EQ(files[1].structure, Structure::kGeosSequential);

  containers::Parsed<Bytes> cvt = containers::WriteCvt(vlir);
  ASSERT_TRUE(cvt);
  const Bytes& bytes = *cvt.value;
  const std::string signature(bytes.begin() + 0x1E, bytes.begin() + 0x1E + 28);
  EXPECT_EQ(signature, "PRG formatted GEOS file V1.0");
  EXPECT_EQ(bytes[1] | bytes[2], 0) << "no block address";
  EXPECT_EQ(bytes[21 - 2] | bytes[22 - 2], 0);
  const Bytes pairs(bytes.begin() + 2 * 254, bytes.begin() + 2 * 254 + 10);
  EXPECT_EQ(pairs, Bytes({2, 47, 1, 1, 0, 0xFF, 1, 101, 0, 0}));
  // Two blocks of the first record stored whole, one empty block, then the last
  // record up to its last byte.
  EXPECT_EQ(bytes.size(), 3 * 254 + 2 * 254 + 254 + 100u);
  EXPECT_EQ(bytes[3 * 254 + 300], 0);
  containers::Parsed<Bytes> sequential = containers::WriteCvt(files[1]);
  ASSERT_TRUE(sequential);
  EXPECT_EQ(std::string(sequential.value->begin() + 0x1E, sequential.value->begin() + 0x21), "SEQ");
  EXPECT_EQ(sequential.value->size(), 2 * 254 + 400u);
  // A record's pair counts its blocks in one byte: 255 at most.
  C64File long_record = vlir;
  long_record.records[0].chain = containers::AsChain(Bytes(255 * 254, 1));
  EXPECT_TRUE(containers::WriteCvt(long_record));
  long_record.records[0].chain = containers::AsChain(Bytes(256 * 254, 1));
  EXPECT_FALSE(containers::WriteCvt(long_record));
  // A record of two blocks whose second holds nothing keeps them; one of a single byte
  // has it.
  Bytes odd_records = bytes;
  odd_records[2 * 254 + 1] = 1;
  odd_records[2 * 254 + 7] = 2;
  containers::Parsed<C64File> odd = containers::ReadCvt(odd_records);
  ASSERT_TRUE(odd) << odd.error;
  EXPECT_EQ(odd.value->records[0].chain->blocks, 2u);
  EXPECT_EQ(odd.value->records[0].chain->bytes.size(), 254u);
  EXPECT_EQ(odd.value->records[3].chain->bytes.size(), 1u);
  // A sequential file cut where one of its blocks ends may have ended there: its count
  // allows one empty block more.
  const Bytes& seq = *sequential.value;
  EXPECT_EQ(containers::ReadCvt(Bytes(seq.begin(), seq.begin() + 3 * 254)).missing, "");
  EXPECT_EQ(containers::ReadCvt(Bytes(seq.begin(), seq.begin() + 3 * 254 - 1)).missing,
            "1 of its 3 blocks are missing: the container is cut short");

  // Back into a blank image: the same records and info block, the same CVT.
  cbm::MemoryDisk copy(cbm::kD64, BlankImage());
  cbm::Placer placer(copy);
  for (const Bytes& container : {bytes, *sequential.value}) {
    containers::Parsed<C64File> read = containers::ReadCvt(container);
    ASSERT_TRUE(read) << read.error;
    ASSERT_EQ(placer.Place(*read.value), cbm::Outcome::kCopied);
  }
  placer.Commit();
  std::vector<C64File> copied = FilesOf(copy);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[0].info, vlir.info);
  ASSERT_EQ(copied[0].records.size(), 4u);
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(copied[0].records[n].chain.has_value(), vlir.records[n].chain.has_value());
    if (vlir.records[n].chain) {
      EXPECT_EQ(copied[0].records[n].chain->bytes, vlir.records[n].chain->bytes);
    }
  }
  EXPECT_EQ(*containers::WriteCvt(copied[0]).value, bytes);
  EXPECT_EQ(*containers::WriteCvt(copied[1]).value, *sequential.value);
  cbm::DirSlot entry = cbm::ReadDirectory(copy).entries[0];
  EXPECT_EQ(entry.Blocks(), 6);
  // The info block and the record block end no chain: their links are 0/$FF.
  for (cbm::Block single : {entry.Side(), entry.First()}) {
    EXPECT_EQ(copy.Sector(single)[0], 0);
    EXPECT_EQ(copy.Sector(single)[1], 0xFF);
  }
  EXPECT_TRUE(
      std::equal(entry.bytes + 23, entry.bytes + 30, cbm::ReadDirectory(image).entries[0].bytes + 23));

  // Containers cut short or with no signature are refused.
  for (size_t size : {size_t{100}, size_t{254 + 10}}) {
    EXPECT_FALSE(containers::ReadCvt(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size))))
        << size;
  }
  // Cut in a record: what is there, and what is missing.
  containers::Parsed<C64File> cut = containers::ReadCvt(Bytes(bytes.begin(), bytes.begin() + 3 * 254 + 200));
  ASSERT_TRUE(cut) << cut.error;
  EXPECT_EQ(cut.missing, "the container is cut short in record 0 of 4, the records after it lost");
  ASSERT_EQ(cut.value->records.size(), 4u);
  EXPECT_EQ(cut.value->records[0].chain->bytes,
            Bytes(bytes.begin() + 3 * 254, bytes.begin() + 3 * 254 + 200));
  EXPECT_EQ(cut.value->records[3].chain->bytes.size(), 0u);
  Bytes unsigned_cvt = bytes;
  unsigned_cvt[0x1E + 4] = 'X';
  EXPECT_FALSE(containers::ReadCvt(unsigned_cvt));
  Bytes not_geos = bytes;
  not_geos[24 - 2] = 0;  // the entry's GEOS file type
  EXPECT_FALSE(containers::ReadCvt(not_geos));
}

}  // namespace
