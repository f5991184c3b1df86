#include "imgcopy/sources.h"

#include <algorithm>
#include <map>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/entry_name.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/read_errors.h"
#include "cbmdisk/gcr/g64_decode.h"
#include "containers/cvt.h"
#include "containers/p00.h"
#include "containers/saved_file.h"
#include "containers/t64.h"
#include "containers/tap.h"
#include "containers/tape_input.h"

namespace imgcopy {
namespace {

// The line of a file a disk or a container holds as never closed.
constexpr std::string_view kNeverClosed = "skipped: the file was never closed";

// True when a -m pattern (or none given) matches the entry's whole name, as every tool
// that takes names matches them; each pattern that matches it is marked in the source.
bool Wanted(const cbm::DirSlot& entry, const std::vector<std::string>& patterns, const cbm::TextStyle& style,
            Source& source) {
  if (patterns.empty()) return true;
  bool wanted = false;
  for (size_t n = 0; n < patterns.size(); ++n) {
    if (cbm::NameMatches(patterns[n], entry, style)) wanted = source.matched[n] = true;
  }
  return wanted;
}

bool EndsWithCvt(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view extension = name.substr(name.size() - 4);
  return extension[0] == '.' && (extension[1] | 0x20) == 'c' && (extension[2] | 0x20) == 'v' &&
         (extension[3] | 0x20) == 't';
}

// A refusal line of the image layer as the part of a source's line after its name.
std::string AsPartOfALine(std::string_view refusal) {
  std::string_view text = refusal.starts_with("ERROR: ") ? refusal.substr(7) : refusal;
  std::string part(text);
  if (!part.empty() && part[0] >= 'A' && part[0] <= 'Z') part[0] = static_cast<char>(part[0] - 'A' + 'a');
  return part;
}

// True for a name with an image's extension: .d64, .d71, .d80, .d81 or .d82, which
// are P00-family names too.
bool HasImageExtension(std::string_view name) {
  if (name.size() < 4 || name[name.size() - 4] != '.' || (name[name.size() - 3] | 0x20) != 'd') return false;
  std::string_view digits = name.substr(name.size() - 2);
  return digits == "64" || digits == "71" || digits == "80" || digits == "81" || digits == "82";
}

Incoming FromFile(containers::C64File file, const cbm::TextStyle& style) {
  Incoming incoming;
  incoming.shown = cbm::ShownName(file.Slot(), style);
  incoming.file = std::move(file);
  return incoming;
}

void ReadImage(const cbm::MemoryDisk& image, std::span<const uint8_t> errors,
               const std::vector<std::string>& patterns, const cbm::TextStyle& style, Source& source) {
  if (!image.HoldsDirectory()) {
    source.error = "the image is too short to hold a directory";
    return;
  }
  cbm::Directory directory = cbm::ReadDirectory(image);
  // The first entry of each chain: an entry with no blocks that starts where an
  // earlier one does is that file shown again (directory art), copied once.
  std::map<uint16_t, std::pair<std::string, unsigned>> firsts;
  unsigned n = 0;
  for (const cbm::DirSlot& entry : directory.entries) {
    ++n;
    if (entry.IsArt() || !Wanted(entry, patterns, style, source)) continue;
    Incoming incoming;
    incoming.shown = cbm::ShownName(entry, style);
    if (entry.IsSeparator()) {
      incoming.passed_by = "0 blocks...  " + std::string(containers::kSeparatorPassedBy);
      incoming.harmless = true;
      source.files.push_back(std::move(incoming));
      continue;
    }
    std::optional<uint16_t> start = image.geometry().BlockNumber(entry.First());
    if (start && entry.Blocks() == 0 && firsts.contains(*start)) {
      const auto& [first_name, first_entry] = firsts.at(*start);
      incoming.passed_by =
          "0 blocks...  same file as \"" + first_name + "\" (entry " + std::to_string(first_entry) + ")";
      incoming.harmless = true;
      source.files.push_back(std::move(incoming));
      continue;
    }
    if (start) firsts.try_emplace(*start, incoming.shown, n);
    if (cbm::IsPartition(image.kind(), entry)) {
      incoming.passed_by = "skipped: a partition is an area of the disk, not a file";
      source.files.push_back(std::move(incoming));
      continue;
    }
    if (!entry.Closed()) {
      incoming.passed_by = kNeverClosed;
      source.files.push_back(std::move(incoming));
      continue;
    }
    containers::FileFromImage read = containers::ReadFromImage(image, entry);
    bool geos = read.file.structure == containers::Structure::kGeosSequential ||
                read.file.structure == containers::Structure::kGeosVlir;
    if (cbm::IsVlirFile(image, entry) && !geos) {
      incoming.passed_by = "skipped: a GEOS VLIR file with no valid info block or record block";
    } else if (read.chain.end != cbm::ChainEnd::kComplete) {
      incoming.passed_by = "not copied: its chain " + cbm::DescribeBreak(read.chain);
    } else {
      incoming.file = std::move(read.file);
      incoming.note = cbm::ReadErrorNote(cbm::ReadErrorsOf(image, errors, entry));
    }
    source.files.push_back(std::move(incoming));
  }
  if (directory.chain.end != cbm::ChainEnd::kComplete) {
    source.error = "its directory chain " + cbm::DescribeBreak(directory.chain);
  }
}

void ReadTape(std::vector<uint8_t> bytes, const std::vector<std::string>& patterns,
              const cbm::TextStyle& style, Source& source) {
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(std::move(bytes));
  if (!read) {
    source.error = "the tape archive cannot be read: " + read.error;
    return;
  }
  const containers::T64Archive& archive = *read.value;
  for (const containers::T64Entry& entry : archive.directory) {
    if (!entry.IsFile()) continue;
    containers::C64File file = archive.FileOf(entry);
    if (!Wanted(file.Slot(), patterns, style, source)) continue;
    if (entry.past_end) {
      Incoming incoming;
      incoming.shown = cbm::ShownName(file.Slot(), style);
      incoming.passed_by = "skipped: its data would lie past the end of the archive";
      source.files.push_back(std::move(incoming));
      continue;
    }
    Incoming incoming = FromFile(std::move(file), style);
    if (std::string missing = entry.MissingText(); !missing.empty()) {
      incoming.note = ", but " + missing;
      incoming.fails = true;
    }
    source.files.push_back(std::move(incoming));
  }
}

// A container read: its file, with what a damaged one lacks on the file's line.
void ReadContainer(containers::Parsed<containers::C64File> read, std::string_view what,
                   const cbm::TextStyle& style, Source& source) {
  if (!read) {
    source.error = "it is no " + std::string(what) + " container: " + read.error;
    return;
  }
  Incoming incoming = FromFile(std::move(*read.value), style);
  // A container keeps the entry as the disk held it, a file never closed too: it is
  // passed by as on a disk, never written as one.
  if (!incoming.file->Slot().Closed()) {
    incoming.file.reset();
    incoming.passed_by = kNeverClosed;
    source.files.push_back(std::move(incoming));
    source.one_file = true;
    return;
  }
  if (!read.missing.empty()) {
    incoming.note = ", but " + read.missing;
    incoming.fails = true;
  }
  source.files.push_back(std::move(incoming));
  source.one_file = true;
}

// The type a host file's extension gives when it is one IMGGET writes, in lower case
// (.prg .seq .usr .del), and the name before it; an upper-case BETA.SEQ is a name.
struct HostType {
  uint8_t type = cbm::kTypePrg;
  std::string_view name;
  bool relative = false;  // .rel: a relative file, whose record length no host file keeps
};
HostType HostTypeOf(std::string_view host_name) {
  const size_t dot = host_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || host_name.size() - dot != 4)
    return {cbm::kTypePrg, host_name};
  const std::string_view extension = host_name.substr(dot + 1);
  for (uint8_t type : {cbm::kTypeDel, cbm::kTypeSeq, cbm::kTypePrg, cbm::kTypeUsr, cbm::kTypeRel}) {
    std::string lower(cbm::TypeName(type));
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    if (extension == lower) return {type, host_name.substr(0, dot), type == cbm::kTypeRel};
  }
  return {cbm::kTypePrg, host_name};
}

// A TAP file's files: one whose data block is missing, or with bytes wrong in both
// copies, is passed by with the reason.
void ReadTap(std::span<const uint8_t> bytes, const std::vector<std::string>& patterns,
             const cbm::TextStyle& style, Source& source) {
  containers::Parsed<containers::TapImage> read = containers::ReadTap(bytes);
  if (!read) {
    source.error = "the tape cannot be read: " + read.error;
    return;
  }
  for (const containers::TapFile& tape_file : read.value->files) {
    containers::C64File file = tape_file.FileOf();
    if (!Wanted(file.Slot(), patterns, style, source)) continue;
    if (tape_file.Whole()) {
      source.files.push_back(FromFile(std::move(file), style));
      continue;
    }
    Incoming incoming;
    incoming.shown = cbm::ShownName(file.Slot(), style);
    incoming.passed_by = tape_file.no_data
                             ? "not copied: its data block is not on the tape"
                             : "not copied: " + std::to_string(tape_file.wrong_bytes) +
                                   (tape_file.wrong_bytes == 1 ? " byte reads" : " bytes read") +
                                   " wrong in both copies";
    source.files.push_back(std::move(incoming));
  }
}

}  // namespace

