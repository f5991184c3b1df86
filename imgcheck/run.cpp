#include "imgcheck/run.h"

#include <algorithm>
#include <map>

#include "d64/bam.h"
#include "d64/directory.h"
#include "d64/holdings.h"
#include "d64/image_change.h"
#include "d64/image_file.h"
#include "d64/shown_text.h"
#include "host/console.h"
#include "host/dir_search.h"

namespace imgcheck {
namespace {

std::string Where(d64::Block block) {
  return std::to_string(block.track) + "/" + std::to_string(block.sector);
}

std::string Counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Compares what holds each block with the map and the error bytes.
class Comparison {
 public:
  Comparison(const d64::MemoryDisk& image, const d64::Holdings& holdings, const d64::TextStyle& style,
             Findings& findings)
      : image_(image), holdings_(holdings), style_(style), findings_(findings) {}

  // The name of a holder in a finding: "the directory", or the entry's name and place.
  std::string NameOf(size_t holder) const {
    if (holder == d64::Holdings::kTheDirectory) return "the directory";
    const d64::EntryHolding& holding = holdings_.EntryOf(holder);
    return d64::QuotedName(holding.entry, style_) + " (entry " + std::to_string(holding.number) + ")";
  }

  // Blocks held but free and counts that disagree with their maps are problems; blocks
  // in use that nothing holds a note.
  void CompareWithMap() {
    const uint8_t* bam = image_.Bam();
    unsigned unheld = 0;
    for (uint8_t track = 1; track <= std::min(image_.geometry().Tracks(), d64::kBamTracks); ++track) {
      unsigned free_bits = 0;
      for (uint8_t sector = 0; sector <= image_.geometry().MaxSector(track); ++sector) {
        bool free = d64::MarkedFree(bam, {track, sector});
        free_bits += free ? 1 : 0;
        unheld += Compare({track, sector}, free);
      }
      if (bam[d64::BamFreeCount(track)] != free_bits) {
        findings_.problems.push_back("Track " + std::to_string(track) + " counts " +
                                     std::to_string(bam[d64::BamFreeCount(track)]) +
                                     " free blocks, its map " + std::to_string(free_bits) + ".");
      }
    }
    if (image_.geometry().Tracks() > d64::kBamTracks) unheld += CompareWithExtraMap();
    if (unheld > 0) {
      findings_.notes.push_back(Counted(unheld, "block is", "blocks are") +
                                " marked in use that no file holds: a loader's data, or lost blocks. "
                                "Freeing them would destroy a loader.");
    }
  }

