#pragma once
// IMGCONV's file-by-file conversion: the entries of a source medium (a disk of any
// kind, a T64 archive, a TAP file) in their order, and a target of another kind built
// from them in memory: a disk (every file placed by the placing library, directory art
// kept as entries), a T64 archive or a TAP file. What the target cannot hold is passed
// by with a line that says why.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/c64_file.h"
#include "cbmdisk/layout/kind.h"
#include "cbmdisk/text/shown_text.h"
#include "containers/t64.h"
#include "containers/tap.h"

namespace imgconv {

enum class Medium { kDisk, kG64, kT64, kTap };

// What a target's extension names: .d64 .d71 .d81 .d80 .d82 a disk of that kind, .g64
// a single-sided 5.25" disk as a G64 image, .t64 and .tap the tapes.
struct Target {
  Medium medium;
  const cbm::Kind* kind = nullptr;  // a disk's (a G64's: the D64 it encodes)
  std::string_view name;            // "D64", "G64", "T64", "TAP", ...
};
std::optional<Target> TargetOfName(std::string_view name);

// One entry of the source, in its order.
struct Item {
  std::string shown;  // its name as a line shows it
  std::optional<cbm::C64File> file;
  std::optional<cbm::DirEntry> art;  // a directory-art entry, no file: kept as it stands
  // An entry of no blocks that shows the file of an earlier item again: its entry, and
  // that item's place.
  std::optional<cbm::DirEntry> alias;
  size_t alias_of = 0;
  std::string passed_by;  // no file and no art: why
  bool lost = false;      // passed by as a file the source holds but cannot give
};

struct Source {
  std::vector<Item> items;
  std::array<uint8_t, cbm::kEntryNameLength> name{};  // padded with $A0
  std::array<uint8_t, 2> id{'0', '0'};
  std::string error;  // an ERROR line after the items: the source's directory chain broke
};

Source FromDisk(const cbm::MemoryDisk& image, const cbm::TextStyle& style);
Source FromT64(const containers::T64Archive& archive, const cbm::TextStyle& style);
Source FromTap(const containers::TapImage& tape, const cbm::TextStyle& style);

// A target's bytes, its lines written (one per item); all false when an item was not
// carried over.
struct Built {
  std::vector<uint8_t> bytes;
  bool all = true;
};
// A tape target (T64 or TAP) of the source's files.
Built ToTape(const Source& source, Medium medium, bool quiet);
// A blank disk of the kind, named and identified as the source, and every item placed
// in order.
Built ToDisk(const Source& source, const cbm::Kind& kind, bool quiet);

}  // namespace imgconv
