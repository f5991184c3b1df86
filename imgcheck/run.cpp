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

// Who holds each block: the directory (with the BAM) or a file, by the order in which
// the walks met them.
class Holdings {
 public:
  explicit Holdings(const d64::MemoryDisk& image, Findings& findings)
      : image_(image), findings_(findings), holder_(image.geometry().Blocks(), kNobody) {}

  size_t AddHolder(std::string name) {
    holders_.push_back(std::move(name));
    return holders_.size() - 1;
  }

  // Walks a chain for a holder: the blocks it took. A block another holder has ends
  // the walk with one problem, since the rest of the chain is that holder's too; a
  // break is a problem of its own. Tells whether the chain came out whole.
  bool WalkFor(size_t id, d64::Block start, std::string_view what, std::vector<d64::Block>& taken) {
    bool whole = true;
    d64::ChainResult chain = d64::WalkChain(image_, start, [&](d64::Block block, const uint8_t*) {
      size_t& holder = HolderOf(block);
      if (holder != kNobody && holder != id) {
        findings_.problems.push_back("Block " + Where(block) + " is in both " + holders_[holder] + " and " +
                                     holders_[id] + ".");
        whole = false;
        return false;
      }
      holder = id;
      taken.push_back(block);
      return true;
    });
    if (chain.end != d64::ChainEnd::kComplete) {
      findings_.problems.push_back("The " + std::string(what) + " of " + holders_[id] + " " +
                                   d64::DescribeBreak(chain) + ".");
      whole = false;
    }
    return whole;
  }

  void Hold(size_t id, d64::Block block) { HolderOf(block) = id; }

  // Compares the holdings with the map: blocks held but free and counts that disagree
  // with their maps are problems; blocks in use that nothing holds a note.
  void CompareWithMap() {
    const uint8_t* bam = image_.Bam();
    unsigned unheld = 0;
    for (uint8_t track = 1; track <= std::min(image_.geometry().Tracks(), d64::kBamTracks); ++track) {
      unsigned free_bits = 0;
      for (uint8_t sector = 0; sector <= image_.geometry().MaxSector(track); ++sector) {
        size_t holder = HolderOf({track, sector});
        bool free = d64::MarkedFree(bam, {track, sector});
        free_bits += free ? 1 : 0;
        if (free && holder != kNobody) {
          findings_.problems.push_back("Block " + Where({track, sector}) + " of " + holders_[holder] +
                                       " is marked free in the map.");
        }
        if (!free && holder == kNobody) ++unheld;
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
        size_t holder = HolderOf({track, sector});
        std::string read = " was read with error " + std::to_string(*error) + ".";
        if (holder != kNobody) {
          findings_.problems.push_back("Block " + Where({track, sector}) + " of " + holders_[holder] + read);
        } else {
          findings_.notes.push_back("Block " + Where({track, sector}) + read);
        }
      }
    }
  }

 private:
  static constexpr size_t kNobody = SIZE_MAX;

  // Tracks 36 to 40 against their map, where the BAM has one: held blocks it calls
  // free are problems; the blocks in use that nothing holds are counted.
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
        size_t holder = HolderOf({track, sector});
        bool free = d64::ExtraMarkedFree(bam, *offset, {track, sector});
        if (free && holder != kNobody) {
          findings_.problems.push_back("Block " + Where({track, sector}) + " of " + holders_[holder] +
                                       " is marked free in the map.");
        }
        if (!free && holder == kNobody) ++unheld;
      }
    }
    return unheld;
  }

  size_t& HolderOf(d64::Block block) { return holder_[*image_.geometry().BlockNumber(block)]; }

  const d64::MemoryDisk& image_;
  Findings& findings_;
  std::vector<size_t> holder_;
  std::vector<std::string> holders_;
};

std::string EntryName(const d64::DirSlot& entry, unsigned n) {
  return "\"" + d64::ShownText(entry.Name()) + "\" (entry " + std::to_string(n) + ")";
}

}  // namespace

