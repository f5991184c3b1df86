// The choice of record for a sector, on hand-made sectors, and what diskmend's decoder
// makes of each record.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "host/console.h"
#include "zipcode/run_state.h"
#include "zipcode/sector_coder.h"
#include "zipcode/sector_record.h"

namespace {

using Sector = std::array<uint8_t, 256>;

// Decodes one record as track 5 sector 0 and returns the sector.
Sector Decode(const std::vector<uint8_t>& record) {
  zipcode::RunState state;
  state.Track = 5;
  state.MaxSector = 20;
  state.Part.AttachMemory(record);
  host::DiscardConsoleOutput(true);
  EXPECT_EQ(zipcode::DecodeSectorRecord(state), 0);
  host::DiscardConsoleOutput(false);
  Sector out;
  std::copy_n(state.TrackBuffer.begin(), 256, out.begin());
  return out;
}

// A sector of runs: n runs of the given lengths, values 1, 2, 3, ...
Sector Runs(const std::vector<size_t>& lengths) {
  Sector s{};
  size_t at = 0;
  uint8_t value = 1;
  for (size_t length : lengths) {
    std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(at), length, value++);
    at += length;
  }
  EXPECT_EQ(at, 256u);
  return s;
}

TEST(SectorCoder, ChoosesTheShortestFormAndDecodesBack) {
  struct Case {
    const char* what;
    Sector sector;
    char digit;
    size_t record_length;
  };
  Sector all_values;
  std::iota(all_values.begin(), all_values.end(), 0);
  Sector uniform;
  uniform.fill(0xE5);
  // 253 = 84 pairs of two different bytes (168) plus 85 literals... built from runs:
  // runs of 1 byte count 1 each, runs of 4+ count 3.
  std::vector<size_t> l253(250, 1);  // 250 literals
  l253.push_back(6);                 // one triple: 3 -> 253
  std::vector<size_t> l254(251, 1);
  l254.push_back(5);  // 251 + 3 = 254
  std::vector<size_t> long_runs = {100, 100, 56};
  const Case cases[] = {
      {"uniform", uniform, '2', 3},
      {"long runs", Runs(long_runs), '1', 4 + 9},
      {"L = 253", Runs(l253), '1', 4 + 253},
      {"L = 254", Runs(l254), '3', 258},
      {"255 then one", Runs({255, 1}), '1', 4 + 3 + 1},
      {"every value", all_values, '3', 258},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> record;
    char digit = zipcode::EncodeSector(5, 0, c.sector.data(), record);
    EXPECT_EQ(digit, c.digit);
    ASSERT_EQ(record.size(), c.record_length);
    EXPECT_EQ(record[0] & 0x3F, 5);
    EXPECT_EQ(record[1], 0);
    if (digit == '1') {
      EXPECT_EQ(record[0], 0x85);
      EXPECT_EQ(record[2], c.record_length - 4);
      uint8_t escape = record[3];
      EXPECT_EQ(std::count(c.sector.begin(), c.sector.end(), escape), 0) << "escape held by the sector";
    }
    EXPECT_EQ(Decode(record), c.sector);
  }
}

TEST(SectorCoder, RunsOfThreeStayLiteralsAndRunsOfFourAndFiveBecomeTriples) {
  // Values 1 to 4 are held, so the escape is 0. A triple for the run of three would
  // be just as long, so only the exact bytes tell the rule.
  std::vector<uint8_t> record;
  ASSERT_EQ(zipcode::EncodeSector(5, 2, Runs({3, 4, 5, 244}).data(), record), '1');
  const std::vector<uint8_t> expected = {0x85, 2, 12, 0, 1, 1, 1, 0, 4, 2, 0, 5, 3, 0, 244, 4};
  EXPECT_EQ(record, expected);
}

TEST(SectorCoder, RunLengthIsTheLeastTheRulesAllow) {
  // Runs of 1, 2 and 3 stay literals; 4 and more become one triple.
  EXPECT_EQ(zipcode::RunLengthDataLength(Runs({1, 2, 3, 4, 246}).data()), 1u + 2 + 3 + 3 + 3);
  Sector alternating;
  for (size_t i = 0; i < 256; ++i) alternating[i] = static_cast<uint8_t>(i % 2);
  EXPECT_EQ(zipcode::RunLengthDataLength(alternating.data()), 256u);
  std::vector<uint8_t> record;
  EXPECT_EQ(zipcode::EncodeSector(5, 0, alternating.data(), record), '3');
}

}  // namespace
