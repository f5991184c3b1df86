#include "imgcopy/run.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/entry_name.h"
#include "cbmdisk/fs/placing.h"
#include "cbmdisk/fs/shown_name.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "imgcopy/requests.h"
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
    case Outcome::kNoRecordLength:
      return " Not copied: a relative file of record length 0";
    case Outcome::kBrokenDirectory:
      return " Not copied: the target's directory chain is broken";
    case Outcome::kNoPlace:
      return " Not copied: the track asked for has no free block";
  }
  return "";
}

// Names shown and taken in the lower-case/upper-case set with -l, else the other.
cbm::TextStyle StyleOf(const host::Invocation& invocation) {
  return cbm::ConsoleTextStyle(invocation.Has("-l") ? cbm::CharacterSet::kLowerUpper
                                                    : cbm::CharacterSet::kUpperGraphics);
}

std::string BlocksText(uint32_t blocks) {
  return std::to_string(blocks) + (blocks == 1 ? " block... " : " blocks... ");
}

// The fewest sectors of a track that files may take blocks from: an interleave must be
// smaller on every track.
unsigned FewestSectors(const cbm::Kind& kind) {
  unsigned fewest = 255;
  for (uint8_t track = 1; track <= kind.geometry->Tracks(); ++track) {
    if (!kind.SystemTrack(track)) fewest = std::min<unsigned>(fewest, kind.geometry->MaxSector(track) + 1u);
  }
  return fewest;
}

// Why a placement cannot be met on this disk before any block is looked at, or empty.
// A track of -1: none asked.
std::string PlacementRefusal(const cbm::MemoryDisk& image, const PlacementAsked& asked, long track) {
  const cbm::Kind& kind = image.kind();
  if (asked.interleave) {
    const unsigned fewest = FewestSectors(kind);
    if (*asked.interleave == 0 || *asked.interleave >= fewest) {
      return " Not copied: the interleave " + std::to_string(*asked.interleave) + " is not 1 to " +
             std::to_string(fewest - 1) + ", as a track of this disk has " + std::to_string(fewest) +
             " sectors";
    }
  }
  if (track >= 0) {
    const std::string named = " Not copied: track " + std::to_string(track);
    if (track < 1 || track > kind.geometry->Tracks()) return named + " does not exist on this disk";
    if (track == kind.kept_track) return named + " is the disk's own";
    if (!cbm::ReadMap(image).Mapped(static_cast<uint8_t>(track))) return named + " has no free map";
  }
  return {};
}

// Why a placement was not met once the blocks were looked at.
std::string NoPlaceText(long track, bool new_track) {
  if (track >= 0) return " Not copied: track " + std::to_string(track) + " has no free block";
  if (new_track) return " Not copied: no track is left with no block in use";
  return " Not copied: no block is left for the placement asked";
}

// What the options before a host file make of it: its name, type, record length and
// lock; the refusal when they cannot stand for it.
std::string Apply(const EntryOptions& options, cbm::C64File& file) {
  cbm::DirEntry& entry = file.entry;
  if (options.name) {
    std::fill_n(entry.begin() + cbm::kEntryName, cbm::kEntryNameLength, cbm::kNamePadding);
    std::copy(options.name->begin(), options.name->end(), entry.begin() + cbm::kEntryName);
  }
  const bool geos =
      file.structure == cbm::Structure::kGeosSequential || file.structure == cbm::Structure::kGeosVlir;
  if (options.type) {
    const bool was_rel = file.structure == cbm::Structure::kRelative;
    if (*options.type == cbm::kTypeRel && geos) return " Not copied: a GEOS file cannot be a REL file";
    if (*options.type == cbm::kTypeRel && !was_rel && !options.record_length) {
      return " Not copied: a REL file needs its record length, -r N";
    }
    entry[cbm::kEntryType] =
        static_cast<uint8_t>((entry[cbm::kEntryType] & ~cbm::kTypeMask) | cbm::kClosedBit | *options.type);
    if (*options.type == cbm::kTypeRel) {
      file.structure = cbm::Structure::kRelative;
    } else if (was_rel) {
      file.structure = cbm::Structure::kPlain;
      std::fill_n(entry.begin() + cbm::kEntrySideTrack, 3, 0);
    }
  }
  if (options.record_length) {
    if (file.structure != cbm::Structure::kRelative) {
      return " Not copied: -r gives a REL file's record length, and the file is no REL file (-t rel)";
    }
    entry[cbm::kEntryRecordLength] = static_cast<uint8_t>(*options.record_length);
  }
  if (options.locked) entry[cbm::kEntryType] |= cbm::kLockedBit;
  return {};
}

