#pragma once
// TAP: a cassette as recorded, one pulse after another.
//   $00-$0B  "C64-TAPE-RAW"
//   $0C      version: 0 or 1
//   $10-$13  the length of the pulse data, low byte first
//   $14-     one byte a pulse, its length in units of 8 clock cycles; a 0 byte is a
//            pulse longer than 255 units (version 0), or is followed by three bytes,
//            low first, with the pulse's length in cycles (version 1)
//
// The files the C64's own ROM writes are read from the pulses:
//   pulses   short (about $30 units), medium ($42), long ($56); told apart by the
//            leader before each block, and followed as the tape's speed drifts
//   bit      short, medium is a 0; medium, short is a 1
//   byte     a marker (long, medium), eight bits lowest first, and a check bit that
//            makes the count of ones odd
//   block    a leader of short pulses, a countdown ($89 .. $81 for the first copy,
//            $09 .. $01 for the repeat), the bytes, a check byte (the exclusive or of
//            the bytes) and the end mark (long, short). Each block is recorded twice;
//            a byte that reads wrong in one copy is taken from the other.
//   header   a block of 192 bytes: 0 its type (1 a relocatable program, 3 a program
//            for a fixed address, 4 a sequential file, 2 a sequential file's data
//            block, 5 the end of the tape), 1-2 the start address, 3-4 the end
//            address (one past the last byte), 5-20 the name padded with blanks
//   file     a program: its header and one data block of end - start bytes; a
//            sequential file: its header and data blocks of type 2 (a type byte and
//            191 bytes each, the last padded with $00, which the reader drops)
// Pulses that belong to no such block (another loader's blocks, noise) are passed by
// and counted.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "containers/c64_file.h"
#include "containers/tape_signature.h"

namespace containers {

inline constexpr size_t kTapSignature = 0x00;
inline constexpr std::string_view kTapSignatureText = "C64-TAPE-RAW";
inline constexpr size_t kTapVersion = 0x0C;
inline constexpr size_t kTapDataLength = 0x10;
inline constexpr size_t kTapPulses = 0x14;
inline constexpr uint32_t kTapCyclesPerUnit = 8;

// The ROM's pulses, in units.
inline constexpr uint8_t kTapShort = 0x30;
inline constexpr uint8_t kTapMedium = 0x42;
inline constexpr uint8_t kTapLong = 0x56;

// A header block and its fields.
inline constexpr size_t kTapHeaderSize = 192;
inline constexpr size_t kTapHeaderType = 0;
inline constexpr size_t kTapHeaderStart = 1;
inline constexpr size_t kTapHeaderEnd = 3;
inline constexpr size_t kTapHeaderName = 5;
inline constexpr uint8_t kTapRelocatable = 1;
inline constexpr uint8_t kTapSequentialData = 2;
inline constexpr uint8_t kTapProgram = 3;
inline constexpr uint8_t kTapSequential = 4;
inline constexpr uint8_t kTapEndOfTape = 5;
inline constexpr size_t kTapSequentialBytes = kTapHeaderSize - 1;  // a data block's after its type

// The ROM's leaders, in short pulses: before a header's first copy, before a data
// block's first copy, before any repeat; and the trailer after a repeat.
inline constexpr unsigned kTapHeaderLeader = 0x6A00;
inline constexpr unsigned kTapDataLeader = 0x1500;
inline constexpr unsigned kTapRepeatLeader = 0x4F;
inline constexpr unsigned kTapTrailer = 0x4E;

// One file of a tape.
struct TapFile {
  uint64_t offset = 0;      // where its header's bytes begin in the TAP file
  uint8_t header_type = 0;  // 1, 3 or 4
  uint16_t start = 0;
  uint16_t end = 0;
  std::array<uint8_t, cbm::kEntryNameLength> name{};  // as a directory holds it: padded with $A0
  std::vector<uint8_t> data;  // a program's bytes without the load address; a sequential file's
  unsigned data_blocks = 0;   // the data blocks read
  unsigned wrong_bytes = 0;   // bytes (header and data) that read wrong in every copy
  bool no_data = false;       // a program whose data block is not on the tape

  bool IsProgram() const { return header_type != kTapSequential; }
  bool Whole() const { return wrong_bytes == 0 && !no_data; }
  // PRG or SEQ, closed.
  uint8_t Type() const;
  // Its entry in a listing: type, name and blocks (the loaded file in 254-byte blocks).
  cbm::DirEntry Entry() const;
  // The file as the C64 loads it: a program's load address, low byte first, and its
  // data; a sequential file's data.
  std::vector<uint8_t> Loaded() const;
  C64File FileOf() const;
};

// What a tape holds besides its files, in the order met.
enum class TapEvent {
  kRepaired,       // bytes of a block read wrong in one copy, taken from the other (count)
  kOneCopy,        // a block of which one copy alone was found
  kWrongInBoth,    // bytes of a block wrong in every copy (count; 0: only its check byte disagrees)
  kNoData,         // a program header with no data block after it
  kLengthDiffers,  // a program's data block of another length than its header gives (count: its length)
  kStrayBlock,     // a block of no file (count: its length)
  kOtherHeader,    // a header of a type no file has (count: the type)
  kEndOfTape,      // a header that marks the end of the tape
};
struct TapFinding {
  TapEvent event;
  uint64_t offset = 0;  // where the block's bytes begin in the TAP file
  int file = -1;        // the file it belongs to, an index into TapImage::files
  uint64_t count = 0;
};

struct TapImage {
  uint8_t version = 0;
  uint64_t stated_length = 0;  // the header's length of the pulse data
  uint64_t pulses = 0;         // pulses read
  std::vector<TapFile> files;
  std::vector<TapFinding> findings;
  unsigned other_blocks = 0;    // stretches of pulses of another loader, passed by
  uint64_t other_pulses = 0;    // the pulses in them
  uint64_t noise_pulses = 0;    // pulses of no block at all, passed by
  bool cut_short = false;       // the pulse data ends before its stated length
  bool last_pulse_cut = false;  // a version 1 pulse's three bytes are cut off
};

// Reads a TAP file's pulses into the files the ROM wrote: refused only for a missing
// signature, a header cut short or a version other than 0 and 1.
Parsed<TapImage> ReadTap(std::span<const uint8_t> bytes);

// Why a tape cannot hold a file, or none: a tape holds programs (a load address and
// up to $FFFF - load bytes) and sequential files not ending in $00.
std::optional<std::string> TapCannotHold(const C64File& file);
// A version 1 TAP of the files, in the ROM's format: a program as a header of type 3
// (type 1 for one that loads at $0801, a BASIC program) and its data block, a
// sequential file as a header of type 4 and its data blocks; each block twice, with
// the ROM's leaders. The files must be ones TapCannotHold takes.
std::vector<uint8_t> WriteTap(std::span<const C64File> files);

}  // namespace containers
