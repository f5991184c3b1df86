#include "imgcheck/run.h"

#include <algorithm>

#include "d64/bam.h"
#include "d64/directory.h"
#include "d64/holdings.h"
#include "d64/image_file.h"
#include "d64/shown_text.h"
#include "host/console.h"

namespace imgcheck {
namespace {

std::string Where(d64::Block block) {
  return std::to_string(block.track) + "/" + std::to_string(block.sector);
}

// Who holds each block: the directory (with the BAM) or a file, by the order in which
// the walks met them.
class Holdings {
 public:
  explicit Holdings(const d64::MemoryDisk& image)
      : image_(image), holder_(image.geometry().Blocks(), kNobody) {}

  // Walks a chain for a holder; a block another holder has ends the walk with one
  // problem (the rest of the chain is that holder's too).
  size_t AddHolder(std::string name) {
    holders_.push_back(std::move(name));
    return holders_.size() - 1;
  }

  void WalkFor(size_t id, d64::Block start, const std::string& what) {
    d64::ChainResult chain = d64::WalkChain(image_, start, [&](d64::Block block, const uint8_t*) {
      size_t& holder = HolderOf(block);
      if (holder != kNobody && holder != id) {
        problems.push_back("Block " + Where(block) + " is in both " + holders_[holder] + " and " +
                           holders_[id] + ".");
        return false;
      }
      holder = id;
      return true;
    });
    if (chain.end != d64::ChainEnd::kComplete) {
      problems.push_back("The " + what + " of " + holders_[id] + " " + d64::DescribeBreak(chain) + ".");
    }
  }

  void Hold(size_t id, d64::Block block) { HolderOf(block) = id; }

  // Compares the holdings with the map: blocks held but free, counts that disagree
  // with their maps, and blocks in use that nothing holds.
  void CompareWithMap() {
    const uint8_t* bam = image_.Bam();
    unsigned unheld = 0;
    for (uint8_t track = 1; track <= d64::kBamTracks; ++track) {
      unsigned free_bits = 0;
      for (uint8_t sector = 0; sector <= image_.geometry().MaxSector(track); ++sector) {
        size_t holder = HolderOf({track, sector});
        bool free = d64::MarkedFree(bam, {track, sector});
        free_bits += free ? 1 : 0;
        if (free && holder != kNobody) {
          problems.push_back("Block " + Where({track, sector}) + " of " + holders_[holder] +
                             " is marked free in the map.");
        }
        if (!free && holder == kNobody) ++unheld;
      }
      if (bam[d64::BamFreeCount(track)] != free_bits) {
        problems.push_back("Track " + std::to_string(track) + " counts " +
                           std::to_string(bam[d64::BamFreeCount(track)]) + " free blocks, its map " +
                           std::to_string(free_bits) + ".");
      }
    }
    if (unheld > 0) {
      problems.push_back(std::to_string(unheld) + (unheld == 1 ? " block is" : " blocks are") +
                         " marked in use that nothing holds.");
    }
  }

  std::vector<std::string> problems;

 private:
  static constexpr size_t kNobody = SIZE_MAX;

  size_t& HolderOf(d64::Block block) { return holder_[*image_.geometry().BlockNumber(block)]; }

  const d64::MemoryDisk& image_;
  std::vector<size_t> holder_;
  std::vector<std::string> holders_;
};

}  // namespace

std::string WithThousands(size_t n) {
  std::string digits = std::to_string(n);
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::vector<std::string> CheckImage(const d64::MemoryDisk& image) {
  Holdings holdings(image);
  // A short image lost its end (a copy cut off, a full disk): its sectors are gone.
  if (size_t length = image.Bytes().size(); length < d64::kD64.ImageSize()) {
    holdings.problems.push_back("The image is " + WithThousands(length) + " bytes: a 35-track image has " +
                                WithThousands(d64::kD64.ImageSize()) + ".");
  }
  size_t the_directory = holdings.AddHolder("the directory");
  holdings.Hold(the_directory, d64::kBamBlock);
  d64::Directory directory = d64::ReadDirectory(image);
  for (d64::Block sector : directory.sectors) holdings.Hold(the_directory, sector);
  if (directory.chain.end != d64::ChainEnd::kComplete) {
    holdings.problems.push_back("The directory chain " + d64::DescribeBreak(directory.chain) + ".");
  }
  unsigned n = 0;
  for (const d64::DirSlot& entry : directory.entries) {
    ++n;
    if (entry.IsArt()) continue;
    // Each entry is its own holder, even when two share a name.
    std::string name = "\"" + d64::ShownText(entry.Name()) + "\" (entry " + std::to_string(n) + ")";
    if (!entry.Closed()) holdings.problems.push_back(name + " was never closed.");
    size_t holder = holdings.AddHolder(name);
    for (const d64::HeldChain& chain : d64::ChainsOf(image, entry)) {
      holdings.WalkFor(holder, chain.start, std::string(chain.what));
    }
  }
  holdings.CompareWithMap();
  return holdings.problems;
}

int CheckOne(const std::string& name) {
  d64::LoadedImage loaded = d64::LoadImageWithDirectory(name, host::kRefusalStatus);
  if (!loaded.image) return loaded.status;
  std::vector<std::string> problems = CheckImage(*loaded.image);
  for (const std::string& problem : problems) host::WriteLine(problem);
  host::WriteNumber(static_cast<long>(problems.size()));
  host::WriteLine(problems.size() == 1 ? " problem found." : " problems found.");
  return problems.empty() ? 0 : host::kRefusalStatus;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& images = invocation.words;
  int status = 0;
  for (int n = 1; n <= images.Count(); ++n) {
    if (images.Count() > 1) host::WriteLine(images.Word(n) + ":");
    status = std::max(status, CheckOne(images.Word(n)));
  }
  return status;
}

}  // namespace imgcheck
