#include "report/check.h"

#include "cbmdisk/fs/rel_file.h"

#include <algorithm>
#include <map>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/fs/subdirectory.h"
#include "cbmdisk/layout/disk_header.h"

namespace report {
namespace {

std::string Hex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{'$', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// Compares what holds each block with the map and the error bytes.
class Comparison {
 public:
  Comparison(const cbm::MemoryDisk& image, const cbm::Holdings& holdings, const cbm::TextStyle& style,
             Findings& findings)
      : image_(image), holdings_(holdings), style_(style), findings_(findings) {}

  // The name of a holder in a finding: the disk itself, the directory, or the entry's
  // name and place.
  std::string NameOf(size_t holder) const {
    if (holder == cbm::Holdings::kTheDisk) return "the disk itself";
    if (holder == cbm::Holdings::kTheDirectory) return "the directory";
    const cbm::EntryHolding& holding = holdings_.EntryOf(holder);
    return cbm::QuotedName(holding.entry, style_) + " (entry " + std::to_string(holding.number) + ")";
  }

  // The entry a holder is, none for the disk itself and its directory.
  std::optional<unsigned> EntryNumberOf(size_t holder) const {
    if (cbm::Holdings::IsTheDisks(holder)) return std::nullopt;
    return holdings_.EntryOf(holder).number;
  }

  uint8_t DirectoryTrack() const { return image_.kind().directory_track; }
  const cbm::MemoryDisk& Image() const { return image_; }

  // Every mapped track against every map sector of the kind: blocks held but free and
  // counts that disagree with their maps are problems; blocks in use that nothing holds
  // a note, and so are the tracks without a map.
  void CompareWithMap() {
    const cbm::BlockMap map = cbm::ReadMap(image_);
    const cbm::Geometry& geometry = image_.geometry();
    unsigned unheld = 0;
    std::vector<std::pair<uint8_t, uint8_t>> unmapped;  // runs of tracks
    for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
      // A sub-directory's maps map its own tracks alone.
      if (!image_.kind().InArea(track)) continue;
      if (!map.Mapped(track)) {
        // The map of tracks 36 to 40 may be missing; 41 and 42 never have one.
        const bool joins =
            !unmapped.empty() && unmapped.back().second + 1 == track &&
            (track != cbm::kLastExtraTrack + 1 || image_.kind().map != cbm::MapLayout::kD64ExtraMap);
        if (joins) {
          unmapped.back().second = track;
        } else {
          unmapped.emplace_back(track, track);
        }
        continue;
      }
      for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
        unheld += Compare({track, sector}, map.IsFree({track, sector}));
      }
      if (map.Count(track) != map.FreeBits(track)) {
        findings_.problems.push_back({FindingCode::kTrackCount,
                                      "Track " + std::to_string(track) + " counts " +
                                          std::to_string(map.Count(track)) + " free blocks, its map " +
                                          std::to_string(map.FreeBits(track)) + ".",
                                      std::nullopt, track, std::nullopt});
      }
    }
    for (auto [first, last] : unmapped) {
      findings_.notes.push_back(
          {FindingCode::kNoFreeMap,
           first == last ? "Track " + std::to_string(first) + " has no free map."
           : first + 1 == last
               ? "Tracks " + std::to_string(first) + " and " + std::to_string(last) + " have no free map."
               : "Tracks " + std::to_string(first) + " to " + std::to_string(last) + " have no free map.",
           std::nullopt, first, std::nullopt});
    }
    if (unheld > 0) {
      findings_.notes.push_back({FindingCode::kUnheldInUse,
                                 Counted(unheld, "block is", "blocks are") +
                                     " marked in use that no file holds: a loader's data, or lost blocks. "
                                     "Freeing them would destroy a loader.",
                                 std::nullopt, std::nullopt, std::nullopt});
    }
  }

