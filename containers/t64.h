#pragma once
// T64: a tape archive of C64 files.
//   $00-$1F  the signature, "C64S tape" or "C64 tape" first (tape_signature.h)
//   $20-$21  version          $22-$23  directory entries   $24-$25  used entries
//   $28-$3F  the tape's name, padded with blanks
//   $40-     the directory, 32 bytes an entry:
//     +$00 1 a file, 0 free (any other value, as a snapshot's 3, is passed by)
//     +$01 the file's C64 type ($82 a program; anything no valid type is one)
//     +$02-$03 load address   +$04-$05 end address (often wrong)
//     +$08-$0B the data's offset in the archive
//     +$10-$1F the name, padded with blanks, $A0 or $00
// A file's data runs from its offset to the next higher offset of any entry (the
// archive's end for the last); only an end address whose length (end - load) is
// positive and shorter wins. The C64 loads a file as its load address and its data.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "containers/c64_file.h"
#include "containers/tape_signature.h"

namespace containers {

inline constexpr size_t kT64Signature = 0x00;
inline constexpr size_t kT64Version = 0x20;
inline constexpr size_t kT64Entries = 0x22;
inline constexpr size_t kT64UsedEntries = 0x24;
inline constexpr size_t kT64TapeName = 0x28;
inline constexpr size_t kT64TapeNameLength = 24;
inline constexpr size_t kT64Directory = 0x40;
inline constexpr size_t kT64EntrySize = 32;
inline constexpr size_t kT64EntryKind = 0x00;
inline constexpr size_t kT64EntryType = 0x01;
inline constexpr size_t kT64EntryLoad = 0x02;
inline constexpr size_t kT64EntryEnd = 0x04;
inline constexpr size_t kT64EntryOffset = 0x08;
inline constexpr size_t kT64EntryName = 0x10;
inline constexpr uint8_t kT64Free = 0;
inline constexpr uint8_t kT64File = 1;

// A whole file that is a T64: its signature, and a length no image kind has.
bool IsTapeArchive(std::span<const uint8_t> bytes);

struct T64Entry {
  unsigned number = 0;  // its place in the directory, from 1
  uint8_t kind = 0;
  uint8_t stored_type = 0;
  uint16_t load = 0;
  uint16_t end = 0;
  uint32_t offset = 0;
  std::array<uint8_t, cbm::kEntryNameLength> name{};  // as a directory holds it: padded with $A0
  // Worked out from the offsets:
  uint32_t length = 0;    // the data's bytes there are, without the load address
  uint32_t room = 0;      // the bytes the offsets give it: up to the next file's or the archive's end
  bool past_end = false;  // the offset lies past the archive's end
  // The data's bytes the archive lacks: it ends before the data's end, where the end
  // address and the next file's offset agree it is (either alone, often wrong, never
  // says a file is cut short), or, past its end, all of the data the entry gives it.
  uint32_t missing = 0;
  bool shares_data = false;    // another file's data starts at the same offset
  bool end_disagrees = false;  // end - load, in 16 bits, is not the data's length

  bool IsFile() const { return kind == kT64File; }
  // What a file's line says of the data the archive lacks: "1,200 bytes of its data
  // are missing: the archive ends before them"; empty when none is.
  std::string MissingText() const;
  // The type it has in a directory: the stored one when valid (DEL, SEQ, PRG or USR,
  // closed, maybe locked), else a program.
  uint8_t Type() const;
  // Its entry in a listing: type, name and blocks (the loaded file in 254-byte blocks,
  // as the archive's directory gives it: what is missing counted too).
  cbm::DirEntry Entry() const;
};

struct T64Archive {
  std::vector<uint8_t> bytes;
  std::array<uint8_t, kT64TapeNameLength> tape_name{};
  uint16_t entries = 0;             // as the header says
  uint16_t used_entries = 0;        // as the header says
  std::vector<T64Entry> directory;  // every entry read, of any kind

  unsigned Files() const;
  // The file as the C64 loads it: the load address, low byte first, and the data.
  std::vector<uint8_t> Loaded(const T64Entry& entry) const;
  C64File FileOf(const T64Entry& entry) const;
};

// The loading of an image that takes a T64 as well (up to 16 MiB).
extern const cbm::OtherInput kT64Input;

// The tape's name without its padding (blanks, $A0 or $00 at its end).
std::vector<uint8_t> TapeName(const T64Archive& archive);

// The directory holds as many entries as the header gives (the used count where it
// gives none), as far as the archive's bytes reach.
Parsed<T64Archive> ReadT64(std::vector<uint8_t> bytes);

}  // namespace containers
