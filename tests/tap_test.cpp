// Tapes as recorded: TAP files built pulse by pulse as real tapes have them (a drifting
// speed, jitter, noise, another loader's block, bytes spoilt in one copy or both) read
// into their files, and the writers of TAP and T64 files read back by their readers.

#include <gtest/gtest.h>

#include "containers/t64.h"
#include "containers/t64_write.h"
#include "containers/tap.h"
#include "tests/container_fixture.h"
#include "tests/tap_builder.h"

namespace {

using namespace testing_support;
using containers::C64File;
using containers::TapEvent;
using containers::TapImage;

// Cuts the name at its first $A0, the padding; a name that fills all 16 bytes has none and is
// returned whole.
std::string NameOf(const std::array<uint8_t, 16>& name) {
  std::string text(name.begin(), name.end());
  return text.substr(0, text.find('\xA0'));
}

// Builds a file as the writers take it, with the type byte as a directory holds it ($82 a closed
// program) and the name padded with $A0. The name must fit in 16 bytes.
C64File Plain(uint8_t type, const std::string& name, Bytes bytes) {
  std::array<uint8_t, 16> field;
  field.fill(0xA0);
  std::copy(name.begin(), name.end(), field.begin());
  C64File file;
  file.entry = containers::EntryFor(type, field);
  file.data = containers::AsChain(std::move(bytes));
  return file;
}

unsigned Count(const TapImage& tape, TapEvent event) {
  return static_cast<unsigned>(
      std::count_if(tape.findings.begin(), tape.findings.end(),
                    [&](const containers::TapFinding& f) { return f.event == event; }));
}

// A tape as a collection holds one: a program whose data block's first copy is
// spoilt, noise, another loader's block behind a pause, a sequential file of three
// blocks and a second program.
TapBuilder RecordedTape() {
  TapBuilder tape;
  // The indices count from 0, so 699 is the last data byte and 700 would be the check byte. The
  // repeat is whole, so all three can be mended.
  tape.Program("FIRST", 0x0801, Pattern(700, 1), {{5, 300, 699}, {}});
  tape.Noise(40, 7);
  tape.Pause(400000);
  tape.OtherLoader(300, 9);
  tape.Pause(400000);
  tape.Sequential("NOTES", Pattern(450, 2));
  tape.Noise(25, 8);
  // One byte is the shortest data block a program can have here; HeaderRefusals also relies on how
  // short it is when it cuts the tape.
  tape.Program("LAST ONE", 0xC000, Pattern(1, 3));
  return tape;
}

// Writes the same pulses in both versions, with steady and drifting speeds, and expects the same
// files and the same counts each time. A reader with fixed pulse limits, or one that needs the
// length of a pause, which version 0 does not keep, would fail some of the cases.
TEST(Tap, RecordedTapeGivesEveryFileAtAnySpeedWithinTenPercent) {
  struct Case {
    uint8_t version;
    double speed_start, speed_end, jitter;
  };
  for (const Case& c : {Case{1, 1.0, 1.0, 0.0}, Case{0, 1.0, 1.0, 0.0}, Case{1, 0.9, 1.1, 0.03},
                        Case{0, 1.1, 0.9, 0.03}, Case{1, 1.1, 1.1, 0.02}, Case{1, 0.9, 0.9, 0.02}}) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version} << ", speed " << c.speed_start << " to "
                                    << c.speed_end);
    const Bytes bytes = RecordedTape().Tap(c.version, c.speed_start, c.speed_end, c.jitter);
    containers::Parsed<TapImage> read = containers::ReadTap(bytes);
    ASSERT_TRUE(read) << read.error;
    const TapImage& tape = *read.value;
    ASSERT_EQ(tape.files.size(), 3u);
    EXPECT_EQ(NameOf(tape.files[0].name), "FIRST");
    EXPECT_EQ(tape.files[0].Loaded(), Loaded(0x0801, Pattern(700, 1)));
    EXPECT_EQ(tape.files[0].Type(), 0x82);
    EXPECT_EQ(NameOf(tape.files[1].name), "NOTES");
    EXPECT_EQ(tape.files[1].Type(), 0x81);
    // Three blocks carry 573 bytes, so the 123 bytes of $00 that pad the last one must be gone
    // again.
    EXPECT_EQ(tape.files[1].data, Pattern(450, 2));
    EXPECT_EQ(tape.files[1].data_blocks, 3u);
    EXPECT_EQ(NameOf(tape.files[2].name), "LAST ONE");
    EXPECT_EQ(tape.files[2].Loaded(), (Bytes{0x00, 0xC0, Pattern(1, 3)[0]}));
    for (const containers::TapFile& file : tape.files) EXPECT_TRUE(file.Whole());
    // The spoilt first copy: three bytes taken from the repeat.
    ASSERT_EQ(Count(tape, TapEvent::kRepaired), 1u);
    // One finding stands for the whole block and counts its bytes. It is looked up by position, so
    // the repair must be the first finding on the tape.
    EXPECT_EQ(tape.findings[0].count, 3u);
    EXPECT_EQ(tape.findings[0].file, 0);
    EXPECT_EQ(Count(tape, TapEvent::kWrongInBoth), 0u);
    EXPECT_EQ(tape.other_blocks, 1u);
    // The 300 bytes are 2,400 pulses, one for each bit. The 2,000 pulses of the leader may come on
    // top, so this is a lower bound.
    EXPECT_GE(tape.other_pulses, 2400u);
    // The two stretches of noise, 40 and 25 pulses; the pauses must not be counted among them.
    EXPECT_EQ(tape.noise_pulses, 65u);
  }
}