Findings CheckImage(const d64::MemoryDisk& image, const std::vector<uint8_t>& errors) {
  Findings findings;
  Holdings holdings(image, findings);
  // A short image lost its end (a copy cut off, a full disk): its sectors are gone.
  if (size_t length = image.Bytes().size(); length < d64::kD64.ImageSize()) {
    findings.problems.push_back("The image is " + d64::WithThousands(length) +
                                " bytes: a 35-track image has " + d64::WithThousands(d64::kD64.ImageSize()) +
                                ".");
  }
  size_t the_directory = holdings.AddHolder("the directory");
  holdings.Hold(the_directory, d64::kBamBlock);
  d64::Directory directory = d64::ReadDirectory(image);
  for (d64::Block sector : directory.sectors) holdings.Hold(the_directory, sector);
  if (directory.chain.end != d64::ChainEnd::kComplete) {
    findings.problems.push_back("The directory chain " + d64::DescribeBreak(directory.chain) + ".");
  }
  // Entries whose chain starts where an earlier entry's does show the same file
  // again (directory art often points at the boot file): one note per group.
  struct Group {
    std::string first;
    unsigned aliases = 0;
  };
  std::map<uint16_t, Group> starts;
  std::vector<uint16_t> group_order;
  unsigned n = 0;
  for (const d64::DirSlot& entry : directory.entries) {
    ++n;
    if (entry.IsArt()) continue;
    std::string name = EntryName(entry, n);
    if (std::optional<uint16_t> start = image.geometry().BlockNumber(entry.First())) {
      auto [group, first] = starts.try_emplace(*start, Group{name, 0});
      if (!first) {
        if (group->second.aliases++ == 0) group_order.push_back(*start);
        continue;
      }
    }
    // Each entry is its own holder, even when two share a name.
    if (!entry.Closed()) findings.problems.push_back(name + " was never closed.");
    size_t holder = holdings.AddHolder(name);
    std::vector<d64::Block> taken;
    bool whole = true;
    for (const d64::HeldChain& chain : d64::ChainsOf(image, entry)) {
      whole = holdings.WalkFor(holder, chain.start, chain.what, taken) && whole;
    }
    if (std::any_of(taken.begin(), taken.end(),
                    [](d64::Block b) { return b.track == d64::kDirectoryTrack; })) {
      findings.notes.push_back(name + " is stored on track 18.");
    }
    // IMGPUT stores a file's size rounded to the nearest 254 bytes, one block short of
    // its chain for half of all files: only a count further off is worth a note.
    const size_t counted = entry.Blocks();
    if (whole && (counted + 1 < taken.size() || counted > taken.size() + 1)) {
      findings.notes.push_back(name + " counts " + Counted(entry.Blocks(), "block", "blocks") +
                               ", its chains " + std::to_string(taken.size()) + ".");
    }
  }
  for (uint16_t start : group_order) {
    const Group& group = starts.at(start);
    findings.notes.push_back(Counted(group.aliases, "entry shares", "entries share") + " the file of " +
                             group.first + ": directory art.");
  }
  holdings.CompareWithMap();
  holdings.CompareWithErrors(errors);
  return findings;
}

void ReportFindings(const Findings& findings) {
  for (const std::string& problem : findings.problems) host::WriteLine(problem);
  for (const std::string& note : findings.notes) host::WriteLine("Note: " + note);
  host::WriteLine(Counted(findings.problems.size(), "problem", "problems") + ", " +
                  Counted(findings.notes.size(), "note", "notes") + ".");
}

std::vector<std::string> RepairLines(unsigned marked_in_use, unsigned freed_unheld,
                                     unsigned counts_corrected) {
  std::vector<std::string> lines;
  if (marked_in_use > 0) lines.push_back("Marked " + Counted(marked_in_use, "block", "blocks") + " in use.");
  if (freed_unheld > 0)
    lines.push_back("Freed " + Counted(freed_unheld, "block", "blocks") + " that nothing held.");
  if (counts_corrected > 0) {
    lines.push_back("Corrected the counts of " + Counted(counts_corrected, "track", "tracks") + ".");
  }
  if (lines.empty()) lines.emplace_back("The map needs no repair.");
  return lines;
}

int CheckOne(const std::string& name, bool fix, bool free_unheld) {
  if (!fix) {
    d64::LoadedImage loaded = d64::LoadImageWithDirectory(name, host::kRefusalStatus);
    if (!loaded.image) return loaded.status;
    Findings findings = CheckImage(*loaded.image, loaded.errors);
    ReportFindings(findings);
    return findings.problems.empty() ? 0 : host::kRefusalStatus;
  }
  d64::ImageFileChange image(name);
  if (!image.HoldsDirectory()) {
    host::WriteErrorLine(d64::kImageTooShort);
    return host::kRefusalStatus;
  }
  ReportFindings(CheckImage(image));
  d64::MapRepair repair = d64::RepairMap(image, free_unheld);
  image.Close();
  for (const std::string& line :
       RepairLines(repair.marked_in_use, repair.freed_unheld, repair.counts_corrected)) {
    host::WriteLine(line);
  }
  Findings after = CheckImage(image);
  ReportFindings(after);
  return after.problems.empty() ? 0 : host::kRefusalStatus;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& images = invocation.words;
  bool fix = invocation.Has("--fix");
  if (invocation.Has("--free-unheld") && !fix) {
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
    status = std::max(status, CheckOne(name, fix, invocation.Has("--free-unheld")));
  }
  return status;
}

}  // namespace imgcheck
