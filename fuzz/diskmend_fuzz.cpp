// Fuzz target: diskmend's whole track loop over part files held in memory, and the
// record decoder alone on one track with a guard around the sector slots.
//
// Input byte 0, bit 7 set: decoder mode. Byte 1 picks the track (mod 35, plus 1) and
// the rest is the part file's records. Otherwise the input is split into part files
// (see SplitInput) and the whole run is made.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cbmdisk/layout/geometry.h"
#include "diskmend/run.h"
#include "fuzz/memory_disk_io.h"
#include "host/command_line.h"
#include "host/console.h"
#include "host/io_error.h"
#include "zipcode/run_state.h"
#include "zipcode/sector_record.h"

namespace {

struct FatalStop {
  int error_number;
};

void ThrowFatal(int error_number) {
  throw FatalStop{error_number};
}

// Every record of one track, checking after each that no byte outside the slots of
// the sectors accepted so far has changed.
void DecodeOneTrack(const uint8_t* data, size_t size) {
  zipcode::RunState state;
  state.Track = static_cast<uint8_t>(data[1] % 35 + 1);
  state.MaxSector = cbm::kD64.MaxSector(state.Track);
  state.Part.AttachMemory({data + 2, size - 2});
  constexpr uint8_t kGuard = 0xA5;
  const size_t track_bytes = (state.MaxSector + 1u) * cbm::kSectorSize;
  std::memset(state.TrackBuffer.data() + track_bytes, kGuard, state.TrackBuffer.size() - track_bytes);
  for (unsigned record = 0; record <= state.MaxSector; ++record) {
    int16_t result = 0;
    try {
      result = zipcode::DecodeSectorRecord(state);
    } catch (const FatalStop& stop) {
      if (stop.error_number != host::kReadPastEnd) __builtin_trap();
      return;
    }
    for (size_t i = track_bytes; i < state.TrackBuffer.size(); ++i) {
      if (state.TrackBuffer[i] != kGuard) __builtin_trap();
    }
    for (unsigned s = 0; s <= state.MaxSector; ++s) {
      if (state.SectorSeen[s] != 0) continue;
      for (size_t i = 0; i < cbm::kSectorSize; ++i) {
        if (state.TrackBuffer[s * cbm::kSectorSize + i] != 0) __builtin_trap();
      }
    }
    if (result != 0) return;
  }
}

void RunWholeDisk(const uint8_t* data, size_t size) {
  fuzzing::MemoryDiskIo io;
  fuzzing::SplitInput({data, size}, io);
  int status = -1;
  try {
    status = diskmend::Run(host::CommandLine("DISK out"), io);
  } catch (const FatalStop& stop) {
    // Only a read past the end of a part file can end an in-memory run this way.
    if (stop.error_number != host::kReadPastEnd) __builtin_trap();
    return;
  }
  if (io.image.open) __builtin_trap();  // every end closes the image
  if (status == 0 && (io.image.Bytes().size() != cbm::kD64.ImageSize() || io.image.tracks_written != 35)) {
    __builtin_trap();
  }
  if (status != 0 && status != 2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialized = [] {
    host::DiscardConsoleOutput(true);
    host::SetFatalHandler(ThrowFatal);
    return true;
  }();
  (void)initialized;
  if (size >= 2 && (data[0] & 0x80) != 0) {
    DecodeOneTrack(data, size);
  } else {
    RunWholeDisk(data, size);
  }
  return 0;
}