TEST(Tap, ByteWrongInBothCopiesMarksTheFile) {
  TapBuilder builder;
  // Byte 10 is spoilt in the first copy only and can be mended; byte 20 is spoilt in both and
  // cannot. That is why just one byte is expected to be wrong.
  builder.Program("BROKEN", 0x1000, Pattern(300, 4), {{10, 20}, {20}});
  builder.Program("FINE", 0x1000, Pattern(30, 5));
  containers::Parsed<TapImage> read = containers::ReadTap(builder.Tap());
  ASSERT_TRUE(read);
  const TapImage& tape = *read.value;
  ASSERT_EQ(tape.files.size(), 2u);
  EXPECT_FALSE(tape.files[0].Whole());
  EXPECT_EQ(tape.files[0].wrong_bytes, 1u);
  EXPECT_TRUE(tape.files[1].Whole());
  ASSERT_EQ(Count(tape, TapEvent::kWrongInBoth), 1u);
  // The mended byte 10 may have a finding of its own, so the lost one is found by its event, not
  // by position. The count asserted above makes sure there is one to dereference.
  auto wrong = std::find_if(tape.findings.begin(), tape.findings.end(), [](const containers::TapFinding& f) {
    return f.event == TapEvent::kWrongInBoth;
  });
  EXPECT_EQ(wrong->file, 0);
  EXPECT_EQ(wrong->count, 1u);
}

TEST(Tap, HeaderRefusals) {
  // A builder without pulses gives the bare header of $14 bytes, so the first case below is one
  // byte short of it.
  Bytes good = TapBuilder().Tap();
  Bytes version2 = good;
  version2[0x0C] = 2;
  Bytes other = good;
  other[3] = 'X';
  struct Case {
    Bytes bytes;
    std::string error;
  };
  for (const Case& c : {Case{Bytes(good.begin(), good.begin() + 0x13), "its header is cut short"},
                        Case{version2, "its version is 2, not 0 or 1"},
                        Case{other, "it does not begin with \"C64-TAPE-RAW\""}}) {
    containers::Parsed<TapImage> read = containers::ReadTap(c.bytes);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error, c.error);
  }
  // A stated length past the end: the pulses that are there.
  Bytes cut = RecordedTape().Tap();
  // At normal speed each of the last program's pulses is one byte. Its data block has 5,977: a
  // leader of 5,376, 222 for the first copy, 301 for the repeat with its leader and 78 for the
  // trailer. The cut leaves 977 pulses of the leader and no data, but the header before it
  // survives, so the file is still listed, though not whole.
  cut.resize(cut.size() - 5000);
  containers::Parsed<TapImage> read = containers::ReadTap(cut);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read.value->cut_short);
  EXPECT_EQ(read.value->files.size(), 3u);
  EXPECT_FALSE(read.value->files[2].Whole());
}

TEST(Tap, WrittenTapeReadsBackFileForFile) {
  Bytes basic = Loaded(0x0801, Pattern(1000, 6));
  Bytes high = {0x00, 0xF0};
  high.resize(0x1002, 0x55);     // up to $FFFF
  Bytes text = Pattern(382, 7);  // two data blocks exactly
  // A last byte of $00 could not be told from the padding of a block, and the writer refuses such
  // a file, as the ZERO case below shows.
  text.back() = 1;
  const std::vector<C64File> files = {Plain(0x82, "BASIC", basic), Plain(0x82, "HIGH", high),
                                      Plain(0x81, "TEXT", text), Plain(0x81, "EMPTY", {})};
  for (const C64File& file : files) EXPECT_EQ(containers::TapCannotHold(file), std::nullopt);
  containers::Parsed<TapImage> read = containers::ReadTap(containers::WriteTap(files));
  ASSERT_TRUE(read);
  const TapImage& tape = *read.value;
  ASSERT_EQ(tape.files.size(), files.size());
  EXPECT_EQ(tape.files[0].header_type, containers::kTapRelocatable);
  EXPECT_EQ(tape.files[1].header_type, containers::kTapProgram);
  EXPECT_EQ(tape.files[2].data_blocks, 2u);
  for (size_t n = 0; n < files.size(); ++n) {
    // For a program this includes the load address, which the tape keeps in the header and not in
    // the data block; for a sequential file it is the data alone.
    EXPECT_EQ(tape.files[n].Loaded(), files[n].data.bytes) << n;
    EXPECT_EQ(tape.files[n].FileOf().entry, files[n].entry) << n;
  }
  EXPECT_TRUE(tape.findings.empty());
  EXPECT_EQ(tape.other_blocks + tape.noise_pulses, 0u);
}