  // The marks of the kind's header and map sectors: a D71 that calls itself
  // single-sided is a note; a D81 map sector whose link or mark is not the drive's is a
  // problem (the drive refuses such a disk), which --fix leaves alone.
  void CompareOwnMarks() {
    const cbm::Kind& kind = image_.kind();
    // (Such a disk is read as the drive reads it, as tracks 1 to 35 of one side.) The
    // drive tests the one bit, as KindByHeader does: $C0 is a double-sided disk. A disk
    // laid out as two sides by its caller is told by its header the same way.
    if (&kind == &cbm::kKindD71OneSide ||
        &cbm::KindByHeader(kind, image_.Header()) == &cbm::kKindD71OneSide) {
      findings_.notes.push_back({FindingCode::kSingleSided, "The map says the disk is single-sided.",
                                 kind.header, std::nullopt, std::nullopt});
    }
    if (kind.map == cbm::MapLayout::kTrackRuns) CompareTrackRunMarks();
    if (kind.map != cbm::MapLayout::kThreeAndHalf) return;
    const std::vector<cbm::Block> maps = cbm::MapSectors(kind);
    for (size_t i = 0; i < maps.size(); ++i) {
      const uint8_t* sector = image_.Sector(maps[i]);
      if (sector == nullptr) continue;
      const cbm::Block link{sector[cbm::kLinkTrack], sector[cbm::kLinkSector]};
      const cbm::Block expected = i + 1 < maps.size() ? maps[i + 1] : cbm::Block{0, 0xFF};
      if (link != expected) {
        findings_.problems.push_back({FindingCode::kMapSectorLink,
                                      "The map sector " + cbm::BlockText(maps[i]) + " links to " +
                                          cbm::BlockText(link) + ", not " + cbm::BlockText(expected) + ".",
                                      maps[i], std::nullopt, std::nullopt});
      }
      const uint8_t* mark = sector + cbm::kThreeAndHalfMapFormat;
      if (mark[0] != cbm::kThreeAndHalfFormatMark || mark[1] != cbm::kThreeAndHalfMapMark) {
        findings_.problems.push_back(
            {FindingCode::kMapSectorMark,
             "The map sector " + cbm::BlockText(maps[i]) + " is marked " + Hex(mark[0]) + " " + Hex(mark[1]) +
                 ", not " + Hex(cbm::kThreeAndHalfFormatMark) + " " + Hex(cbm::kThreeAndHalfMapMark) + ".",
             maps[i], std::nullopt, std::nullopt});
      }
    }
  }

  // A D80's map chain: the header links to the first map sector, each to the next and
  // the last to the directory; each names its run of tracks. The maps are read from
  // their fixed places, so a chain or a run that differs is a note.
  void CompareTrackRunMarks() {
    const cbm::Kind& kind = image_.kind();
    cbm::Block from = kind.header;
    for (size_t i = 0; i <= kind.map_runs.size(); ++i) {
      const cbm::Block expected = i < kind.map_runs.size() ? kind.map_runs[i].sector : kind.FirstDirectory();
      const std::string what = i == 0 ? "The header " : "The map sector " + cbm::BlockText(from) + " ";
      if (const uint8_t* sector = image_.Sector(from); sector != nullptr) {
        const cbm::Block link{sector[cbm::kLinkTrack], sector[cbm::kLinkSector]};
        if (link != expected) {
          findings_.notes.push_back(
              {FindingCode::kMapSectorLink,
               what + "links to " + cbm::BlockText(link) + ", not " + cbm::BlockText(expected) + ".", from,
               std::nullopt, std::nullopt});
        }
        const cbm::MapRun* run = i > 0 ? &kind.map_runs[i - 1] : nullptr;
        if (run != nullptr &&
            (sector[cbm::kD80MapFormat] != cbm::kD80FormatMark || sector[cbm::kD80MapLowest] != run->first ||
             sector[cbm::kD80MapBeyond] != run->last + 1)) {
          findings_.notes.push_back(
              {FindingCode::kMapSectorMark,
               what + "is marked " + Hex(sector[cbm::kD80MapFormat]) + " " + Hex(sector[cbm::kD80MapLowest]) +
                   " " + Hex(sector[cbm::kD80MapBeyond]) + ", not " + Hex(cbm::kD80FormatMark) + " " +
                   Hex(run->first) + " " + Hex(static_cast<uint8_t>(run->last + 1)) + ".",
               from, std::nullopt, std::nullopt});
        }
      }
      from = expected;
    }
  }

