#include "diskmend/run.h"

#include "d64/geometry.h"
#include "diskmend/part_files.h"
#include "diskmend/run_state.h"
#include "diskmend/sector_record.h"
#include "host/console.h"

namespace diskmend {
namespace {

// Rebuilds tracks 1 to 35 into the created image; the exit status.
int RebuildTracks(RunState& state, DiskIo& io) {
  for (uint8_t track = 1; track <= d64::kTracks; ++track) {
    state.track = track;
    state.TrackBuffer.fill(0);
    state.MaxSector = d64::ZoneMaxSector(track);
    if (uint8_t part = zipcode::PartStartingAt(track); part != 0 && OpenPartFile(state, io, part) != 0) {
      io.CloseImage();
      return kFailureStatus;
    }
    state.SectorSeen.fill(0);
    host::Write("Track " + std::to_string(track) + " ");
    for (unsigned record = 0; record <= state.MaxSector; ++record) {
      if (DecodeSectorRecord(state) != 0) {
        io.ClosePart(state.part);
        io.CloseImage();
        return kFailureStatus;
      }
    }
    io.AppendTrack(state.TrackBuffer.data(), static_cast<size_t>(state.MaxSector + 1u) * d64::kSectorSize);
    host::WriteLine();
  }
  io.ClosePart(state.part);
  io.CloseImage();
  return 0;
}

}  // namespace

std::string ImageFileName(std::string_view argument) {
  if (argument.find(".d64") != std::string_view::npos) return std::string(argument);
  return std::string(argument) + ".D64";
}

int Run(const host::CommandLine& command_line, DiskIo& io) {
  host::WriteLine();
  host::WriteLine(kBanner);
  if (command_line.Count() != 2) {
    host::WriteLine(kUsage);
    return 0;
  }
  RunState state;
  state.disk_name = command_line.Word(1);
  std::string image_name = ImageFileName(command_line.Word(2));
  if (ImageIsAPartFile(image_name, state.disk_name, io)) {
    host::WriteLine(kErrorOpeningFile);
    return kFailureStatus;
  }
  io.CreateImage(image_name);
  return RebuildTracks(state, io);
}

}  // namespace diskmend
