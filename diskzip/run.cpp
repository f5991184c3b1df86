#include "diskzip/run.h"

#include <string>

#include "d64/format.h"
#include "d64/geometry.h"
#include "d64/image_view.h"
#include "host/console.h"
#include "host/files.h"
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

size_t SectorOffset(uint8_t track, uint8_t sector) {
  return size_t{d64::BlockNumber(track, sector)} * d64::kSectorSize;
}

void RefuseExisting(const std::string& name) {
  host::WriteLine("ERROR: " + name + " already exists");
}

}  // namespace

std::vector<uint8_t> EncodePart(const uint8_t* image, uint8_t part, bool show_progress) {
  const zipcode::PartTableEntry& range = zipcode::kPartTable[part];
  size_t records = 0;
  for (uint8_t track = range.first_track; track <= range.last_track; ++track) {
    records += d64::ZoneMaxSector(track) + 1u;
  }
  // Room for the longest form of every record: the part grows in one allocation.
  std::vector<uint8_t> bytes;
  bytes.reserve(range.header_length + records * zipcode::kRawRecordLength);
  if (part == 1) {
    const uint8_t* bam = image + SectorOffset(d64::kDirectoryTrack, d64::kBamSector);
    bytes.assign(std::begin(zipcode::kFirstPartHeader), std::end(zipcode::kFirstPartHeader));
    bytes.insert(bytes.end(), bam + d64::kBamDiskId, bam + d64::kBamDiskId + 2);
  } else {
    bytes.assign(std::begin(zipcode::kOtherPartHeader), std::end(zipcode::kOtherPartHeader));
  }
  for (uint8_t track = range.first_track; track <= range.last_track; ++track) {
    if (show_progress) host::Write("Track " + std::to_string(track) + " ");
    for (uint8_t sector = 0; sector <= d64::ZoneMaxSector(track); ++sector) {
      char digit = zipcode::EncodeSector(track, sector, image + SectorOffset(track, sector), bytes);
      if (show_progress) host::Write(digit);
    }
    if (show_progress) host::WriteLine();
  }
  return bytes;
}

int Run(const host::CommandLine& command_line) {
  host::WriteLine();
  host::WriteLine(kBanner);
  if (command_line.Count() != 2) {
    host::WriteLine(kUsage);
    return 0;
  }
  std::string names[zipcode::kParts];
  for (uint8_t part = 1; part <= zipcode::kParts; ++part) {
    names[part - 1] = zipcode::PartFileName(part, command_line.Word(2));
  }
  // A Zipcode set is often the only copy of a disk: nothing of one is ever replaced.
  for (const std::string& name : names) {
    if (host::Exists(name)) {
      RefuseExisting(name);
      return kFailureStatus;
    }
  }
  std::vector<uint8_t> image(d64::kImageSize);
  host::File file;
  host::OpenForReading(command_line.Word(1), file, kSiteOpenImage);
  host::ReadExact(file, image.data(), image.size(), kSiteReadImage);
  host::Close(file, kSiteCloseImage);

  for (uint8_t part = 1; part <= zipcode::kParts; ++part) {
    std::vector<uint8_t> bytes = EncodePart(image.data(), part, true);
    host::File out;
    if (!host::CreateNew(names[part - 1], out, kSiteCreatePart)) {
      RefuseExisting(names[part - 1]);
      return kFailureStatus;
    }
    host::WriteExact(out, bytes.data(), bytes.size(), kSiteWritePart);
    host::Close(out, kSiteClosePart);
  }
  return 0;
}

}  // namespace diskzip