TEST(Tap, WritersPassByWhatTheyCannotHold) {
  C64File rel = Plain(0x84, "REL", Pattern(100, 1));
  rel.structure = containers::Structure::kRelative;
  C64File geos = Plain(0x83, "GEOS", Pattern(100, 1));
  geos.structure = containers::Structure::kGeosSequential;
  Bytes past = {0x00, 0xF0};
  // One byte more than HIGH in the test above: two of address and $1001 of data from $F000, so the
  // last byte would fall on $10000.
  past.resize(0x1003, 1);
  // A T64's end address is 16 bits: beyond 65,535 bytes after the load address it
  // would name an end within the data, and a reader would cut the file there.
  Bytes longest = Pattern(2 + 0xFFFF, 4);
  Bytes too_long = Pattern(2 + 0x10000, 4);
  // A last byte other than $00 keeps the tape's rule on trailing zeros out of these two cases, so
  // that only the length decides.
  longest.back() = too_long.back() = 1;
  struct Case {
    C64File file;
    std::optional<std::string> tap, t64;
  };
  // Each row gives the reason expected from the tape writer, then from the T64 writer; nullopt
  // means that the format can hold the file.
  const std::vector<Case> cases = {
      {rel, "a tape holds no relative file", "a T64 holds no relative file"},
      {geos, "a tape holds no GEOS file", "a T64 holds no GEOS file"},
      {Plain(0x83, "USER", Pattern(10, 1)), "a tape holds programs and sequential files only", std::nullopt},
      {Plain(0x82, "ONE", {1}), "a program on a tape needs a load address, and it has fewer than 2 bytes",
       "a T64 keeps a file as a load address and at least one byte of data"},
      {Plain(0x82, "PAST", past), "a program on a tape ends by $FFFF", std::nullopt},
      {Plain(0x81, "LONGEST", longest), std::nullopt, std::nullopt},
      {Plain(0x81, "TOO LONG", too_long), std::nullopt,
       "a T64 keeps at most 65,535 bytes of a file after its load address"},
      {Plain(0x81, "ZERO", {1, 2, 0}),
       "a sequential file on a tape ends at its last byte that is not $00, and it ends with $00",
       std::nullopt},
      {Plain(0x02, "OPEN", Pattern(10, 1)), "a tape holds closed files only",
       "a T64 holds closed files only"},
      {Plain(0x85, "AREA", Pattern(10, 1)), "a tape holds programs and sequential files only",
       "a T64 holds DEL, SEQ, PRG and USR files only"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(containers::TapCannotHold(c.file), c.tap) << c.file.entry[2];
    EXPECT_EQ(containers::T64CannotHold(c.file), c.t64) << c.file.entry[2];
  }
}

TEST(Tap, WrittenT64ReadsBackWithItsUsedCount) {
  // WRAPS loads up to $FFFF and on from $0000, and LONGEST is as long as an end address
  // can say: each end address, taken modulo $10000, agrees with its data.
  Bytes wraps = Pattern(0x1003, 4);
  // WRAPS has $1001 bytes from $F000, so its end is $10001, kept as $0001. LONGEST has $FFFF bytes
  // from $0801, so its end is $10800, kept as $0800, one below its start.
  wraps[0] = 0x00;
  wraps[1] = 0xF0;
  Bytes longest = Pattern(2 + 0xFFFF, 5);
  longest[0] = 0x01;
  longest[1] = 0x08;
  // GAME and TEXT take the first two bytes of their patterns as the load address, which leaves
  // TEXT one byte of data, the least a T64 keeps. The type $C3 has the lock bit set, which must
  // come back too.
  const std::vector<C64File> files = {
      Plain(0x82, "GAME", Pattern(600, 1)), Plain(0x81, "TEXT", Pattern(3, 2)), Plain(0x82, "WRAPS", wraps),
      Plain(0x81, "LONGEST", longest), Plain(0xC3, "LOCKED USR", Pattern(300, 3))};
  const std::string name = "MY DISK";
  Bytes bytes = containers::WriteT64(files, Bytes(name.begin(), name.end()));
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(bytes);
  ASSERT_TRUE(read);
  const containers::T64Archive& archive = *read.value;
  EXPECT_EQ(archive.used_entries, files.size());
  EXPECT_EQ(archive.entries, files.size());
  EXPECT_EQ(containers::TapeName(archive), Bytes(name.begin(), name.end()));
  ASSERT_EQ(archive.directory.size(), files.size());
  for (size_t n = 0; n < files.size(); ++n) {
    const containers::T64Entry& entry = archive.directory[n];
    // The reader must find each stored end address in agreement with the data, also where it has
    // wrapped below the start.
    EXPECT_FALSE(entry.end_disagrees) << n;
    C64File back = archive.FileOf(entry);
    EXPECT_EQ(back.entry, files[n].entry) << n;
    EXPECT_EQ(back.data.bytes, files[n].data.bytes) << n;
  }
  // No files: one free entry, none used.
  containers::Parsed<containers::T64Archive> empty = containers::ReadT64(containers::WriteT64({}, {}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value->used_entries, 0);
  EXPECT_EQ(empty.value->Files(), 0u);
}

}  // namespace
