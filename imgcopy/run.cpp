#include "imgcopy/run.h"

#include <optional>
#include <string>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/placing.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "imgcopy/sources.h"

namespace imgcopy {
namespace {

constexpr host::Site kSiteOpenSource{0x0080, 0x0011};
constexpr host::Site kSiteReadSource{0x0080, 0x0012};
constexpr host::Site kSiteCloseSource{0x0080, 0x0013};

// The longest source read: more than any image or archive a collection holds.
constexpr size_t kLongestSource = size_t{16} << 20;

using cbm::Outcome;

std::string_view OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::kCopied:
      return "  Copied";
    case Outcome::kNoSpace:
      return " Not enough disk space";
    case Outcome::kDirectoryFull:
      return " The directory is full";
    case Outcome::kNameExists:
      return " A file of that name exists";
    case Outcome::kTooLarge:
      return " Too large: six side sectors list 720 blocks of a relative file";
    case Outcome::kBrokenDirectory:
      return " Not copied: the target's directory chain is broken";
    case Outcome::kNoPlace:
      return " Not copied: the track asked for has no free block";
  }
  return "";
}

// Copies one file in, with its line: true when it was copied whole (or passed by as a
// file shown again, which is copied once, or as directory art).
bool CopyIn(cbm::Placer& placer, const Incoming& incoming, const host::Invocation& invocation) {
  if (!incoming.file) {
    host::WriteLine("   " + incoming.shown + " - " + incoming.passed_by);
    return incoming.harmless;
  }
  const uint32_t blocks = placer.BlocksOf(*incoming.file);
  host::Write("   " + incoming.shown + " - " + std::to_string(blocks) +
              (blocks == 1 ? " block... " : " blocks... "));
  cbm::FilePlacing placing;
  placing.replace = invocation.Has("-f");
  if (!invocation.Quiet()) placing.block_written = [] { host::Write('o'); };
  Outcome outcome = placer.Place(*incoming.file, placing);
  placer.Commit();
  if (outcome != Outcome::kCopied) {
    host::WriteLine(OutcomeText(outcome));
    return false;
  }
  // What the source lacked or read with errors, as IMGGET says it.
  host::WriteLine(std::string(OutcomeText(outcome)) + incoming.note);
  return !incoming.fails;
}

// Copies the files of one source host file, marking the -m patterns that matched one;
// false when any was not copied.
bool CopySource(cbm::Placer& placer, const host::FoundFile& found, const host::Invocation& invocation,
                std::vector<bool>& matched) {
  host::File file;
  if (int error = host::TryOpenForReading(found.Path(), file); error != 0) {
    host::ReportRuntimeError(error, kSiteOpenSource, found.Path());
    return false;
  }
  // An image that another run is changing is read once that run is done.
  host::LockFile(file, host::kSharedLock);
  std::vector<uint8_t> bytes;
  uint64_t length = host::ReadToEnd(file, kLongestSource, bytes, kSiteReadSource);
  host::Close(file, kSiteCloseSource);
  if (length > kLongestSource) {
    host::WriteErrorLine("ERROR: " + found.Path() + " is " + cbm::WithThousands(length) +
                         " bytes, more than any disk holds");
    return false;
  }
  Source source = ReadSource(found.name, std::move(bytes), invocation.Values("-m"),
                             cbm::ConsoleTextStyle(invocation.Has("-l") ? cbm::CharacterSet::kLowerUpper
                                                                        : cbm::CharacterSet::kUpperGraphics));
  for (size_t n = 0; n < matched.size() && n < source.matched.size(); ++n) {
    if (source.matched[n]) matched[n] = true;
  }
  bool all = true;
  for (const Incoming& incoming : source.files) all = CopyIn(placer, incoming, invocation) && all;
  if (!source.error.empty()) {
    host::WriteErrorLine("ERROR: " + found.Path() + ": " + source.error);
    all = false;
  }
  return all;
}

// The first host file a source word names: a pattern's ordinary files, or, for a word
// without wildcards, the file of that name whatever it is called (a name that begins
// with a dot too, which a pattern passes by).
bool FindSources(host::DirSearch& search, const std::string& word, host::FoundFile& found) {
  if (search.FindFirst(word, host::kOrdinaryFiles, found)) return true;
  const std::string_view name = host::NamePart(word);
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  return search.FindFirst(word, host::kAnyEntry, found) && !host::IsFolder(found.Path());
}

}  // namespace

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  const std::optional<std::string> named = host::OneImageNamedBy(words.Word(1));
  if (!named) return host::kRefusalStatus;
  const std::string& target = *named;
  cbm::ChangeOpening opening = cbm::ImageFileChange::Open(target);
  if (!opening.image) {
    host::WriteErrorLine(opening.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& image = *opening.image;
  cbm::Placer placer(image, image.Errors());
  int status = 0;
  const std::vector<std::string> patterns = invocation.Values("-m");
  std::vector<bool> matched(patterns.size(), false);
  const std::vector<std::string> targets = {target};
  for (int n = 2; n <= words.Count(); ++n) {
    host::DirSearch search;
    host::FoundFile found;
    if (!FindSources(search, words.Word(n), found)) {
      host::WriteErrorLine("ERROR: No file matches " + words.Word(n));
      status = host::kRefusalStatus;
      continue;
    }
    do {
      if (host::IsFolder(found.Path())) continue;
      if (host::SameFileAsAny(found.Path(), targets)) {
        host::WriteErrorLine("ERROR: " + found.Path() + " is the target image");
        status = host::kRefusalStatus;
      } else if (!CopySource(placer, found, invocation, matched)) {
        status = host::kRefusalStatus;
      }
    } while (search.FindNext(found));
  }
  image.Close();
  for (size_t n = 0; n < patterns.size(); ++n) {
    if (matched[n]) continue;
    host::WriteErrorLine("ERROR: No file matches " + patterns[n]);
    status = host::kRefusalStatus;
  }
  return status;
}

}  // namespace imgcopy
