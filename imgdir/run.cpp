/*
 * Lists the directories of disk images and tapes, as console lines or as JSON. Run settles the
 * output form once, expands its words into file names and loads each in turn: a tape's bytes go to
 * ListTape, a disk image through its partition path to report::ListImage. The listings of both go
 * through WriteListing, which writes the entries first and a directory error after them. A failure
 * on one name does not stop the others but is carried into the exit status.
 */
#include "imgdir/run.h"

#include <algorithm>

#include "cbmdisk/access/image_file.h"
#include "containers/t64.h"
#include "containers/tap.h"
#include "containers/tape_input.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "report/json.h"
#include "report/listing.h"

namespace imgdir {
namespace {

// How one run writes each listing: as lines in the console's glyphs, or as JSON.
struct Output {
  bool json = false;
  cbm::CharacterSet set = cbm::CharacterSet::kUpperGraphics;
  cbm::TextStyle style;
};

// Writes a listing; 1 when its directory chain broke (its line on standard error).
int WriteListing(const std::string& name, const report::Listing& listing, const Output& output) {
  // JSON is given the character set alone, so the text style, --escaped included, has no part in
  // it.
  if (output.json) {
    host::WriteWholeLine(report::ListingJson(name, listing, output.set));
  } else {
    for (const std::string& line : report::ListingLines(listing, output.style)) host::WriteLine(line);
  }
  if (listing.directory_error.empty()) return 0;
  host::WriteErrorLine(listing.directory_error);
  return host::kRefusalStatus;
}

int ListTape(const std::string& name, std::vector<uint8_t> bytes, const Output& output) {
  // Asked first, because whatever is not a TAP is parsed as a T64 below.
  if (containers::IsTap(bytes)) {
    containers::Parsed<containers::TapImage> tap = containers::ReadTap(bytes);
    if (!tap) {
      host::WriteErrorLine("ERROR: The tape cannot be read: " + tap.error);
      return host::kRefusalStatus;
    }
    return WriteListing(name, report::ListTap(*tap.value), output);
  }
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(std::move(bytes));
  if (!read) {
    host::WriteErrorLine("ERROR: The tape archive cannot be read: " + read.error);
    return host::kRefusalStatus;
  }
  int status = WriteListing(name, report::ListTape(*read.value), output);
  // A file the archive lacks data of is listed as its directory gives it, and said.
  for (const containers::T64Entry& entry : read.value->directory) {
    if (!entry.IsFile() || entry.missing == 0) continue;
    // Held in a local because the slot below is built on a pointer to its bytes.
    const cbm::DirEntry listed = entry.Entry();
    const std::string line =
        entry.past_end ? "its data would lie past the end of the archive" : entry.MissingText();
    host::WriteErrorLine("ERROR: \"" + cbm::ShownText(cbm::DirSlot{{}, listed.data()}.Name(), output.style) +
                         "\" (entry " + std::to_string(entry.number) + "): " + line);
    status = host::kRefusalStatus;
  }
  return status;
}

}  // namespace

// The name can stay empty: with json false, WriteListing does not use it.
int ListDirectory(const cbm::MemoryDisk& image, const cbm::TextStyle& style) {
  return WriteListing({}, report::ListImage(image), Output{false, style.set, style});
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  Output output;
  output.json = invocation.Has("--json");
  output.set = CharacterSetOf(invocation);
  output.style = cbm::ConsoleTextStyle(output.set);
  if (invocation.Has("--escaped")) output.style = {.escaped = true};
  const std::vector<std::string> partitions = invocation.Values(cbm::kPartitionOption.name);
  int status = 0;
  std::vector<std::string> images;
  for (int n = 1; n <= words.Count(); ++n) {
    std::vector<std::string> named = host::ImagesNamedBy(words.Word(n));
    // A word that names no image fails the run, yet the images of the other words are still
    // listed.
    if (named.empty()) status = host::kRefusalStatus;
    images.insert(images.end(), named.begin(), named.end());
  }
  for (const std::string& name : images) {
    // The words are counted as well as the images, so when one of two words finds nothing, the one
    // image left still gets its name line.
    if (!output.json && (images.size() > 1 || words.Count() > 1)) host::WriteLine(name + ":");
    cbm::LoadedImage loaded =
        cbm::LoadImageWithDirectory(name, host::kRefusalStatus, &containers::kTapeInput);
    if (!loaded.other.empty() && !partitions.empty()) {
      host::WriteErrorLine(cbm::NoPartitionLine(partitions.front()));
      status = host::kRefusalStatus;
      continue;
    }
    // A tape comes as raw bytes in other, so this is settled before loaded.image is looked at.
    // Taking the maximum keeps an earlier failure: a status of 1 stays 1 after a tape that lists
    // without error.
    if (!loaded.other.empty()) {
      status = std::max(status, ListTape(name, std::move(loaded.other), output));
      continue;
    }
    if (!loaded.image) {
      status = std::max(status, loaded.status);
      continue;
    }
    const cbm::PartitionPath path = cbm::OpenPartitions(*loaded.image, partitions, output.style);
    if (!path.refusal.empty()) {
      host::WriteErrorLine(path.refusal);
      status = host::kRefusalStatus;
      continue;
    }
    status = std::max(status,
                      WriteListing(name, report::ListImage(path.Inside(*loaded.image), loaded.g64), output));
  }
  return status;
}

}  // namespace imgdir