// Copies one file in, with its line: true when it was copied whole (or passed by as a
// file shown again, which is copied once, or as directory art).
bool CopyIn(cbm::Placer& placer, const cbm::MemoryDisk& image, Incoming incoming, const Step& step,
            bool first, const host::Invocation& invocation, const cbm::TextStyle& style) {
  if (!incoming.file) {
    host::WriteLine("   " + incoming.shown + " - " + incoming.passed_by);
    return incoming.harmless;
  }
  std::string refusal;
  if (first && step.entry.Any()) {
    refusal = Apply(step.entry, *incoming.file);
    incoming.shown = cbm::ShownName(incoming.file->Slot(), style);
  }
  if (incoming.host_relative && incoming.file->entry[cbm::kEntryRecordLength] == 0) {
    host::WriteLine("   " + incoming.shown +
                    " - not copied: a .rel file keeps no record length (IMGGET -p keeps it in a .R00)");
    return false;
  }
  const uint32_t blocks = placer.BlocksOf(*incoming.file);
  host::Write("   " + incoming.shown + " - " + BlocksText(blocks));
  cbm::FilePlacing placing;
  placing.replace = invocation.Has("-f");
  const PlacementAsked& asked = step.placement;
  placing.placement.interleave = asked.interleave.value_or(0);
  placing.placement.new_track = asked.new_track;
  const long track = first && asked.track ? static_cast<long>(*asked.track) : -1;
  if (refusal.empty()) refusal = PlacementRefusal(image, asked, track);
  if (!refusal.empty()) {
    host::WriteLine(refusal);
    return false;
  }
  if (track >= 0) placing.placement.track = static_cast<uint8_t>(track);
  if (!invocation.Quiet()) placing.block_written = [] { host::Write('o'); };
  Outcome outcome = placer.Place(*incoming.file, placing);
  if (outcome != Outcome::kCopied) {
    host::WriteLine(outcome == Outcome::kNoPlace ? NoPlaceText(track, asked.new_track)
                                                 : std::string(OutcomeText(outcome)));
    return false;
  }
  // What the source lacked or read with errors, as IMGGET says it.
  host::WriteLine(std::string(OutcomeText(outcome)) + incoming.note);
  return !incoming.fails;
}

