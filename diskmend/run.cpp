#include "diskmend/run.h"

#include "host/console.h"
#include "host/files.h"
#include "zipcode/format.h"
#include "zipcode/part_files.h"
#include "zipcode/run_state.h"
#include "zipcode/sector_record.h"

namespace diskmend {
namespace {

// Rebuilds every track the part files carry into the created image; the exit status.
int RebuildTracks(zipcode::RunState& state, DiskIo& io, cbm::Disk& image) {
  zipcode::PartSource& parts = io.Parts();
  for (uint8_t track = 1; track <= zipcode::kLastTrack; ++track) {
    state.Track = track;
    state.TrackBuffer.fill(0);
    state.MaxSector = image.geometry().MaxSector(track);
    if (uint8_t part = zipcode::PartStartingAt(track);
        part != 0 && zipcode::OpenPartFile(state, parts, part) != 0) {
      io.CloseImage();
      return host::kMendFailureStatus;
    }
    state.SectorSeen.fill(0);
    host::Write("Track " + std::to_string(track) + " ");
    for (unsigned record = 0; record <= state.MaxSector; ++record) {
      if (zipcode::DecodeSectorRecord(state) != 0) {
        parts.ClosePart(state.Part);
        io.CloseImage();
        return host::kMendFailureStatus;
      }
    }
    image.WriteTrack(track, state.TrackBuffer.data());
    host::WriteLine();
  }
  parts.ClosePart(state.Part);
  io.CloseImage();
  return 0;
}

}  // namespace

std::string ImageFileName(std::string_view argument) {
  if (argument.find(".d64") != std::string_view::npos) return std::string(argument);
  return std::string(argument) + ".D64";
}

int Run(const host::CommandLine& command_line, DiskIo& io) {
  zipcode::RunState state;
  state.DiskName = command_line.Word(1);
  std::string image_name = ImageFileName(command_line.Word(2));
  // Creating the image would destroy the input when it is one of the part files.
  if (io.IsOneOf(image_name, zipcode::PartFileNames(state.DiskName))) {
    host::WriteLine(zipcode::kErrorOpeningFile);
    return host::kMendFailureStatus;
  }
  // A device would swallow the image (or show it on the screen).
  if (host::IsDevice(image_name)) {
    host::WriteLine(host::DeviceRefusal(image_name));
    return host::kMendFailureStatus;
  }
  // A stream of another file, or a name Windows would store otherwise.
  if (std::optional<std::string> refusal = host::UnstorableNameRefusal(image_name)) {
    host::WriteLine(*refusal);
    return host::kMendFailureStatus;
  }
  // A missing or unreadable part (a mistyped disk name) leaves the image untouched.
  if (!zipcode::AllPartsCanBeOpened(io.Parts(), state.DiskName)) return host::kMendFailureStatus;
  cbm::Disk& image = io.CreateImage(image_name);
  return RebuildTracks(state, io, image);
}

int RunOnHostFiles(const host::Invocation& invocation) {
  HostDiskIo io;
  return Run(invocation.words, io);
}

}  // namespace diskmend
