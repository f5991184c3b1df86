#include "imgcheck/run.h"

#include <algorithm>
#include <map>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/layout/disk_header.h"
#include "containers/t64.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "imgcheck/tape.h"

namespace imgcheck {
namespace {

std::string Where(cbm::Block block) {
  return std::to_string(block.track) + "/" + std::to_string(block.sector);
}

std::string Hex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{'$', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

std::string Counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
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

  uint8_t DirectoryTrack() const { return image_.kind().directory_track; }

  // Every mapped track against every map sector of the kind: blocks held but free and
  // counts that disagree with their maps are problems; blocks in use that nothing holds
  // a note, and so are the tracks without a map.
  void CompareWithMap() {
    const cbm::BlockMap map = cbm::ReadMap(image_);
    const cbm::Geometry& geometry = image_.geometry();
    unsigned unheld = 0;
    std::vector<std::pair<uint8_t, uint8_t>> unmapped;  // runs of tracks
    for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
      if (!map.Mapped(track)) {
        // The map of tracks 36 to 40 may be missing; 41 and 42 never have one.
        const bool joins =
            !unmapped.empty() && unmapped.back().second + 1 == track && track != cbm::kLastExtraTrack + 1;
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
        findings_.problems.push_back("Track " + std::to_string(track) + " counts " +
                                     std::to_string(map.Count(track)) + " free blocks, its map " +
                                     std::to_string(map.FreeBits(track)) + ".");
      }
    }
    for (auto [first, last] : unmapped) {
      findings_.notes.push_back(
          first == last ? "Track " + std::to_string(first) + " has no free map."
          : first + 1 == last
              ? "Tracks " + std::to_string(first) + " and " + std::to_string(last) + " have no free map."
              : "Tracks " + std::to_string(first) + " to " + std::to_string(last) + " have no free map.");
    }
    if (unheld > 0) {
      findings_.notes.push_back(Counted(unheld, "block is", "blocks are") +
                                " marked in use that no file holds: a loader's data, or lost blocks. "
                                "Freeing them would destroy a loader.");
    }
  }

