// The sector record decoder on records held in memory: what lands in TrackBuffer.

#include <gtest/gtest.h>
#include <memory>

#include "cbmdisk/layout/geometry.h"
#include "host/console.h"
#include "tests/zipcode_encoder.h"
#include "zipcode/run_state.h"
#include "zipcode/sector_record.h"

namespace {

using testing_support::Bytes;
using testing_support::FillRecord;
using testing_support::RawRecord;
using testing_support::RunLengthRecord;

// Feeds hand-built sector records to the decoder and checks its return code and the bytes it
// leaves in TrackBuffer. The fixture owns one run state; its Decode sets the track, attaches the
// records and decodes until they run out or one is refused, then copies out the slot asked for.
// Because decoded sectors stay in that state, table-driven tests call Reset before each case.
struct Decoded {
  int16_t result;
  Bytes sector;  // the 256 bytes of the record's slot
};

class SectorRecord : public ::testing::Test {
 protected:
  // TearDown undoes this, so the setting does not carry over into later tests of the same process.
  void SetUp() override { host::DiscardConsoleOutput(true); }
  void TearDown() override { host::DiscardConsoleOutput(false); }

  // A fresh run state for each case.
  void Reset() { run = std::make_unique<zipcode::RunState>(); }

  // Stops at the first non-zero result, so a refused record hides those after it. The slot picks
  // which 256 bytes are returned, not what is decoded: slot 4 is bytes 1024 to 1279.
  Decoded Decode(uint8_t track, const Bytes& records, int slot) {
    zipcode::RunState& state = *run;
    state.Track = track;
    state.MaxSector = cbm::kD64.MaxSector(track);
    state.Part.AttachMemory(records);
    int16_t result = 0;
    while (result == 0 && !state.Part.AtEnd(host::Site{0, 0})) result = zipcode::DecodeSectorRecord(state);
    auto begin = state.TrackBuffer.begin() + slot * 256;
    return {result, Bytes(begin, begin + 256)};
  }
  // GoogleTest builds a new fixture for each test, so a test with a single case needs no Reset.
  std::unique_ptr<zipcode::RunState> run = std::make_unique<zipcode::RunState>();
};

TEST_F(SectorRecord, RunLengthExpansion) {
  const uint8_t E = 0xEE;
  Bytes two_hundred(200, 0);
  // Neither letter equals the escape 0xEE, so all 200 bytes are literals.
  for (int i = 0; i < 200; ++i) two_hundred[i] = static_cast<uint8_t>(i % 2 ? 'x' : 'y');
  Bytes expected_200 = two_hundred;
  expected_200.resize(256, 0);
  Bytes ees(256, 0);
  // The escape serves as count and value too: 0xEE is 238, so bytes 0 to 237 are set and the last
  // 18 stay 0.
  std::fill_n(ees.begin(), E, E);
  struct Case {
    const char* what;
    Bytes record;
    Bytes sector;
  } cases[] = {
      {"L = 0 leaves the sector at 0", RunLengthRecord(0x85, 4, 0, E, {}), Bytes(256, 0)},
      {"a triple with N = 0 stores nothing", RunLengthRecord(0x85, 4, 4, E, {E, 0, 7, 'a'}),
       [] {
         // The empty triple must not move the write position either, so the literal after it lands
         // at byte 0.
         Bytes b(256, 0);
         b[0] = 'a';
         return b;
       }()},
      {"E, E, E stores E copies of E", RunLengthRecord(0x85, 4, 3, E, {E, E, E}), ees},
      {"200 literals leave 200 to 255 at 0", RunLengthRecord(0x85, 4, 200, E, two_hundred), expected_200},
      {"exactly 256 bytes", RunLengthRecord(0x85, 4, 6, E, {E, 255, 3, E, 1, 9}),
       [] {
         // 255 copies of 3 and one 9 make 256, the last byte that fits.
         Bytes b(256, 3);
         b[255] = 9;
         return b;
       }()},
      {"$C5: both method bits set is run-length", RunLengthRecord(0xC5, 4, 1, E, {'z'}),
       [] {
         // $C5 is $80 + $40 + track 5.
         Bytes b(256, 0);
         b[0] = 'z';
         return b;
       }()},
  };
  for (const Case& c : cases) {
    Reset();
    Decoded d = Decode(5, c.record, 4);
    EXPECT_EQ(d.result, 0) << c.what;
    EXPECT_EQ(d.sector, c.sector) << c.what;
  }
}

TEST_F(SectorRecord, MethodBitsAndSectorBounds) {
  Bytes raw(256);
  // Descending values differ at every position, so a shifted or reordered copy would show.
  for (int i = 0; i < 256; ++i) raw[i] = static_cast<uint8_t>(255 - i);
  struct Case {
    uint8_t track;
    Bytes record;
    int slot;
    // 0 for an accepted record, 1 for a corrupt one, whose slot must stay all zero.
    int16_t result;
    Bytes sector;
  } cases[] = {
      {35, FillRecord(0x63, 16, 0x42), 16, 0, Bytes(256, 0x42)},  // $63 in track 35: fill
      {35, RawRecord(0x23, 0, raw), 0, 0, raw},                   // $23 in track 35: raw
      {35, FillRecord(0x63, 17, 0x42), 17, 1, Bytes(256, 0)},     // 16 is the highest in 31-35
      {17, FillRecord(0x51, 20, 0x42), 20, 0, Bytes(256, 0x42)},  // 20 is accepted in track 17
      {18, FillRecord(0x52, 20, 0x42), 20, 1, Bytes(256, 0)},     // ... and corrupt in track 18
      {5, {0x06, 0, 1, 2, 3}, 0, 1, Bytes(256, 0)},               // $06 in track 5
  };
  for (const Case& c : cases) {
    Reset();
    Decoded d = Decode(c.track, c.record, c.slot);
    EXPECT_EQ(d.result, c.result) << int(c.track) << "/" << c.slot;
    EXPECT_EQ(d.sector, c.sector) << int(c.track) << "/" << c.slot;
  }
}

// A triple must lie wholly within the record's L bytes: one that starts in its last
// byte or two takes bytes of the next record as its count and value.
TEST_F(SectorRecord, TripleOverhangingItsRecordIsCorrupt) {
  // The data holds the whole triple although L counts less, so the bytes are there to read and
  // only L makes the record corrupt.
  const uint8_t E = 0xEE;
  struct Case {
    const char* what;
    Bytes record;
  } cases[] = {
      {"L = 2, the triple one byte over", RunLengthRecord(0x85, 4, 2, E, {E, 5, 'x'})},
      {"L = 1, the triple two bytes over", RunLengthRecord(0x85, 4, 1, E, {E, 5, 'x'})},
      {"a literal, then a triple one byte over", RunLengthRecord(0x85, 4, 3, E, {'a', E, 5, 'x'})},
  };
  for (const Case& c : cases) {
    Reset();
    EXPECT_EQ(Decode(5, c.record, 4).result, 1) << c.what;
  }
}

TEST_F(SectorRecord, SecondRecordOfASectorIsCorruptEvenWhenIdentical) {
  // $41 is a fill in track 1. The first record returns 0, so the loop goes on and the result is
  // the second one's.
  Bytes records = FillRecord(0x41, 3, 9);
  Bytes again = FillRecord(0x41, 3, 9);
  records.insert(records.end(), again.begin(), again.end());
  EXPECT_EQ(Decode(1, records, 3).result, 1);
}

TEST_F(SectorRecord, OverlongRunLengthNeverWritesOutsideItsSector) {
  const uint8_t E = 0x00;
  // The first asks for 765 bytes, the last for 257, just one too many.
  const Bytes overlong[] = {
      RunLengthRecord(0x85, 4, 9, E, {E, 255, 1, E, 255, 2, E, 255, 3}),
      RunLengthRecord(0x85, 4, 255, 0xEE, Bytes(255, 'L')),  // fine: 255 literals
      RunLengthRecord(0x85, 4, 6, E, {E, 200, 1, E, 57, 2}),
  };
  for (const Bytes& record : overlong) {
    Reset();
    // The marker 0xA5 is none of the values stored, so a stray write to another slot shows; slot 4
    // itself goes back to zeros.
    run->TrackBuffer.fill(0xA5);
    std::fill_n(run->TrackBuffer.begin() + 4 * 256, 256, 0);
    Decode(5, record, 4);
    for (size_t i = 0; i < run->TrackBuffer.size(); ++i) {
      if (i >= 4 * 256 && i < 5 * 256) continue;
      ASSERT_EQ(run->TrackBuffer[i], 0xA5) << "byte " << i;
    }
  }
}

}  // namespace