  // A sector the error bytes say was read with an error: a problem where a file or the
  // directory holds it, a note elsewhere.
  void CompareWithErrors(const std::vector<uint8_t>& errors) {
    const cbm::Geometry& geometry = image_.geometry();
    for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
      if (!image_.kind().InArea(track)) continue;
      for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
        size_t number = *geometry.BlockNumber({track, sector});
        if (number >= errors.size()) continue;
        std::optional<int> error = cbm::DriveError(errors[number]);
        if (!error) continue;
        const cbm::Block block{track, sector};
        size_t holder = holdings_.HolderOf(block);
        std::string read = " was read with error " + std::to_string(*error) + ".";
        if (holder != cbm::Holdings::kNobody) {
          findings_.problems.push_back({FindingCode::kErrorInHeldBlock,
                                        "Block " + cbm::BlockText(block) + " of " + NameOf(holder) + read,
                                        block, std::nullopt, EntryNumberOf(holder)});
        } else {
          findings_.notes.push_back({FindingCode::kErrorInUnheldBlock,
                                     "Block " + cbm::BlockText(block) + read, block, std::nullopt,
                                     std::nullopt});
        }
      }
    }
  }

 private:
  // One block against its bit: a held block marked free is a problem; 1 for a block in
  // use that nothing holds.
  unsigned Compare(cbm::Block block, bool free) {
    size_t holder = holdings_.HolderOf(block);
    if (free && holder != cbm::Holdings::kNobody) {
      findings_.problems.push_back(
          {FindingCode::kHeldButFree,
           "Block " + cbm::BlockText(block) + " of " + NameOf(holder) + " is marked free in the map.", block,
           std::nullopt, EntryNumberOf(holder)});
    }
    return !free && holder == cbm::Holdings::kNobody ? 1 : 0;
  }

  const cbm::MemoryDisk& image_;
  const cbm::Holdings& holdings_;
  const cbm::TextStyle& style_;
  Findings& findings_;
};

// The findings of the walk of one entry's chains, in the order they were met.
void ReportWalk(const cbm::EntryHolding& holding, const Comparison& comparison, Findings& findings) {
  const std::string name = comparison.NameOf(cbm::Holdings::HolderOfEntry(holding));
  const unsigned entry = holding.number;
  if (!holding.entry.Closed()) {
    findings.problems.push_back(
        {FindingCode::kNeverClosed, name + " was never closed.", std::nullopt, std::nullopt, entry});
  }
  for (const cbm::ChainFault& fault : holding.faults) {
    if (fault.other != cbm::Holdings::kNobody) {
      findings.problems.push_back({FindingCode::kCrossLink,
                                   "Block " + cbm::BlockText(fault.chain.stop) + " is in both " +
                                       comparison.NameOf(fault.other) + " and " + name + ".",
                                   fault.chain.stop, std::nullopt, entry});
    } else {
      // The block whose link broke, or the start when the first link could not be followed.
      findings.problems.push_back(
          {FindingCode::kBrokenChain,
           "The " + std::string(fault.what) + " of " + name + " " + cbm::DescribeBreak(fault.chain) + ".",
           fault.last.value_or(fault.chain.stop), std::nullopt, entry});
    }
  }
  const cbm::Kind& kind = comparison.Image().kind();
  // A relative file's side sectors against their layout and its data chain.
  if (holding.faults.empty() && holding.entry.FileType() == cbm::kTypeRel &&
      holding.entry.Side().track != 0) {
    if (std::optional<cbm::SideSectorFault> fault =
            cbm::CheckSideSectors(comparison.Image(), holding.entry)) {
      findings.problems.push_back({FindingCode::kSideSector,
                                   fault->subject + " of " + name + " " + fault->detail + ".", fault->block,
                                   std::nullopt, entry});
    }
  }
  auto outside = std::find_if(holding.taken.begin(), holding.taken.end(),
                              [&](cbm::Block b) { return !kind.InArea(b.track); });
  if (outside != holding.taken.end()) {
    findings.problems.push_back(
        {FindingCode::kOutsideSubdirectory,
         "Block " + cbm::BlockText(*outside) + " of " + name + " lies outside the sub-directory's tracks.",
         *outside, std::nullopt, entry});
  }
  const uint8_t directory_track = comparison.DirectoryTrack();
  auto on_track = std::find_if(holding.taken.begin(), holding.taken.end(),
                               [&](cbm::Block b) { return b.track == directory_track; });
  if (on_track != holding.taken.end()) {
    findings.notes.push_back({FindingCode::kOnDirectoryTrack,
                              name + " is stored on track " + std::to_string(directory_track) + ".",
                              *on_track, std::nullopt, entry});
  }
  // IMGPUT stores a file's size rounded to the nearest 254 bytes, one block short of
  // its chain for half of all files: only a count further off is worth a note.
  const size_t counted = holding.entry.Blocks();
  const size_t walked = holding.taken.size();
  if (holding.faults.empty() && (counted + 1 < walked || counted > walked + 1)) {
    findings.notes.push_back({FindingCode::kBlockCount,
                              name + " counts " + Counted(counted, "block", "blocks") + ", its chains " +
                                  std::to_string(walked) + ".",
                              std::nullopt, std::nullopt, entry});
  }
}