// A separator or an alias, with its line: true when its entry went in.
bool AddEntry(cbm::Placer& placer, const Step& step, const cbm::TextStyle& style) {
  cbm::DirEntry entry{};
  std::fill_n(entry.begin() + cbm::kEntryName, cbm::kEntryNameLength, cbm::kNamePadding);
  std::copy(step.name.begin(), step.name.end(), entry.begin() + cbm::kEntryName);
  const cbm::DirSlot slot{{}, entry.data()};
  std::string what = "separator";
  std::string refusal;
  if (step.action == Step::Action::kSeparator) {
    entry[cbm::kEntryType] = static_cast<uint8_t>(cbm::kClosedBit | step.entry.type.value_or(cbm::kTypeDel));
  } else {
    const cbm::Directory directory = cbm::ReadDirectory(placer.Planned());
    std::vector<cbm::DirSlot> named;
    for (const cbm::DirSlot& on_disk : directory.entries) {
      if (cbm::NameIs(step.existing, on_disk, style)) named.push_back(on_disk);
    }
    what = "alias of " + step.existing;
    if (named.size() == 1) what = "alias of " + cbm::QuotedName(named.front(), style);
    for (const cbm::DirSlot& on_disk : directory.entries) {
      if (std::equal(on_disk.bytes + cbm::kEntryName, on_disk.bytes + cbm::kEntryName + cbm::kEntryNameLength,
                     entry.begin() + cbm::kEntryName)) {
        refusal = " A file of that name exists";
      }
    }
    if (named.empty()) refusal = " No file on the disk is named " + step.existing;
    if (named.size() > 1)
      refusal = " " + std::to_string(named.size()) + " files on the disk are named " + step.existing;
    if (refusal.empty()) {
      // The other entry's type, first block and count: its file, shown again. A REL
      // file's side sectors and record length go with it, so the entry reads as one.
      const cbm::DirSlot& file = named.front();
      entry[cbm::kEntryType] = file.Type();
      std::copy_n(file.bytes + cbm::kEntryFirstTrack, 2, entry.begin() + cbm::kEntryFirstTrack);
      std::copy_n(file.bytes + cbm::kEntryBlocksLow, 2, entry.begin() + cbm::kEntryBlocksLow);
      if (file.FileType() == cbm::kTypeRel)
        std::copy_n(file.bytes + cbm::kEntrySideTrack, 3, entry.begin() + cbm::kEntrySideTrack);
      if (step.entry.type) {
        entry[cbm::kEntryType] =
            static_cast<uint8_t>((entry[cbm::kEntryType] & ~cbm::kTypeMask) | *step.entry.type);
        if (*step.entry.type != cbm::kTypeRel) std::fill_n(entry.begin() + cbm::kEntrySideTrack, 3, 0);
      }
    }
  }
  if (step.entry.locked) entry[cbm::kEntryType] |= cbm::kLockedBit;
  host::Write("   " + cbm::ShownName(slot, style) + " - " + what + ", 0 blocks... ");
  if (refusal.empty()) {
    Outcome outcome = placer.AddEntry(entry);
    refusal = outcome == Outcome::kCopied ? "  Added" : std::string(OutcomeText(outcome));
    host::WriteLine(refusal);
    return outcome == Outcome::kCopied;
  }
  host::WriteLine(refusal);
  return false;
}

// Copies the files of one source host file, marking the -m patterns that matched one;
// false when any was not copied.
bool CopySource(cbm::Placer& placer, const cbm::ImageFileChange& target, const cbm::MemoryDisk& image,
                const host::FoundFile& found, const Step& step, bool first_match,
                const host::Invocation& invocation, std::vector<bool>& matched) {
  host::File file;
  if (int error = host::TryOpenForReading(found.Path(), file); error != 0) {
    host::ReportRuntimeError(error, kSiteOpenSource, found.Path());
    return false;
  }
  // The target by any name or link, told by the file the open found, before it is
  // locked: the run holds the target locked for writing.
  if (target.IsOwnFile(file)) {
    host::Close(file, kSiteCloseSource);
    host::WriteErrorLine("ERROR: " + found.Path() + " is the target image");
    return false;
  }
  // An image that another run is changing is read once that run is done. A file too
  // short to hold a disk's header is none that a run changes in place: it is read at
  // once.
  if (file.size >= cbm::kShortestChangedImage) host::LockFile(file, host::kSharedLock);
  std::vector<uint8_t> bytes;
  uint64_t length = host::ReadToEnd(file, kLongestSource, bytes, kSiteReadSource);
  host::Close(file, kSiteCloseSource);
  if (length > kLongestSource) {
    host::WriteErrorLine("ERROR: " + found.Path() + " is " + cbm::WithThousands(length) +
                         " bytes, more than any disk holds");
    return false;
  }
  const cbm::TextStyle style = StyleOf(invocation);
  Source source = ReadSource(found.name, std::move(bytes), invocation.Values("-m"), style);
  for (size_t n = 0; n < matched.size() && n < source.matched.size(); ++n) {
    if (source.matched[n]) matched[n] = true;
  }
  // The options before a host file name it; an image or an archive brings its own.
  if (first_match && step.entry.Any() && !source.one_file) {
    host::WriteErrorLine(
        "ERROR: " + found.Path() +
        ": -n, -t, -r and -L stand for one host file, and an image or archive brings its own "
        "entries");
    return false;
  }
  bool all = true;
  bool first = first_match;
  for (Incoming& incoming : source.files) {
    all = CopyIn(placer, image, std::move(incoming), step, first, invocation, style) && all;
    first = false;
  }
  if (!source.error.empty()) {
    host::WriteErrorLine("ERROR: " + found.Path() + ": " + source.error);
    all = false;
  }
  return all;
}

