/*
 * Turns a 35-track image into four part files in two stages: Run first settles the names and the
 * image, then codes all parts in memory and hands them over in one write. The image is read once,
 * closed, cut to its first 35 tracks and wrapped in a MemoryDisk, from which EncodePart builds
 * each part. The order of the tests matters, because later ones rely on the length and shape that
 * earlier ones settled.
 */
#include "diskzip/run.h"

#include <algorithm>
#include <optional>
#include <string>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/gcr/g64_decode.h"
#include "cbmdisk/layout/disk_header.h"
#include "cbmdisk/layout/kind.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/whole_file.h"
#include "zipcode/format.h"
#include "zipcode/sector_coder.h"

namespace diskzip {
namespace {

constexpr host::Site kSiteOpenImage{0x0060, 0x0011};
constexpr host::Site kSiteReadImage{0x0060, 0x0012};
constexpr host::Site kSiteCloseImage{0x0060, 0x0013};
constexpr host::Site kSiteCreatePart{0x0060, 0x0021};
constexpr host::Site kSiteWritePart{0x0060, 0x0022};
constexpr host::Site kSiteClosePart{0x0060, 0x0023};
constexpr host::Site kSiteSyncPart{0x0060, 0x0024};
constexpr host::Site kSiteNamePart{0x0060, 0x0025};
// Shared by the name check at the start of Run and the final write, so both work from the same
// settings. The sites stand in the order create, write, sync, close, name, which is not the order
// of their numbers.
constexpr host::WholeFileWrite kNewParts{
    false, "", {kSiteCreatePart, kSiteWritePart, kSiteSyncPart, kSiteClosePart, kSiteNamePart}};

// The first block past track 35 that holds anything but zero bytes.
std::optional<cbm::Block> FirstBlockPastTrack35(const std::vector<uint8_t>& bytes,
                                                const cbm::Geometry& geometry) {
  // For a 35-track geometry the loop starts at 36 and ends at once, so the result is empty; a
  // 40-track one has tracks 36 to 40 searched.
  for (uint8_t track = cbm::kD64.Tracks() + 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      const uint8_t* data = bytes.data() + *geometry.SectorOffset({track, sector});
      if (std::any_of(data, data + cbm::kSectorSize, [](uint8_t b) { return b != 0; })) {
        return cbm::Block{track, sector};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// Goes over the part's tracks twice, first to count records for the reservation and then to code
// them. The part number runs from 1 and indexes kPartTable directly, while the arrays in Run use
// part - 1.
std::vector<uint8_t> EncodePart(const cbm::MemoryDisk& image, uint8_t part, bool show_progress) {
  const cbm::Geometry& geometry = image.geometry();
  const zipcode::PartTableEntry& range = zipcode::kPartTable[part];
  size_t records = 0;
  for (uint8_t track = range.first_track; track <= range.last_track; ++track) {
    // MaxSector is the highest sector number, counted from 0: track 1 with 20 adds 21 records.
    records += geometry.MaxSector(track) + 1u;
  }
  // Room for the longest form of every record: the part grows in one allocation.
  std::vector<uint8_t> bytes;
  bytes.reserve(range.header_length + records * zipcode::kRawRecordLength);
  if (part == 1) {
    const uint8_t* bam = image.Bam();
    bytes.assign(std::begin(zipcode::kFirstPartHeader), std::end(zipcode::kFirstPartHeader));
    // Only part 1 carries the disk ID, copied from the BAM sector to directly behind the fixed
    // header bytes.
    bytes.insert(bytes.end(), bam + cbm::kHeaderDiskId, bam + cbm::kHeaderDiskId + cbm::kHeaderDiskIdLength);
  } else {
    bytes.assign(std::begin(zipcode::kOtherPartHeader), std::end(zipcode::kOtherPartHeader));
  }
  for (uint8_t track = range.first_track; track <= range.last_track; ++track) {
    if (show_progress) host::Write("Track " + std::to_string(track) + " ");
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      // Appends the record to bytes, so the calls must run in track and sector order; the digit
      // returned serves only the progress line.
      char digit = zipcode::EncodeSector(track, sector, image.Sector({track, sector}), bytes);
      if (show_progress) host::Write(digit);
    }
    if (show_progress) host::WriteLine();
  }
  return bytes;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& command_line = invocation.words;
  std::array<std::string, zipcode::kParts> names = zipcode::PartFileNames(command_line.Word(2));
  // A Zipcode set is often the only copy of a disk: nothing of one is ever replaced,
  // and no part goes to a device.
  for (const std::string& name : names) {
    if (std::optional<std::string> refusal = host::NewNameRefusal(name, kNewParts)) {
      host::WriteErrorLine(*refusal);
      return host::kRefusalStatus;
    }
  }
  const std::optional<std::string> named = host::OneImageNamedBy(command_line.Word(1));
  if (!named) return host::kRefusalStatus;
  const std::string& image_name = *named;
  std::vector<uint8_t> bytes;
  host::File file;
  host::OpenForReading(image_name, file, kSiteOpenImage);
  host::LockFile(file, host::kSharedLock);  // no run that changes the image is halfway
  uint64_t length = host::ReadToEnd(file, cbm::kLongestImageLength, bytes, kSiteReadImage);
  host::Close(file, kSiteCloseImage);
  // Asked before the length is judged, so that such a file is refused by its format and not as an
  // image of odd length.
  if (cbm::IsG64(bytes) || cbm::IsTapeArchive(bytes, length)) {
    host::WriteErrorLine("ERROR: " + image_name +
                         (cbm::IsG64(bytes) ? " is a G64 image" : " is a T64 tape archive") +
                         ", and a Zipcode disk holds a 35-track disk");
    return host::kRefusalStatus;
  }
  // A Zipcode disk carries 35 tracks and no error bytes.
  std::optional<cbm::ImageShape> shape = cbm::ShapeOfLength(length);
  if (!shape) {
    host::WriteErrorLine(cbm::NotAnImageLine(length));
    return host::kRefusalStatus;
  }
  // A 5.25" disk of one side only: a 40- or 42-track image is taken when its tracks
  // past 35 are empty.
  if (shape->kind->name != cbm::kKindD64.name) {
    host::WriteErrorLine("ERROR: " + image_name + " is a " + std::string(shape->kind->name) +
                         " image, and a Zipcode disk holds a 35-track disk");
    return host::kRefusalStatus;
  }
  // Must come before the resize below, which would fill a short image up with zero bytes and let
  // it pass as a whole disk.
  if (length < cbm::kD64.ImageSize()) host::FatalIoError(host::kReadPastEnd, kSiteReadImage, image_name);
  if (std::optional<cbm::Block> block = FirstBlockPastTrack35(bytes, *shape->geometry)) {
    host::WriteErrorLine("ERROR: Block " + cbm::BlockText(*block) +
                         " holds data, and a Zipcode disk has 35 tracks");
    return host::kRefusalStatus;
  }
  if (shape->error_bytes) host::WriteLine("The error bytes are not kept: a Zipcode disk has none.");
  // Drops the empty tracks past 35 and the error bytes alike: a 40-track image of 196,608 bytes
  // shrinks to 174,848.
  bytes.resize(cbm::kD64.ImageSize());
  const cbm::MemoryDisk image(cbm::kD64, std::move(bytes));

  // A Zipcode disk is its four parts: all of them are made, or none.
  std::array<std::vector<uint8_t>, zipcode::kParts> parts;
  std::array<host::WholeFile, zipcode::kParts> files;
  // Coding ends for all four parts before the first file is written, so the progress lines say
  // nothing yet about files on the disk.
  for (uint8_t part = 1; part <= zipcode::kParts; ++part) {
    parts[part - 1] = EncodePart(image, part, !invocation.Quiet());
    files[part - 1] = {names[part - 1], parts[part - 1]};
  }
  // Can still refuse although the names passed at the start, since the host's files may have
  // changed in the meantime.
  if (std::optional<std::string> refusal = host::WriteWholeFiles(files, kNewParts, true)) {
    host::WriteErrorLine(*refusal);
    return host::kRefusalStatus;
  }
  return 0;
}

}  // namespace diskzip