// Every sub-directory's own findings, each line after the name of its partition; and a
// partition that holds a header in its first sector but is laid out as no
// sub-directory, whose directory no drive reads. A partition that shares blocks with
// another holder is that holder's problem already, and is not entered: so the
// sub-directories entered at one level never overlap, and every level is smaller.
void CheckSubdirectories(const cbm::MemoryDisk& image, const cbm::Holdings& holdings,
                         const std::vector<uint8_t>& errors, const cbm::TextStyle& style,
                         const Comparison& comparison, Findings& findings) {
  for (const cbm::EntryHolding& holding : holdings.entries()) {
    if (holding.role != cbm::EntryRole::kFile || !cbm::IsPartition(image.kind(), holding.entry) ||
        !cbm::HoldsHeader(image, holding.entry) || !holding.faults.empty()) {
      continue;
    }
    const std::string name = comparison.NameOf(cbm::Holdings::HolderOfEntry(holding));
    std::optional<cbm::TrackRun> tracks = cbm::SubdirectoryTracks(image.kind(), holding.entry);
    if (!tracks) {
      findings.problems.push_back({FindingCode::kNoSubdirectory,
                                   name + " holds a directory header, but a sub-directory is " +
                                       std::to_string(cbm::kLeastSubdirectoryBlocks) +
                                       " blocks or more of whole tracks from a sector 0, off track " +
                                       std::to_string(image.kind().directory_track) + ".",
                                   holding.entry.First(), std::nullopt, holding.number});
      continue;
    }
    const std::unique_ptr<const cbm::SubdirectoryDisk> inside =
        cbm::SubdirectoryDisk::Reading(image, tracks->first, tracks->last);
    const Findings found = CheckImage(*inside, cbm::Holdings(*inside), errors, style);
    auto add = [&](const std::vector<Finding>& from, std::vector<Finding>& to) {
      for (Finding finding : from) {
        finding.text = "In " + name + ": " + finding.text;
        finding.entry = holding.number;
        to.push_back(std::move(finding));
      }
    };
    add(found.problems, findings.problems);
    add(found.notes, findings.notes);
  }
}

}  // namespace

