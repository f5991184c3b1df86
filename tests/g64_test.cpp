// G64 images: the group code, the decoding of tracks into sectors with their error
// bytes, and the encoding of D64 images, against G64s built a bit at a time.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "cbmdisk/gcr/g64_decode.h"
#include "cbmdisk/gcr/g64_encode.h"
#include "cbmdisk/gcr/gcr.h"
#include "tests/g64_builder.h"

namespace {

using namespace testing_support;

// A disk of 35, 40 or 42 tracks whose sectors outside the directory each hold a
// pattern of their own.
Bytes PatternedImage(int tracks = 35, const std::string& id = "AB") {
  Bytes image = BlankImage("G64 TEST", id);
  image.resize(AnySectorOffset(tracks, SectorsOf(tracks)), 0);
  for (int t = 1; t <= tracks; ++t) {
    if (t == 18) continue;
    for (int s = 0; s < SectorsOf(t); ++s) {
      for (int i = 0; i < 256; ++i)
        image[AnySectorOffset(t, s) + i] = static_cast<uint8_t>(t * 7 + s * 13 + i);
    }
  }
  return image;
}

Bytes SectorOf(const Bytes& image, int track, int sector) {
  auto at = image.begin() + static_cast<long>(AnySectorOffset(track, sector));
  return Bytes(at, at + 256);
}

uint8_t ErrorOf(const cbm::DecodedG64& disk, int track, int sector) {
  if (disk.errors.empty()) return 1;
  return disk
      .errors[*disk.geometry->BlockNumber({static_cast<uint8_t>(track), static_cast<uint8_t>(sector)})];
}

cbm::DecodedG64 Decode(const Bytes& g64) {
  cbm::G64Decoding decoding = cbm::DecodeG64(g64);
  EXPECT_TRUE(decoding.disk) << decoding.fault;
  return decoding.disk ? *decoding.disk : cbm::DecodedG64{};
}

TEST(GroupCode, FourBytesOfAHeaderAsWorkedOutByHand) {
  // $08 $10 $00 $12: nibbles 0 8 1 0 0 0 1 2, groups 01010 01001 01011 01010 01010
  // 01010 01011 10010, bytes 01010010 01010110 10100101 00101001 01110010.
  const uint8_t bytes[4] = {0x08, 0x10, 0x00, 0x12};
  uint8_t out[5] = {};
  cbm::EncodeGcr(bytes, 4, out);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x52, 0x56, 0xA5, 0x29, 0x72}));
  for (uint8_t n = 0; n < 16; ++n) EXPECT_EQ(cbm::kGcrValue[cbm::kGcrCode[n]], n);
}

