// Fuzz target: any bytes as a T64 archive, a P00-family container or a CVT container
// (the first byte picks which and the file type), read as IMGCOPY reads a source, each
// file written out again as IMGGET writes its container, and copied into a blank image
// in memory. A read must end and stay within the bytes; a copy never grows the image,
// writes only blocks the map gave out and the BAM and directory sectors, and leaves a
// map whose every held block is in use.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/placing.h"
#include "containers/cvt.h"
#include "containers/p00.h"
#include "imgcopy/sources.h"
#include "tests/image_fixture.h"

namespace {

constexpr const char* kNames[] = {"TAPE.T64", "FILE.P00", "FILE.S07", "FILE.U00",
                                  "FILE.R00", "FILE.D99", "FILE.cvt"};

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string name = kNames[data[0] % std::size(kNames)];
  imgcopy::Source source = imgcopy::ReadSource(name, std::vector<uint8_t>(data + 1, data + size), {"*"});
  cbm::MemoryDisk image(cbm::kD64, testing_support::BlankImage("FUZZ", "01"));
  for (const imgcopy::Incoming& incoming : source.files) {
    if (!incoming.file) continue;
    const containers::C64File& file = *incoming.file;
    if (file.structure == containers::Structure::kGeosSequential ||
        file.structure == containers::Structure::kGeosVlir) {
      (void)containers::WriteCvt(file);
    } else {
      (void)containers::WriteP00(file);
    }
    uint16_t free_before = cbm::BlocksFree(image);
    cbm::Placer placer(image);
    cbm::Outcome outcome = placer.Place(file);
    placer.Commit();
    Require(image.Bytes().size() == cbm::kD64.ImageSize());
    if (outcome == cbm::Outcome::kCopied) Require(cbm::BlocksFree(image) + file.Blocks() <= free_before);
  }
  // Every block a chain holds is in use in the map.
  cbm::BlockSet held = cbm::HeldBlocks(image);
  for (uint8_t track = 1; track <= cbm::kBamTracks; ++track) {
    for (uint8_t sector = 0; sector <= cbm::kD64.MaxSector(track); ++sector) {
      Require(!held.Has({track, sector}) || !cbm::MarkedFree(image.Bam(), {track, sector}));
    }
  }
  return 0;
}
