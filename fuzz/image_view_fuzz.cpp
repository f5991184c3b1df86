// Fuzz target: any bytes as an image, through everything that reads one without
// trusting it: the listing, the check and its block map, and the extraction of every
// file into memory; then through the changes IMGDEL, IMGREN and IMGCHECK --fix make,
// in memory. Each input is a 35-track D64 as it stands (a short one when it is
// shorter), and once more a disk of another kind, picked by its last byte, whose
// every sector holds the input's bytes from the header on. A walk must end, stay
// within the bytes, and never give a host name that leaves the current folder; a
// change never grows the image, touches nothing but the header, the map sectors and
// the directory sectors, and a second repair of the map changes nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/entry_name.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/subdirectory.h"
#include "cbmdisk/layout/kind.h"
#include "cbmdisk/picture/block_classes.h"
#include "cbmdisk/picture/svg_map.h"
#include "containers/saved_file.h"
#include "host/console.h"
#include "host/files.h"
#include "host/program.h"
#include "imgcheck/run.h"
#include "imgcheck/text_map.h"
#include "imgdir/run.h"
#include "report/check.h"
#include "report/json.h"
#include "report/listing.h"

namespace {

// The sub-directories a repair of the map enters, as it picks them: partitions that
// hold a sub-directory and share no block with another holder.
std::vector<std::unique_ptr<const cbm::SubdirectoryDisk>> Subdirectories(const cbm::MemoryDisk& image) {
  std::vector<std::unique_ptr<const cbm::SubdirectoryDisk>> inside;
  const cbm::Holdings holdings(image);
  for (const cbm::EntryHolding& holding : holdings.entries()) {
    if (holding.role != cbm::EntryRole::kFile || !holding.faults.empty() ||
        !cbm::IsSubdirectory(image, holding.entry)) {
      continue;
    }
    const std::optional<cbm::TrackRun> tracks = cbm::SubdirectoryTracks(image.kind(), holding.entry);
    inside.push_back(cbm::SubdirectoryDisk::Reading(image, tracks->first, tracks->last));
  }
  return inside;
}

// The map sectors of every sub-directory within, at any depth.
void SubdirectoryMaps(const cbm::MemoryDisk& image, std::vector<cbm::Block>& maps) {
  for (const auto& inside : Subdirectories(image)) {
    for (cbm::Block block : cbm::MapSectors(inside->kind())) maps.push_back(block);
    SubdirectoryMaps(*inside, maps);
  }
}

// The sectors a change may write: the header, the map sectors (a sub-directory's
// too) and the directory chain's sectors.
bool MayChange(const cbm::MemoryDisk& image, const cbm::Directory& directory, size_t offset) {
  const cbm::Geometry& geometry = image.geometry();
  cbm::Block block{0, 0};
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      if (*geometry.SectorOffset({track, sector}) == offset / cbm::kSectorSize * cbm::kSectorSize) {
        block = {track, sector};
      }
    }
  }
  std::vector<cbm::Block> may = cbm::MapSectors(image.kind());
  may.push_back(image.kind().header);
  may.insert(may.end(), directory.sectors.begin(), directory.sectors.end());
  SubdirectoryMaps(image, may);
  return std::find(may.begin(), may.end(), block) != may.end();
}

// Scratches the entries a pattern picked by the last input byte matches, renames the
// first entry left, then repairs the map twice.
void ChangeInMemory(const cbm::MemoryDisk& original, const cbm::Directory& directory, uint8_t choice) {
  cbm::MemoryDisk image(original.kind(),
                        std::vector<uint8_t>(original.Bytes().begin(), original.Bytes().end()));
  static const char* const kPatterns[] = {"*", "?*", "A*", "*.PRG", "", "?"};
  const char* pattern = kPatterns[choice % 6];
  for (const cbm::DirSlot& entry : directory.entries) {
    if (entry.Type() != 0 && cbm::NameMatches(pattern, entry)) {
      (void)cbm::ScratchEntry(image, entry.place);
    }
  }
  for (const cbm::DirSlot& entry : cbm::ReadDirectory(image).entries) {
    cbm::DirEntry renamed;
    std::copy_n(entry.bytes, cbm::kSlotSize, renamed.begin());
    renamed[cbm::kEntryName] = 'Z';
    cbm::RewriteEntry(image, entry.place, renamed);
    break;
  }
  (void)cbm::RepairMap(image, (choice & 0x80) != 0);
  std::vector<uint8_t> once(image.Bytes().begin(), image.Bytes().end());
  if (cbm::RepairMap(image, (choice & 0x80) != 0).Changed()) __builtin_trap();
  if (!std::equal(once.begin(), once.end(), image.Bytes().begin(), image.Bytes().end())) __builtin_trap();
  if (image.Bytes().size() != original.Bytes().size()) __builtin_trap();
  // Sector by sector, so that the unchanged bulk of a large image is one compare each.
  const uint8_t* before = original.Bytes().data();
  for (size_t at = 0; at < once.size(); at += cbm::kSectorSize) {
    const size_t n = std::min<size_t>(cbm::kSectorSize, once.size() - at);
    if (std::memcmp(once.data() + at, before + at, n) != 0 && !MayChange(original, directory, at)) {
      __builtin_trap();
    }
  }
}