  // The marks of the kind's header and map sectors: a D71 that calls itself
  // single-sided is a note; a D81 map sector whose link or mark is not the drive's is a
  // problem (the drive refuses such a disk), which --fix leaves alone.
  void CompareOwnMarks() {
    const cbm::Kind& kind = image_.kind();
    if (kind.map == cbm::MapLayout::kDoubleSided && image_.Header()[cbm::kHeaderSides] != cbm::kDoubleSided) {
      findings_.notes.emplace_back("The map says the disk is single-sided.");
    }
    if (kind.map == cbm::MapLayout::kTrackRuns) CompareTrackRunMarks();
    if (kind.map != cbm::MapLayout::kThreeAndHalf) return;
    const std::vector<cbm::Block> maps = cbm::BlockMap::SectorsOf(kind);
    for (size_t i = 0; i < maps.size(); ++i) {
      const uint8_t* sector = image_.Sector(maps[i]);
      if (sector == nullptr) continue;
      const cbm::Block link{sector[cbm::kLinkTrack], sector[cbm::kLinkSector]};
      const cbm::Block expected = i + 1 < maps.size() ? maps[i + 1] : cbm::Block{0, 0xFF};
      if (link != expected) {
        findings_.problems.push_back("The map sector " + Where(maps[i]) + " links to " + Where(link) +
                                     ", not " + Where(expected) + ".");
      }
      const uint8_t* mark = sector + cbm::kThreeAndHalfMapFormat;
      if (mark[0] != cbm::kThreeAndHalfFormatMark || mark[1] != cbm::kThreeAndHalfMapMark) {
        findings_.problems.push_back("The map sector " + Where(maps[i]) + " is marked " + Hex(mark[0]) + " " +
                                     Hex(mark[1]) + ", not " + Hex(cbm::kThreeAndHalfFormatMark) + " " +
                                     Hex(cbm::kThreeAndHalfMapMark) + ".");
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
      const std::string what = i == 0 ? "The header " : "The map sector " + Where(from) + " ";
      if (const uint8_t* sector = image_.Sector(from); sector != nullptr) {
        const cbm::Block link{sector[cbm::kLinkTrack], sector[cbm::kLinkSector]};
        if (link != expected) {
          findings_.notes.push_back(what + "links to " + Where(link) + ", not " + Where(expected) + ".");
        }
        const cbm::MapRun* run = i > 0 ? &kind.map_runs[i - 1] : nullptr;
        if (run != nullptr &&
            (sector[cbm::kD80MapFormat] != cbm::kD80FormatMark || sector[cbm::kD80MapLowest] != run->first ||
             sector[cbm::kD80MapBeyond] != run->last + 1)) {
          findings_.notes.push_back(what + "is marked " + Hex(sector[cbm::kD80MapFormat]) + " " +
                                    Hex(sector[cbm::kD80MapLowest]) + " " + Hex(sector[cbm::kD80MapBeyond]) +
                                    ", not " + Hex(cbm::kD80FormatMark) + " " + Hex(run->first) + " " +
                                    Hex(static_cast<uint8_t>(run->last + 1)) + ".");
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
      for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
        size_t number = *geometry.BlockNumber({track, sector});
        if (number >= errors.size()) continue;
        std::optional<int> error = cbm::DriveError(errors[number]);
        if (!error) continue;
        size_t holder = holdings_.HolderOf({track, sector});
        std::string read = " was read with error " + std::to_string(*error) + ".";
        if (holder != cbm::Holdings::kNobody) {
          findings_.problems.push_back("Block " + Where({track, sector}) + " of " + NameOf(holder) + read);
        } else {
          findings_.notes.push_back("Block " + Where({track, sector}) + read);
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
      findings_.problems.push_back("Block " + Where(block) + " of " + NameOf(holder) +
                                   " is marked free in the map.");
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
  if (!holding.entry.Closed()) findings.problems.push_back(name + " was never closed.");
  for (const cbm::ChainFault& fault : holding.faults) {
    if (fault.other != cbm::Holdings::kNobody) {
      findings.problems.push_back("Block " + Where(fault.chain.stop) + " is in both " +
                                  comparison.NameOf(fault.other) + " and " + name + ".");
    } else {
      findings.problems.push_back("The " + std::string(fault.what) + " of " + name + " " +
                                  cbm::DescribeBreak(fault.chain) + ".");
    }
  }
  const uint8_t directory_track = comparison.DirectoryTrack();
  if (std::any_of(holding.taken.begin(), holding.taken.end(),
                  [&](cbm::Block b) { return b.track == directory_track; })) {
    findings.notes.push_back(name + " is stored on track " + std::to_string(directory_track) + ".");
  }
  // IMGPUT stores a file's size rounded to the nearest 254 bytes, one block short of
  // its chain for half of all files: only a count further off is worth a note.
  const size_t counted = holding.entry.Blocks();
  const size_t walked = holding.taken.size();
  if (holding.faults.empty() && (counted + 1 < walked || counted > walked + 1)) {
    findings.notes.push_back(name + " counts " + Counted(counted, "block", "blocks") + ", its chains " +
                             std::to_string(walked) + ".");
  }
}

}  // namespace

Findings CheckImage(const cbm::MemoryDisk& image, const cbm::Holdings& holdings,
                    const std::vector<uint8_t>& errors, const cbm::TextStyle& style) {
  Findings findings;
  // A short image lost its end (a copy cut off, a full disk): its sectors are gone.
  if (size_t length = image.Bytes().size(); length < cbm::kD64.ImageSize()) {
    findings.problems.push_back("The image is " + cbm::WithThousands(length) +
                                " bytes: a 35-track image has " + cbm::WithThousands(cbm::kD64.ImageSize()) +
                                ".");
  }
  Comparison comparison(image, holdings, style, findings);
  comparison.CompareOwnMarks();
  if (holdings.directory().chain.end != cbm::ChainEnd::kComplete) {
    findings.problems.push_back("The directory chain " + cbm::DescribeBreak(holdings.directory().chain) +
                                ".");
  }
  // Entries that show a file again, or the directory's own blocks, are art in the
  // listing (often pointing at the boot file): one note per group.
  std::map<size_t, unsigned> aliases;
  std::vector<size_t> group_order;
  unsigned directory_art = 0;
  for (const cbm::EntryHolding& holding : holdings.entries()) {
    switch (holding.role) {
      case cbm::EntryRole::kArt:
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
    findings.notes.push_back(Counted(aliases[shown], "entry shares", "entries share") + " the file of " +
                             comparison.NameOf(shown) + ": directory art.");
  }
  if (directory_art > 0) {
    findings.notes.push_back(Counted(directory_art, "entry starts", "entries start") +
                             " in the directory's own blocks: directory art.");
  }
  comparison.CompareWithMap();
  comparison.CompareWithErrors(errors);
  return findings;
}

void ReportFindings(const Findings& findings, const std::vector<std::string>& map_lines, bool on_stderr) {
  void (*write)(std::string_view) = on_stderr ? host::WriteErrorLine : host::WriteLine;
  for (const std::string& problem : findings.problems) write(problem);
  for (const std::string& note : findings.notes) write("Note: " + note);
  for (const std::string& line : map_lines) write(line);
  write(Counted(findings.problems.size(), "problem", "problems") + ", " +
        Counted(findings.notes.size(), "note", "notes") + ".");
}

std::vector<std::string> RepairLines(const cbm::MapRepair& repair) {
  std::vector<std::string> lines;
  if (repair.marked_in_use > 0)
    lines.push_back("Marked " + Counted(repair.marked_in_use, "block", "blocks") + " in use.");
  if (repair.freed_unheld > 0)
    lines.push_back("Freed " + Counted(repair.freed_unheld, "block", "blocks") + " that nothing held.");
  if (repair.free_withheld) {
    lines.emplace_back(
        "Freed no block that nothing holds: while the directory or a chain is broken, the blocks "
        "beyond the break only look unheld.");
  }
  if (repair.counts_corrected > 0) {
    lines.push_back("Corrected the counts of " + Counted(repair.counts_corrected, "track", "tracks") + ".");
  }
  if (lines.empty()) lines.emplace_back("The map needs no repair.");
  return lines;
}

int CheckOneTape(const std::string& name, std::vector<uint8_t> bytes, const MapRequest& maps) {
  std::string error;
  Findings findings = CheckTape(std::move(bytes), error);
  if (!error.empty()) {
    host::WriteErrorLine("ERROR: The tape archive cannot be read: " + error);
    return host::kRefusalStatus;
  }
  // The findings go where an image's would: standard output holds no text when the
  // SVG image was asked for there.
  ReportFindings(findings, {}, maps.SvgOnOutput());
  if (maps.text || !maps.svg.empty()) {
    host::WriteErrorLine("ERROR: " + name + " is a T64 tape archive: it has no block map to draw");
    return host::kRefusalStatus;
  }
  return findings.problems.empty() ? 0 : host::kRefusalStatus;
}

int CheckOne(const std::string& name, bool fix, bool free_unheld, const MapRequest& maps) {
  const cbm::TextStyle style = cbm::ConsoleTextStyle(cbm::CharacterSet::kUpperGraphics);
  if (!fix) {
    cbm::LoadedImage loaded = cbm::LoadImageWithDirectory(name, host::kRefusalStatus, &containers::kT64Input);
    if (!loaded.other.empty()) return CheckOneTape(name, std::move(loaded.other), maps);
    if (!loaded.image) return loaded.status;
    // One walk of what holds each block serves the findings and the maps.
    const cbm::Holdings holdings(*loaded.image);
    Findings findings = CheckImage(*loaded.image, holdings, loaded.errors, style);
    if (loaded.half_tracks) findings.notes.emplace_back("Half tracks hold data; they are not read.");
    DrawnMaps drawn = DrawMaps(maps, *loaded.image, holdings, loaded.errors);
    ReportFindings(findings, drawn.lines, maps.SvgOnOutput());
    return findings.problems.empty() ? drawn.status : host::kRefusalStatus;
  }
  cbm::ChangeOpening opening = cbm::ImageFileChange::Open(name);
  if (!opening.image) {
    host::WriteErrorLine(opening.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& image = *opening.image;
  ReportFindings(CheckImage(image, cbm::Holdings(image), image.Errors(), style));
  cbm::MapRepair repair = cbm::RepairMap(image, free_unheld);
  image.Close();
  for (const std::string& line : RepairLines(repair)) host::WriteLine(line);
  const cbm::Holdings holdings(image);
  Findings after = CheckImage(image, holdings, image.Errors(), style);
  DrawnMaps drawn = DrawMaps(maps, image, holdings, image.Errors());
  ReportFindings(after, drawn.lines);
  return after.problems.empty() ? drawn.status : host::kRefusalStatus;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& images = invocation.words;
  bool fix = invocation.Has("--fix");
  const MapRequest maps = MapRequestOf(invocation);
  if ((invocation.Has("--free-unheld") && !fix) || !MapRequestFits(maps, invocation)) {
    host::WriteErrorLine(kUsage);
    return host::kRefusalStatus;
  }
  int status = 0;
  std::vector<std::string> names;
  for (int n = 1; n <= images.Count(); ++n) {
    std::vector<std::string> named = host::ImagesNamedBy(images.Word(n));
    if (named.empty()) status = host::kRefusalStatus;
    names.insert(names.end(), named.begin(), named.end());
  }
  for (const std::string& name : names) {
    if (names.size() > 1 || images.Count() > 1) host::WriteLine(name + ":");
    status = std::max(status, CheckOne(name, fix, invocation.Has("--free-unheld"), maps));
  }
  return status;
}

}  // namespace imgcheck