Source ReadSource(std::string_view host_name, std::vector<uint8_t> bytes,
                  const std::vector<std::string>& patterns, const cbm::TextStyle& style) {
  Source source;
  source.matched.assign(patterns.size(), false);
  // A P00-family name with its signature; without it the name may be an image's (.D64).
  std::optional<uint8_t> type = containers::P00TypeOfName(host_name);
  if (type && containers::HasP00Signature(bytes)) {
    ReadContainer(containers::ReadP00(bytes, *type), "P00-family", style, source);
    return source;
  }
  if (EndsWithCvt(host_name)) {
    ReadContainer(containers::ReadCvt(bytes), "CVT", style, source);
    return source;
  }
  if (containers::IsTap(bytes)) {
    ReadTap(bytes, patterns, style, source);
    return source;
  }
  if (containers::IsTapeArchive(bytes)) {
    ReadTape(std::move(bytes), patterns, style, source);
    return source;
  }
  // A G64 image of any length is the disk it decodes to, as the readers take it.
  if (cbm::ExactImageLength(bytes.size()) || cbm::IsG64(bytes)) {
    const size_t length = bytes.size();
    cbm::ResolvedImage resolved = cbm::ResolveImage(std::move(bytes), length);
    if (resolved.image) {
      ReadImage(*resolved.image, resolved.errors, patterns, style, source);
    } else {
      source.error = AsPartOfALine(resolved.refusal);
    }
    return source;
  }
  if (type && HasImageExtension(host_name)) {
    source.error = AsPartOfALine(cbm::NotAnImageLine(bytes.size()));
    return source;
  }
  if (type) {
    source.error = "it is no P00-family container: " + containers::ReadP00(bytes, *type).error;
    return source;
  }
  // A plain host file, named as IMGPUT names it: a program, or of the type its
  // extension gives.
  const HostType host_type = HostTypeOf(host_name);
  containers::C64File file;
  file.entry = cbm::BuildDirEntry(0, 0, host_type.name, 0);
  file.entry[cbm::kEntryType] = static_cast<uint8_t>(cbm::kClosedBit | host_type.type);
  // A relative file's record length is no host file's: it goes in only where the
  // run gives one.
  if (host_type.relative) file.structure = cbm::Structure::kRelative;
  file.data = containers::AsChain(std::move(bytes));
  source.files.push_back(FromFile(std::move(file), style));
  source.files.back().host_relative = host_type.relative;
  source.one_file = true;
  return source;
}

}  // namespace imgcopy