  // A sector the error bytes say was read with an error: a problem where a file or the
  // directory holds it, a note elsewhere.
  void CompareWithErrors(const std::vector<uint8_t>& errors) {
    const d64::Geometry& geometry = image_.geometry();
    for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
      for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
        size_t number = *geometry.BlockNumber({track, sector});
        if (number >= errors.size()) continue;
        std::optional<int> error = d64::DriveError(errors[number]);
        if (!error) continue;
        size_t holder = holdings_.HolderOf({track, sector});
        std::string read = " was read with error " + std::to_string(*error) + ".";
        if (holder != d64::Holdings::kNobody) {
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
  unsigned Compare(d64::Block block, bool free) {
    size_t holder = holdings_.HolderOf(block);
    if (free && holder != d64::Holdings::kNobody) {
      findings_.problems.push_back("Block " + Where(block) + " of " + NameOf(holder) +
                                   " is marked free in the map.");
    }
    return !free && holder == d64::Holdings::kNobody ? 1 : 0;
  }

  // Tracks 36 to 40 against their map, where the BAM has one.
  unsigned CompareWithExtraMap() {
    const uint8_t* bam = image_.Bam();
    std::optional<unsigned> offset = d64::ExtraMapOffset(bam);
    if (!offset) {
      findings_.notes.emplace_back("Tracks 36 to 40 have no free map.");
      return 0;
    }
    unsigned unheld = 0;
    for (uint8_t track = d64::kFirstExtraTrack; track <= image_.geometry().Tracks(); ++track) {
      for (uint8_t sector = 0; sector <= image_.geometry().MaxSector(track); ++sector) {
        unheld += Compare({track, sector}, d64::ExtraMarkedFree(bam, *offset, {track, sector}));
      }
    }
    return unheld;
  }

  const d64::MemoryDisk& image_;
  const d64::Holdings& holdings_;
  const d64::TextStyle& style_;
  Findings& findings_;
};

// The findings of the walk of one entry's chains, in the order they were met.
void ReportWalk(const d64::EntryHolding& holding, const Comparison& comparison, Findings& findings) {
  const std::string name = comparison.NameOf(holding.number);
  if (!holding.entry.Closed()) findings.problems.push_back(name + " was never closed.");
  for (const d64::ChainFault& fault : holding.faults) {
    if (fault.other != d64::Holdings::kNobody) {
      findings.problems.push_back("Block " + Where(fault.chain.stop) + " is in both " +
                                  comparison.NameOf(fault.other) + " and " + name + ".");
    } else {
      findings.problems.push_back("The " + std::string(fault.what) + " of " + name + " " +
                                  d64::DescribeBreak(fault.chain) + ".");
    }
  }
  if (std::any_of(holding.taken.begin(), holding.taken.end(),
                  [](d64::Block b) { return b.track == d64::kDirectoryTrack; })) {
    findings.notes.push_back(name + " is stored on track 18.");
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

Findings CheckImage(const d64::MemoryDisk& image, const std::vector<uint8_t>& errors,
                    const d64::TextStyle& style) {
  Findings findings;
  // A short image lost its end (a copy cut off, a full disk): its sectors are gone.
  if (size_t length = image.Bytes().size(); length < d64::kD64.ImageSize()) {
    findings.problems.push_back("The image is " + d64::WithThousands(length) +
                                " bytes: a 35-track image has " + d64::WithThousands(d64::kD64.ImageSize()) +
                                ".");
  }
  const d64::Holdings holdings(image);
  Comparison comparison(image, holdings, style, findings);
  if (holdings.directory().chain.end != d64::ChainEnd::kComplete) {
    findings.problems.push_back("The directory chain " + d64::DescribeBreak(holdings.directory().chain) +
                                ".");
  }
  // Entries that show a file again, or the directory's own blocks, are art in the
  // listing (often pointing at the boot file): one note per group.
  std::map<size_t, unsigned> aliases;
  std::vector<size_t> group_order;
  unsigned directory_art = 0;
  for (const d64::EntryHolding& holding : holdings.entries()) {
    switch (holding.role) {
      case d64::EntryRole::kArt:
        break;
      case d64::EntryRole::kDirectoryArt:
        ++directory_art;
        break;
      case d64::EntryRole::kAlias:
        if (aliases[holding.shows]++ == 0) group_order.push_back(holding.shows);
        break;
      case d64::EntryRole::kFile:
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

std::vector<std::string> RepairLines(const d64::MapRepair& repair) {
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

int CheckOne(const std::string& name, bool fix, bool free_unheld, const MapRequest& maps) {
  const d64::TextStyle style = d64::ConsoleTextStyle(d64::CharacterSet::kUpperGraphics);
  if (!fix) {
    d64::LoadedImage loaded = d64::LoadImageWithDirectory(name, host::kRefusalStatus);
    if (!loaded.image) return loaded.status;
    Findings findings = CheckImage(*loaded.image, loaded.errors, style);
    DrawnMaps drawn = DrawMaps(maps, *loaded.image, loaded.errors);
    ReportFindings(findings, drawn.lines, maps.SvgOnOutput());
    return findings.problems.empty() ? drawn.status : host::kRefusalStatus;
  }
  d64::ChangeOpening opening = d64::ImageFileChange::Open(name);
  if (!opening.image) {
    host::WriteErrorLine(opening.refusal);
    return host::kRefusalStatus;
  }
  d64::ImageFileChange& image = *opening.image;
  ReportFindings(CheckImage(image, image.Errors(), style));
  d64::MapRepair repair = d64::RepairMap(image, free_unheld);
  image.Close();
  for (const std::string& line : RepairLines(repair)) host::WriteLine(line);
  Findings after = CheckImage(image, image.Errors(), style);
  DrawnMaps drawn = DrawMaps(maps, image, image.Errors());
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