// The first host file a source word names: a pattern's ordinary files, or, for a word
// without wildcards, the file of that name whatever it is called (a name that begins
// with a dot too, which a pattern passes by). The open learns each one's length.
bool FindSources(host::DirSearch& search, const std::string& word, host::FoundFile& found) {
  if (search.FindFirst(word, host::kOrdinaryFiles, found, host::Sizes::kNotNeeded)) return true;
  const std::string_view name = host::NamePart(word);
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  return search.FindFirst(word, host::kAnyEntry, found, host::Sizes::kNotNeeded) &&
         !host::IsFolder(found.Path());
}

}  // namespace

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  std::vector<std::string> after;
  for (int n = 2; n <= words.Count(); ++n) after.push_back(words.Word(n));
  const Requests requests = ReadRequests(invocation.Options(), after, host::OutputTakesUnicode());
  if (!requests.error.empty()) {
    host::WriteErrorLine("ERROR: " + requests.error);
    return host::kRefusalStatus;
  }
  if (requests.steps.empty()) {
    host::WriteErrorLine(kUsage);
    return host::kRefusalStatus;
  }
  const std::optional<std::string> named = host::OneImageNamedBy(words.Word(1));
  if (!named) return host::kRefusalStatus;
  const std::string& target = *named;
  const cbm::ChangeTarget opened = cbm::OpenChangeTarget(
      target, /*whole=*/true, invocation.Values(cbm::kPartitionOption.name), StyleOf(invocation));
  if (!opened.refusal.empty()) {
    host::WriteErrorLine(opened.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& file = *opened.file;
  cbm::MemoryDisk& image = opened.Inside();
  cbm::Placer placer(image, file.Errors());
  int status = 0;
  const std::vector<std::string> patterns = invocation.Values("-m");
  std::vector<bool> matched(patterns.size(), false);
  const cbm::TextStyle style = StyleOf(invocation);
  for (const Step& step : requests.steps) {
    if (step.action != Step::Action::kCopy) {
      if (!AddEntry(placer, step, style)) status = host::kRefusalStatus;
      continue;
    }
    host::DirSearch search;
    host::FoundFile found;
    if (!FindSources(search, step.word, found)) {
      host::WriteErrorLine("ERROR: No file matches " + step.word);
      status = host::kRefusalStatus;
      continue;
    }
    bool first = true;
    do {
      if (!CopySource(placer, file, image, found, step, first, invocation, matched)) {
        status = host::kRefusalStatus;
      }
      first = false;
    } while (search.FindNext(found));
  }
  // The map and the entries of every file copied, each group put on the medium once.
  placer.Commit();
  file.Close();
  for (size_t n = 0; n < patterns.size(); ++n) {
    if (matched[n]) continue;
    host::WriteErrorLine("ERROR: No file matches " + patterns[n]);
    status = host::kRefusalStatus;
  }
  return status;
}

}  // namespace imgcopy