TEST(G64Decoding, EveryFaultGivesTheDrivesErrorAndKeepsWhatWasRead) {
  const Bytes image = PatternedImage();
  Bytes first_100 = SectorOf(image, 5, 3);
  std::fill(first_100.begin() + 100, first_100.end(), 0);
  struct Case {
    SectorFault fault;
    uint8_t error;
    Bytes sector;  // what the decoded image holds
  } cases[] = {
      {SectorFault::kNone, 1, SectorOf(image, 5, 3)},
      {SectorFault::kNoHeader, 2, Bytes(256, 0)},
      {SectorFault::kOtherTrack, 2, Bytes(256, 0)},
      {SectorFault::kNoDataBlock, 4, Bytes(256, 0)},
      {SectorFault::kDataChecksum, 5, SectorOf(image, 5, 3)},
      {SectorFault::kBadDataGroup, 6, first_100},
      {SectorFault::kBadHeaderGroup, 6, SectorOf(image, 5, 3)},
      {SectorFault::kHeaderChecksum, 9, SectorOf(image, 5, 3)},
      {SectorFault::kOtherId, 11, SectorOf(image, 5, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    cbm::DecodedG64 disk = Decode(G64OfImage(image, {{{5, 3}, c.fault}}));
    EXPECT_EQ(disk.geometry, &cbm::kD64);
    EXPECT_EQ(ErrorOf(disk, 5, 3), c.error);
    EXPECT_EQ(SectorOf(disk.image, 5, 3), c.sector);
    // Its neighbours read fine, also the one whose data block follows a missing header.
    EXPECT_EQ(ErrorOf(disk, 5, 2), 1);
    EXPECT_EQ(ErrorOf(disk, 5, 4), 1);
    EXPECT_EQ(SectorOf(disk.image, 5, 4), SectorOf(image, 5, 4));
    EXPECT_EQ(disk.errors.empty(), c.error == 1);
  }
}

TEST(G64Decoding, ATrackWithNoSyncIsError21AndAnEmptyOrMissingTrackToo) {
  const Bytes image = PatternedImage();
  Bytes g64 = G64OfImage(image);
  std::map<int, Bytes> tracks;
  for (int t = 1; t <= 35; ++t) {
    BitTrack track;
    for (int s = 0; s < SectorsOf(t); ++s) WriteSector(track, SectorOf(image, t, s), t, s, 'A', 'B');
    tracks[2 * (t - 1)] = track.Finish();
  }
  tracks[2 * 3] = Bytes(7000, 0x55);  // track 4: gap bytes only
  tracks[2 * 4] = Bytes(7000, 0xFF);  // track 5: 1 bits only, no block after them
  tracks[2 * 5] = Bytes();            // track 6: empty
  tracks.erase(2 * 6);                // track 7: no entry
  cbm::DecodedG64 disk = Decode(G64File(tracks));
  for (int t : {4, 5, 6, 7}) {
    for (int s = 0; s < SectorsOf(t); ++s) EXPECT_EQ(ErrorOf(disk, t, s), 3) << t << "/" << s;
  }
  EXPECT_EQ(ErrorOf(disk, 3, 0), 1);
  EXPECT_EQ(ErrorOf(disk, 8, 0), 1);
}

TEST(G64Decoding, BlocksAtAnyBitAndOneWrappingAroundTheTracksEnd) {
  const Bytes image = PatternedImage();
  std::map<int, Bytes> tracks;
  size_t wrap_bit = 0;
  for (int t = 1; t <= 35; ++t) {
    BitTrack track;
    for (int s = 0; s < SectorsOf(t); ++s) {
      // Syncs of 10 to 16 ones put the blocks at every bit of a byte.
      WriteSector(track, SectorOf(image, t, s), t, s, 'A', 'B', SectorFault::kNone, 10 + (s + t) % 7);
      if (t == 1 && s == 0) wrap_bit = track.Size() - 1000;  // inside sector 0's data block
    }
    tracks[2 * (t - 1)] = track.Finish(t == 1 ? wrap_bit : 0);
  }
  cbm::DecodedG64 disk = Decode(G64File(tracks));
  EXPECT_TRUE(disk.errors.empty());
  EXPECT_EQ(disk.image, image);
}

TEST(G64Decoding, TheDisksIdIsTheOneOnTrack18Sector0sHeader) {
  // Real disks carry ids in their headers that differ from the BAM's.
  Bytes image = PatternedImage(35, "01");
  std::map<int, Bytes> tracks;
  size_t start = 0;
  auto build = [&](bool with_bam_header) {
    tracks.clear();
    for (int t = 1; t <= 35; ++t) {
      BitTrack track;
      for (int s = 0; s < SectorsOf(t); ++s) {
        SectorFault fault =
            t == 18 && s == 0 && !with_bam_header ? SectorFault::kNoHeader : SectorFault::kNone;
        // Track 10 sector 1 has the id of the BAM, sector 2 only the first byte of the
        // disk's, track 18 sector 5 its own; the rest "XY".
        bool bam_id = t == 10 && s == 1;
        uint8_t id1 = bam_id ? '0' : 'X', id2 = bam_id ? '1' : 'Y';
        if (t == 10 && s == 2) id2 = '1';
        if (t == 18 && s == 5) id1 = id2 = 'Q';
        // Track 18 starts at sector 5's header: the first header on it is not sector 0's.
        if (t == 18 && s == 5) start = track.Size();
        WriteSector(track, SectorOf(image, t, s), t, s, id1, id2, fault);
      }
      tracks[2 * (t - 1)] = track.Finish(t == 18 ? start : 0);
    }
    return cbm::DecodeG64(G64File(tracks));
  };
  cbm::G64Decoding decoding = build(true);
  ASSERT_TRUE(decoding.disk);
  const cbm::DecodedG64& disk = *decoding.disk;
  EXPECT_EQ(ErrorOf(disk, 10, 1), 11);
  EXPECT_EQ(ErrorOf(disk, 10, 2), 11);
  EXPECT_EQ(ErrorOf(disk, 18, 5), 11);
  EXPECT_EQ(ErrorOf(disk, 10, 0), 1);
  EXPECT_EQ(ErrorOf(disk, 18, 0), 1);
  EXPECT_EQ(ErrorOf(disk, 18, 4), 1);
  // Without that header the disk cannot be read at all, as the drive finds it.
  decoding = build(false);
  EXPECT_FALSE(decoding.disk);
  EXPECT_EQ(decoding.fault, "its header block, track 18 sector 0, cannot be read (error 20)");
  decoding = cbm::DecodeG64(G64OfImage(image, {{{18, 0}, SectorFault::kNoDataBlock}}));
  EXPECT_FALSE(decoding.disk);
  EXPECT_EQ(decoding.fault, "its header block, track 18 sector 0, cannot be read (error 22)");
}

TEST(G64Decoding, HalfTracksAreNotedAndNotRead) {
  const Bytes image = PatternedImage();
  Bytes g64 = G64OfImage(image);
  cbm::DecodedG64 plain = Decode(g64);
  EXPECT_FALSE(plain.half_tracks);
  // Track 1.5 holds a copy of track 1 with other bytes in sector 0.
  Bytes other = image;
  other[AnySectorOffset(1, 0)] ^= 0xFF;
  std::map<int, Bytes> tracks;
  for (int t = 1; t <= 35; ++t) {
    BitTrack track;
    for (int s = 0; s < SectorsOf(t); ++s) WriteSector(track, SectorOf(image, t, s), t, s, 'A', 'B');
    tracks[2 * (t - 1)] = track.Finish();
  }
  BitTrack half;
  for (int s = 0; s < SectorsOf(1); ++s) WriteSector(half, SectorOf(other, 1, s), 1, s, 'A', 'B');
  tracks[1] = half.Finish();
  cbm::DecodedG64 disk = Decode(G64File(tracks));
  EXPECT_TRUE(disk.half_tracks);
  EXPECT_EQ(disk.image, image);
}

TEST(G64Decoding, TheKindIsTheHighestTrackWithItsOwnSectors) {
  struct Case {
    int tracks;
    const cbm::Geometry* kind;
  } cases[] = {{35, &cbm::kD64}, {40, &cbm::kD64FortyTracks}, {42, &cbm::kD64FortyTwoTracks}};
  for (const Case& c : cases) {
    Bytes image = PatternedImage(c.tracks);
    cbm::DecodedG64 disk = Decode(G64OfImage(image));
    EXPECT_EQ(disk.geometry, c.kind);
    EXPECT_EQ(disk.image, image);
    EXPECT_TRUE(disk.errors.empty());
  }
  // Track 36 with headers that name track 35 (a copy's protection) is no sector of
  // track 36: the disk stays a 35-track one.
  Bytes image = PatternedImage();
  Bytes g64 = G64OfImage(image);
  BitTrack extra;
  for (int s = 0; s < 17; ++s) WriteSector(extra, SectorOf(image, 35, s), 35, s, 'A', 'B');
  std::map<int, Bytes> tracks;
  for (int t = 1; t <= 35; ++t) {
    BitTrack track;
    for (int s = 0; s < SectorsOf(t); ++s) WriteSector(track, SectorOf(image, t, s), t, s, 'A', 'B');
    tracks[2 * (t - 1)] = track.Finish();
  }
  tracks[2 * 35] = extra.Finish();
  EXPECT_EQ(Decode(G64File(tracks)).geometry, &cbm::kD64);
  // With sectors of its own track 36 alone makes a 40-track disk.
  BitTrack own;
  for (int s = 0; s < 17; ++s) WriteSector(own, SectorOf(image, 35, s), 36, s, 'A', 'B');
  tracks[2 * 35] = own.Finish();
  EXPECT_EQ(Decode(G64File(tracks)).geometry, &cbm::kD64FortyTracks);
}

TEST(G64Decoding, ASpeedMapIsPassedByAndCutTablesAreRefused) {
  const Bytes image = PatternedImage();
  std::map<int, Bytes> tracks;
  for (int t = 1; t <= 35; ++t) {
    BitTrack track;
    for (int s = 0; s < SectorsOf(t); ++s) WriteSector(track, SectorOf(image, t, s), t, s, 'A', 'B');
    tracks[2 * (t - 1)] = track.Finish();
  }
  // Track 1's speed entry the offset of a map at the file's end.
  Bytes g64 = G64File(tracks, 84, {{0, 0}});
  uint32_t map = static_cast<uint32_t>(g64.size());
  for (int i = 0; i < 4; ++i) g64[12 + 4 * 84 + i] = static_cast<uint8_t>(map >> (8 * i));
  g64.resize(g64.size() + tracks[0].size() / 4, 0xE4);
  cbm::DecodedG64 disk = Decode(g64);
  EXPECT_EQ(disk.image, image);
  EXPECT_TRUE(disk.errors.empty());

  for (size_t length : {size_t{8}, size_t{11}, size_t{12 + 84 * 4}, size_t{12 + 84 * 8 - 1}}) {
    cbm::G64Decoding cut = cbm::DecodeG64(Bytes(g64.begin(), g64.begin() + static_cast<long>(length)));
    EXPECT_FALSE(cut.disk) << length;
    EXPECT_EQ(cut.fault, length < 12 ? "its header is cut off" : "its track table is cut off") << length;
  }
}

// A G64 of the patterned disk with track 5 as written here.
Bytes WithTrack5(const Bytes& image, BitTrack five) {
  std::map<int, Bytes> tracks;
  for (int t = 1; t <= 35; ++t) {
    BitTrack track;
    for (int s = 0; s < SectorsOf(t); ++s) WriteSector(track, SectorOf(image, t, s), t, s, 'A', 'B');
    tracks[2 * (t - 1)] = track.Finish();
  }
  tracks[2 * 4] = five.Finish();
  return G64File(tracks);
}

// A sector written by hand: a 0 bit, a sync of ones, the header; a gap; a 0 bit, the
// sync, the data block (a block's first group starts with a 0 bit, so the run is
// exactly the ones written).
void HandWritten(BitTrack& track, const Bytes& sector, int s, int ones, int skew = 0) {
  track.Bits(0, 1 + skew);
  track.Sync(ones);
  track.Gcr(HeaderBlock(5, s, 'A', 'B'));
  track.Gap(9);
  track.Bits(0, 1);
  track.Sync(ones);
  track.Gcr(DataBlock(sector.data()));
  track.Gap(8);
}

TEST(G64Decoding, SyncsHeadersAndTracksAtTheirEdges) {
  const Bytes image = PatternedImage();
  struct Case {
    std::string what;
    std::function<void(BitTrack&)> write;  // the sectors of track 5
    std::map<int, uint8_t> errors;         // of track 5's sectors; the rest read fine
  };
  const Bytes other(256, 0x5A);
  const Case cases[] = {
      {"a sync of 9 ones starts no block",
       [&](BitTrack& t) {
         HandWritten(t, SectorOf(image, 5, 0), 0, 9);
         for (int s = 1; s < 21; ++s) WriteSector(t, SectorOf(image, 5, s), 5, s, 'A', 'B');
       },
       {{0, 2}}},
      {"10 ones do, laid across a byte boundary too",
       [&](BitTrack& t) {
         for (int s = 0; s < 21; ++s) HandWritten(t, SectorOf(image, 5, s), s, 10, s % 8);
       },
       {}},
      {"of two headers for one sector the first counts",
       [&](BitTrack& t) {
         for (int s = 0; s < 21; ++s) WriteSector(t, SectorOf(image, 5, s), 5, s, 'A', 'B');
         WriteSector(t, other, 5, 3, 'A', 'B', SectorFault::kDataChecksum);
       },
       {}},
      {"a sync of 10 ones, 7 of them at the track's end and 3 at its start",
       [&](BitTrack& t) {
         BitTrack whole;
         whole.Bits(0, 1);
         const size_t sync = whole.Size();
         whole.Sync(10);
         whole.Gcr(HeaderBlock(5, 0, 'A', 'B'));
         whole.Gap(9);
         whole.Bits(0, 1);
         whole.Sync(10);
         whole.Gcr(DataBlock(SectorOf(image, 5, 0).data()));
         whole.Gap(8);
         for (int s = 1; s < 21; ++s) WriteSector(whole, SectorOf(image, 5, s), 5, s, 'A', 'B');
         t.Bytes(whole.Finish(sync + 7));
       },
       {}},
      {"the last sector's header at the track's end, its data block at the start",
       [&](BitTrack& t) {
         BitTrack whole;
         for (int s = 0; s < 20; ++s) WriteSector(whole, SectorOf(image, 5, s), 5, s, 'A', 'B');
         whole.Sync(40);
         whole.Gcr(HeaderBlock(5, 20, 'A', 'B'));
         whole.Gap(9);
         const size_t data = whole.Size();
         whole.Sync(40);
         whole.Gcr(DataBlock(SectorOf(image, 5, 20).data()));
         whole.Gap(8);
         t.Bytes(whole.Finish(data));
       },
       {}},
      {"a group that is no code in a byte the header's checksum covers: 24, not 27",
       [&](BitTrack& t) {
         for (int s = 0; s < 21; ++s) {
           if (s != 3) {
             WriteSector(t, SectorOf(image, 5, s), 5, s, 'A', 'B');
             continue;
           }
           const Bytes header = HeaderBlock(5, 3, 'A', 'B');
           t.Sync(40);
           t.Gcr(Bytes(header.begin(), header.begin() + 4));
           t.BadGroup();
           t.Bits(0x12, 5);  // the group of 2, the low half of 'B'
           t.Gcr(Bytes(header.begin() + 5, header.end()));
           t.Gap(9);
           t.Sync(40);
           t.Gcr(DataBlock(SectorOf(image, 5, 3).data()));
           t.Gap(8);
         }
       },
       {{3, 6}}},
      {"more than 255 blocks before the sectors",
       [&](BitTrack& t) {
         for (int n = 0; n < 300; ++n) {
           t.Sync(10);
           t.Gcr({0x07, 0x00, 0x00, 0x00});
           t.Gap(1);
         }
         for (int s = 0; s < 21; ++s) WriteSector(t, SectorOf(image, 5, s), 5, s, 'A', 'B');
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitTrack five;
    c.write(five);
    cbm::DecodedG64 disk = Decode(WithTrack5(image, five));
    for (int s = 0; s < 21; ++s) {
      auto error = c.errors.find(s);
      EXPECT_EQ(ErrorOf(disk, 5, s), error == c.errors.end() ? 1 : error->second) << s;
      if (error == c.errors.end()) {
        EXPECT_EQ(SectorOf(disk.image, 5, s), SectorOf(image, 5, s)) << s;
      }
    }
    EXPECT_EQ(ErrorOf(disk, 4, 0), 1);
  }

  // The last track cut off by the file's end: the sectors before the cut read, those
  // after it have no header.
  Bytes g64 = G64OfImage(image);
  g64.resize(g64.size() - 7 * 354);
  cbm::DecodedG64 cut = Decode(g64);
  EXPECT_EQ(ErrorOf(cut, 35, 0), 1);
  EXPECT_EQ(ErrorOf(cut, 35, 9), 1);
  EXPECT_EQ(ErrorOf(cut, 35, 16), 2);
  EXPECT_EQ(SectorOf(cut.image, 35, 9), SectorOf(image, 35, 9));

  // A G64 that ends after its tables has no header block: the disk cannot be read.
  g64.resize(12 + 84 * 8);
  cbm::G64Decoding none = cbm::DecodeG64(g64);
  EXPECT_FALSE(none.disk);
  EXPECT_EQ(none.fault, "its header block, track 18 sector 0, cannot be read (error 21)");
}

TEST(G64Encoding, TheEncoderChecksTheGeometryAndTheSizesItself) {
  const Bytes image = PatternedImage();
  EXPECT_FALSE(cbm::EncodeG64(cbm::kD71, Bytes(cbm::kD71.ImageSize(), 0), {}).refusal.empty());
  EXPECT_FALSE(cbm::EncodeG64(cbm::kD81, Bytes(cbm::kD81.ImageSize(), 0), {}).refusal.empty());
  EXPECT_FALSE(cbm::EncodeG64(cbm::kD64FortyTracks, image, {}).refusal.empty()) << "35 tracks' bytes";
  EXPECT_FALSE(cbm::EncodeG64(cbm::kD64, image, Bytes(100, 1)).refusal.empty());
  cbm::EncodedG64 refused = cbm::EncodeG64(cbm::kD64, Bytes(image.begin(), image.end() - 1), {});
  EXPECT_TRUE(refused.bytes.empty());
  // Error 29 on track 18 sector 0, whose header gives the disk's id, has no form.
  Bytes errors(683, 1);
  errors[*cbm::kD64.BlockNumber({18, 0})] = 11;
  cbm::EncodedG64 encoded = cbm::EncodeG64(cbm::kD64, image, errors);
  EXPECT_TRUE(encoded.refusal.empty());
  EXPECT_EQ(encoded.written_fine, std::vector<cbm::Block>({{18, 0}}));
  EXPECT_TRUE(Decode(encoded.bytes).errors.empty());
}

// The layout the drive writes, and what comes back of each error byte.
TEST(G64Encoding, TheDrivesLayoutAndEveryFaultFormComesBack) {
  const Bytes image = PatternedImage();
  cbm::EncodedG64 plain = cbm::EncodeG64(cbm::kD64, image, {});
  const Bytes& g64 = plain.bytes;
  ASSERT_GE(g64.size(), 12u + 84 * 8);
  EXPECT_EQ(std::string(g64.begin(), g64.begin() + 8), "GCR-1541");
  EXPECT_EQ(g64[8], 0);
  EXPECT_EQ(g64[9], 84);
  EXPECT_EQ(g64[10] | g64[11] << 8, 7928);
  auto entry = [&](int n) {
    size_t at = 12 + 4 * static_cast<size_t>(n);
    return uint32_t{g64[at]} | g64[at + 1] << 8 | g64[at + 2] << 16 | uint32_t{g64[at + 3]} << 24;
  };
  for (int t = 1; t <= 42; ++t) {
    SCOPED_TRACE(t);
    uint32_t offset = entry(2 * (t - 1));
    EXPECT_EQ(entry(2 * (t - 1) + 1), 0u);  // half tracks
    EXPECT_EQ(entry(84 + 2 * (t - 1) + 1), 0u);
    if (t > 35) {
      EXPECT_EQ(offset, 0u);
      EXPECT_EQ(entry(84 + 2 * (t - 1)), 0u);
      continue;
    }
    int zone = t <= 17 ? 3 : t <= 24 ? 2 : t <= 30 ? 1 : 0;
    EXPECT_EQ(entry(84 + 2 * (t - 1)), static_cast<uint32_t>(zone));
    const int lengths[4] = {6250, 6666, 7142, 7692};
    ASSERT_LT(offset + 2u, g64.size());
    EXPECT_EQ(g64[offset] | g64[offset + 1] << 8, lengths[zone]);
    // Sector 0: five $FF, its header, nine $55, five $FF; the gaps after the
    // sectors share out the rest, the first (rest mod sectors) one byte longer.
    const uint8_t* track = g64.data() + offset + 2;
    BitTrack expected;
    expected.Bytes(Bytes(5, 0xFF));
    expected.Gcr(HeaderBlock(t, 0, 'A', 'B'));
    expected.Gap(9);
    expected.Bytes(Bytes(5, 0xFF));
    Bytes start = expected.Finish();
    EXPECT_EQ(Bytes(track, track + start.size()), start);
    int sectors = SectorsOf(t);
    int rest = lengths[zone] - sectors * 354;
    size_t second = 354 + rest / sectors + (rest % sectors > 0 ? 1 : 0);
    EXPECT_EQ(Bytes(track + second, track + second + 5), Bytes(5, 0xFF));
    EXPECT_EQ(track[second - 1], 0x55);
  }
  cbm::DecodedG64 disk = Decode(g64);
  EXPECT_EQ(disk.image, image);
  EXPECT_TRUE(disk.errors.empty());

  // Every error byte on a sector of track 5, and 20 and 29 on track 18 sector 0.
  Bytes errors(683, 1);
  auto at = [](int t, int s) {
    return *cbm::kD64.BlockNumber({static_cast<uint8_t>(t), static_cast<uint8_t>(s)});
  };
  const uint8_t kept[] = {2, 4, 5, 9, 11};
  const uint8_t fine[] = {3, 6, 7, 8, 10, 15, 0};
  for (int s = 0; s < 5; ++s) errors[at(5, s)] = kept[s];
  for (int s = 0; s < 7; ++s) errors[at(6, s)] = fine[s];
  errors[at(18, 0)] = 2;
  errors[at(18, 1)] = 11;
  // No data block before a sector with no header: the header must not take that
  // sector's data block.
  errors[at(7, 0)] = 4;
  errors[at(7, 1)] = 2;
  // A whole track with no headers still has its syncs: 20, not 21.
  for (int s = 0; s < 21; ++s) errors[at(8, s)] = 2;
  cbm::EncodedG64 faulty = cbm::EncodeG64(cbm::kD64, image, errors);
  std::vector<cbm::Block> written_fine = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {18, 0}};
  EXPECT_EQ(faulty.written_fine, written_fine);
  cbm::DecodedG64 back = Decode(faulty.bytes);
  Bytes expected_image = image;
  for (int s = 0; s < 21; ++s)
    std::fill_n(expected_image.begin() + static_cast<long>(AnySectorOffset(8, s)), 256, 0);
  for (int t : {5, 7}) {
    for (int s : {0, 1})
      std::fill_n(expected_image.begin() + static_cast<long>(AnySectorOffset(t, s)), 256, 0);
  }
  EXPECT_EQ(back.image, expected_image);
  Bytes expected_errors(683, 1);
  for (int s = 0; s < 5; ++s) expected_errors[at(5, s)] = kept[s];
  expected_errors[at(18, 1)] = 11;
  expected_errors[at(7, 0)] = 4;
  expected_errors[at(7, 1)] = 2;
  for (int s = 0; s < 21; ++s) expected_errors[at(8, s)] = 2;
  EXPECT_EQ(back.errors, expected_errors);
}

TEST(G64Encoding, FortyAndFortyTwoTrackImagesComeBackWhole) {
  for (int tracks : {40, 42}) {
    Bytes image = PatternedImage(tracks);
    const cbm::Geometry& kind = tracks == 40 ? cbm::kD64FortyTracks : cbm::kD64FortyTwoTracks;
    cbm::DecodedG64 disk = Decode(cbm::EncodeG64(kind, image, {}).bytes);
    EXPECT_EQ(disk.geometry, &kind);
    EXPECT_EQ(disk.image, image);
  }
}

}  // namespace
