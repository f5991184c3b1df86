/*
 * Scratches the entries of one image whose names match the patterns given after the image name.
 * Run opens the image for change, reads its directory once, then walks the entries in order,
 * scratching or refusing each match and writing its line as it goes. The image file is closed
 * after the last scratch, and only then are patterns that matched nothing named on standard error.
 */
#include "imgdel/run.h"

#include <string>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/entry_name.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/fs/subdirectory.h"
#include "host/console.h"
#include "host/dir_search.h"

namespace imgdel {
namespace {

std::string Blocks(unsigned n, std::string_view what) {
  return std::to_string(n) + (n == 1 ? " block " : " blocks ") + std::string(what);
}

// What a scratch freed, and what it kept in use and why.
std::string ScratchedLine(const cbm::Scratched& scratched) {
  // The freed count is written even when it is 0, while a reason for keeping blocks is added only
  // when its count is above 0. With freed 1 and kept 2 the line reads "1 block freed, 2 kept:
  // another entry holds them too".
  std::string line = Blocks(scratched.freed, "freed");
  auto them = [](unsigned n) { return n == 1 ? "it" : "them"; };
  if (scratched.kept > 0) {
    line +=
        ", " + std::to_string(scratched.kept) + " kept: another entry holds " + them(scratched.kept) + " too";
  }
  if (scratched.kept_by_directory > 0) {
    line += ", " + std::to_string(scratched.kept_by_directory) + " kept: the directory holds " +
            them(scratched.kept_by_directory);
  }
  if (scratched.kept_unseen > 0) {
    line += ", " + std::to_string(scratched.kept_unseen) +
            " kept: the directory chain is broken, so an entry beyond the break may hold " +
            them(scratched.kept_unseen);
  }
  if (scratched.unmapped > 0) {
    line += ", " + std::to_string(scratched.unmapped) + " kept: the free map has no bits for " +
            them(scratched.unmapped);
  }
  return line;
}

}  // namespace

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  std::optional<std::string> image_name = host::OneImageNamedBy(words.Word(1));
  if (!image_name) return host::kRefusalStatus;
  const cbm::TextStyle style = cbm::ConsoleTextStyle(
      invocation.Has("-l") ? cbm::CharacterSet::kLowerUpper : cbm::CharacterSet::kUpperGraphics);
  const cbm::ChangeTarget target =
      cbm::OpenChangeTarget(*image_name, false, invocation.Values(cbm::kPartitionOption.name), style);
  if (!target.refusal.empty()) {
    host::WriteErrorLine(target.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& file = *target.file;
  cbm::MemoryDisk& image = target.Inside();
  int status = 0;
  // Indexed by word number, hence one more than Count(): an image and two patterns make Count() 3,
  // and slots 2 and 3 are the ones used.
  std::vector<bool> matched(static_cast<size_t>(words.Count() + 1), false);
  cbm::Directory directory = cbm::ReadDirectory(image);
  for (const cbm::DirSlot& entry : directory.entries) {
    bool wanted = false;
    for (int n = 2; n <= words.Count(); ++n) {
      // There is no break at the first match: each pattern that fits the entry must be marked, or
      // one that overlaps an earlier pattern would be reported as matching nothing.
      if (cbm::NameMatches(words.Word(n), entry, style)) wanted = matched[static_cast<size_t>(n)] = true;
    }
    if (!wanted) continue;
    // A partition is an area of the disk that may hold a whole filesystem: kept, as a
    // locked file is, unless asked.
    const bool partition = cbm::IsPartition(image.kind(), entry);
    // A refused entry fails the run but does not stop it, and its pattern still counts as matched.
    if ((partition || entry.Locked()) && !invocation.Has("-f")) {
      host::WriteLine("   " + cbm::ShownName(entry, style) + (partition ? " - a partition" : " - locked") +
                      ", not scratched (-f scratches it)");
      status = host::kRefusalStatus;
      continue;
    }
    host::WriteLine("   " + cbm::ShownName(entry, style) + " - " +
                    ScratchedLine(cbm::ScratchEntry(image, entry.place)));
  }
  file.Close();
  for (int n = 2; n <= words.Count(); ++n) {
    if (matched[static_cast<size_t>(n)]) continue;
    host::WriteErrorLine("ERROR: No file matches " + words.Word(n));
    status = host::kRefusalStatus;
  }
  return status;
}

}  // namespace imgdel