Findings CheckImage(const cbm::MemoryDisk& image, const cbm::Holdings& holdings,
                    const std::vector<uint8_t>& errors, const cbm::TextStyle& style) {
  Findings findings;
  // A short image lost its end (a copy cut off, a full disk): its sectors are gone. (A
  // sub-directory's disk has told that already.)
  if (size_t length = image.Bytes().size(); length < cbm::kD64.ImageSize() && image.kind().area_first == 0) {
    findings.problems.push_back({FindingCode::kShortImage,
                                 "The image is " + cbm::WithThousands(length) +
                                     " bytes: a 35-track image has " +
                                     cbm::WithThousands(cbm::kD64.ImageSize()) + ".",
                                 std::nullopt, std::nullopt, std::nullopt});
  }
  Comparison comparison(image, holdings, style, findings);
  comparison.CompareOwnMarks();
  if (const cbm::Directory& directory = holdings.directory();
      directory.chain.end != cbm::ChainEnd::kComplete) {
    // The sector whose link broke: the last one read, or the header before the first.
    const cbm::Block broken = directory.sectors.empty() ? image.kind().header : directory.sectors.back();
    findings.problems.push_back({FindingCode::kDirectoryChain,
                                 "The directory chain " + cbm::DescribeBreak(directory.chain) + ".", broken,
                                 std::nullopt, std::nullopt});
  }
  // Entries that show a file again, or the directory's own blocks, are art in the
  // listing (often pointing at the boot file): one note per group.
  std::map<size_t, unsigned> aliases;
  std::vector<size_t> group_order;
  unsigned directory_art = 0;
  unsigned separators = 0;
  for (const cbm::EntryHolding& holding : holdings.entries()) {
    switch (holding.role) {
      case cbm::EntryRole::kArt:
        if (holding.entry.IsSeparator()) ++separators;
        break;
      case cbm::EntryRole::kDirectoryArt:
        ++directory_art;
        break;
      case cbm::EntryRole::kAlias:
        if (aliases[holding.shows]++ == 0) group_order.push_back(holding.shows);
        break;
      case cbm::EntryRole::kFile:
        ReportWalk(holding, comparison, findings);
        break;
    }
  }
  for (size_t shown : group_order) {
    findings.notes.push_back({FindingCode::kSharedFile,
                              Counted(aliases[shown], "entry shares", "entries share") + " the file of " +
                                  comparison.NameOf(shown) + ": directory art.",
                              std::nullopt, std::nullopt, comparison.EntryNumberOf(shown)});
  }
  if (directory_art > 0) {
    findings.notes.push_back({FindingCode::kDirectoryArt,
                              Counted(directory_art, "entry starts", "entries start") +
                                  " in the directory's own blocks: directory art.",
                              std::nullopt, std::nullopt, std::nullopt});
  }
  if (separators > 0) {
    findings.notes.push_back({FindingCode::kSeparatorArt,
                              Counted(separators, "entry of no blocks starts", "entries of no blocks start") +
                                  " at 0/0: directory art.",
                              std::nullopt, std::nullopt, std::nullopt});
  }
  comparison.CompareWithMap();
  comparison.CompareWithErrors(errors);
  CheckSubdirectories(image, holdings, errors, style, comparison, findings);
  return findings;
}

std::vector<std::string> RepairLines(const cbm::MapRepair& repair) {
  std::vector<std::string> lines;
  if (repair.marked_in_use > 0)
    lines.push_back("Marked " + Counted(repair.marked_in_use, "block", "blocks") + " in use.");
  if (repair.freed_unheld > 0)
    lines.push_back("Freed " + Counted(repair.freed_unheld, "block", "blocks") + " that nothing held.");
  if (repair.free_withheld) {
    lines.emplace_back(
        "Freed no block that nothing holds: while the directory or a chain is broken or runs into "
        "another, the blocks it lost only look unheld.");
  }
  if (repair.left_free) {
    lines.push_back("Left block " + cbm::BlockText(*repair.left_free) +
                    " free, though a file holds it: taken, it would fill tracks 36 to 40 with blocks in use "
                    "that nothing holds, and a full map there is twenty zero bytes that read as none then "
                    "(--free-unheld frees those blocks first).");
  }
  if (repair.counts_corrected > 0) {
    lines.push_back("Corrected the counts of " + Counted(repair.counts_corrected, "track", "tracks") + ".");
  }
  if (lines.empty()) lines.emplace_back("The map needs no repair.");
  return lines;
}

Finding HalfTracksNote() {
  return {FindingCode::kHalfTracks, "Half tracks hold data; they are not read.", std::nullopt, std::nullopt,
          std::nullopt};
}

}  // namespace report
