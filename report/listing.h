#pragma once
// The listing of an image or a tape archive as values: what IMGDIR prints, the web
// page shows and both write as JSON (listing_json.h). The lines are the disk drive's
// own listing:
//   0 "DISK NAME       " ID 2A
//   2    "GAME"             PRG
//   662 BLOCKS FREE.
// A tape archive has a header line with its name alone and no free line; a TAP file's
// has no name, and notes may follow its entries ("Note: ...").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/layout/dir_entry.h"
#include "cbmdisk/text/shown_text.h"
#include "containers/t64.h"
#include "containers/tap.h"

namespace report {

// A GEOS file's structure byte (0 sequential, 1 VLIR) and its GEOS file type (1-15).
struct GeosFile {
  uint8_t structure = 0;
  uint8_t type = 0;
};

// One entry of the listing, with what the walk of the disk says it is.
struct ListedEntry {
  unsigned number = 0;                     // its place in the directory (or the tape's), from 1
  cbm::DirEntry bytes{};                   // its 32 bytes as the directory holds them
  std::string_view type;                   // "PRG", ..., "CBM" for a partition, "???"
  std::optional<uint8_t> record_length;    // a relative file's
  std::optional<GeosFile> geos;            // a GEOS file's
  std::optional<unsigned> partition_size;  // a partition's blocks, as far as the disk reaches
  std::optional<unsigned> alias_of;        // the earlier entry whose file this one shows again
  bool directory_art = false;              // no file: a DEL entry with no chain, or one that
                                           // starts in the directory's own blocks
  bool on_disk = true;                     // false for a tape's file: no first block

  cbm::DirSlot Slot() const { return {{}, bytes.data()}; }
};

struct Listing {
  std::string_view kind;           // "D64", "D71", "D81", ...; "G64" and "T64" for those files
  unsigned tracks = 0;             // 0 for a tape
  std::vector<uint8_t> disk_name;  // a disk's 16 bytes, a tape's name without its padding
  // A disk's five bytes from the id on, as the listing shows them: the id, a padding
  // byte and the DOS type. None on a tape.
  std::optional<std::array<uint8_t, 5>> id_and_type;
  std::optional<std::array<uint8_t, 2>> dos_type;  // as the kind's header holds it
  std::vector<ListedEntry> entries;                // in directory order
  std::optional<unsigned> blocks_free;             // none on a tape or after a broken chain
  std::string directory_error;                     // the ERROR line when the directory chain broke
  std::vector<std::string> notes;                  // after the entries: a TAP's damage, its pulses passed by
};

// The kind an image is listed as: the kind's own name, or "G64" for one decoded from
// a G64 image.
std::string_view KindName(const cbm::MemoryDisk& image, bool g64 = false);

// The listing of an image that holds a directory: every entry along the directory
// chain, and the free blocks as the drive adds them (the counts of every mapped track
// of every map sector the kind has, but the directory track and a track the disk
// keeps; tracks 36 to 40 of a 40- or 42-track disk where it has a map for them).
Listing ListImage(const cbm::MemoryDisk& image, bool g64 = false);
// The listing of a T64 archive: its name and one entry per file.
Listing ListTape(const containers::T64Archive& archive);
// The listing of a TAP file: no name, one entry per file, and notes for files with
// bytes wrong in both copies of a block and for the pulses passed by.
Listing ListTap(const containers::TapImage& tape);

// The listing's lines: the header line, one line per entry (its blocks, the quoted
// name and what follows its first $A0 padded to 16 bytes, '*' for a file never closed,
// the type, '<' when locked), and the free line where there is one.
std::string HeaderLine(const Listing& listing, const cbm::TextStyle& style = {});
std::string EntryLine(const ListedEntry& entry, const cbm::TextStyle& style = {});
std::string FreeLine(unsigned blocks_free);
std::vector<std::string> ListingLines(const Listing& listing, const cbm::TextStyle& style = {});

}  // namespace report