// Every reader and every change over one image, and over the sub-directories in it,
// two deep.
void RunOver(const cbm::MemoryDisk& image, uint8_t choice, int depth = 0) {
  if (!image.HoldsDirectory()) return;
  const cbm::Geometry& geometry = image.geometry();
  int status = imgdir::ListDirectory(image);
  if (status != 0 && status != host::kRefusalStatus) __builtin_trap();
  const cbm::Holdings holdings(image);
  // The listing and the findings as JSON: one line, no raw control byte in it.
  const report::CheckRun check{report::KindName(image), report::CheckImage(image, holdings), std::nullopt,
                               std::nullopt};
  for (const std::string& json :
       {report::ListingJson("image", report::ListImage(image)), report::CheckJson("image", check)}) {
    if (!json.starts_with('{') || !json.ends_with('}')) __builtin_trap();
    for (char c : json) {
      if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    }
  }
  // The block map: a class for every sector, one line per track, a whole SVG image.
  const cbm::BlockClasses classes = cbm::ClassifyBlocks(image, holdings);
  for (const cbm::Cell& cell : classes.cells) {
    if (cell.cls == cbm::CellClass::kAbsent) __builtin_trap();
  }
  if (imgcheck::TextMapLines(classes, {}, true).size() < 2u + classes.Tracks()) __builtin_trap();
  if (!cbm::SvgMap(classes).ends_with("</svg>\n")) __builtin_trap();
  cbm::Directory directory = cbm::ReadDirectory(image);
  if (directory.sectors.size() > image.kind().DirectorySectors() + 1u) __builtin_trap();
  for (const cbm::DirSlot& entry : directory.entries) {
    std::string name = containers::HostName(entry);
    if (name.empty() || name == "." || name == "..") __builtin_trap();
    for (char c : name) {
      if (host::IsReservedInFileName(c)) __builtin_trap();
    }
    if (host::SafeFileName(name) != name) __builtin_trap();
    cbm::FileData file = cbm::ReadFileData(image, entry.First());
    if (file.chain.blocks > geometry.Blocks() ||
        file.bytes.size() > size_t{geometry.Blocks()} * cbm::kDataPerBlock) {
      __builtin_trap();
    }
  }
  ChangeInMemory(image, directory, choice);
  if (depth < 2) {
    for (const auto& inside : Subdirectories(image)) {
      if (inside->geometry().Blocks() != geometry.Blocks()) __builtin_trap();
      RunOver(*inside, choice, depth + 1);
    }
  }
}

// A disk of the kind whose every sector holds the input's bytes, from its header on.
cbm::MemoryDisk Tiled(const cbm::Kind& kind, const uint8_t* data, size_t size) {
  const cbm::Geometry& geometry = *kind.geometry;
  std::vector<uint8_t> bytes(geometry.ImageSize());
  const size_t from = *geometry.SectorOffset(kind.header);
  for (size_t i = 0; i < bytes.size();) {
    const size_t at = (from + i) % bytes.size();
    const size_t n = std::min({size - i % size, bytes.size() - at, bytes.size() - i});
    std::copy_n(data + i % size, n, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    i += n;
  }
  return cbm::MemoryDisk(geometry, std::move(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialized = [] {
    host::DiscardConsoleOutput(true);
    return true;
  }();
  (void)initialized;
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  RunOver(cbm::MemoryDisk(cbm::kD64,
                          std::vector<uint8_t>(data, data + std::min<size_t>(size, cbm::kD64.ImageSize()))),
          choice);
  if (size == 0) return 0;
  static const cbm::Kind* const kOthers[] = {&cbm::kKindD64Forty, &cbm::kKindD64FortyTwo, &cbm::kKindD71,
                                             &cbm::kKindD81,      &cbm::kKindD80,         &cbm::kKindD82};
  RunOver(Tiled(*kOthers[(choice >> 3) % std::size(kOthers)], data, size), choice);
  return 0;
}
