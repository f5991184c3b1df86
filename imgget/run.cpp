#include "imgget/run.h"

#include <algorithm>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/entry_name.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/read_errors.h"
#include "containers/c64_file.h"
#include "containers/cvt.h"
#include "containers/p00.h"
#include "containers/saved_file.h"
#include "containers/t64.h"
#include "containers/tap.h"
#include "containers/tape_input.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "report/findings.h"

namespace imgget {
namespace {

constexpr host::Site kSiteCreateFile{0x0050, 0x0011};
constexpr host::Site kSiteWriteFile{0x0050, 0x0012};
constexpr host::Site kSiteCloseFile{0x0050, 0x0013};

// Creates a file exclusively, unfinished from that step on, so that a stop never
// leaves it empty: true. False when anything stands under the name.
bool CreateUnfinished(const std::string& path, host::File& file) {
  int error = host::CreateNewUnfinished(path, file);
  if (error != 0 && error != host::kFileExistsError) host::FatalIoError(error, kSiteCreateFile, path);
  return error == 0;
}

// The end of a file's line before its progress marks: " - 1 block... ", " - 3 blocks... ".
std::string LineEnd(unsigned blocks) {
  return " - " + std::to_string(blocks) + (blocks == 1 ? " block... " : " blocks... ");
}

// The patterns of a run and which of them matched an entry.
class Patterns {
 public:
  Patterns(const host::CommandLine& command_line, cbm::TextStyle style)
      : command_line_(command_line), style_(style), matched_(static_cast<size_t>(command_line.Count() + 1)) {
    style_.reverse_video = false;
  }

  // True when any pattern (or none given) matches the entry's whole name, its tail
  // included, as IMGDEL takes it: in the plain form, or, in a UTF-8 locale, in the
  // glyphs the listing shows there.
  bool Match(const cbm::DirSlot& entry) {
    if (command_line_.Count() < 2) return true;
    bool wanted = false;
    for (int n = 2; n <= command_line_.Count(); ++n) {
      if (cbm::NameMatches(command_line_.Word(n), entry, style_)) {
        wanted = matched_[static_cast<size_t>(n)] = true;
      }
    }
    return wanted;
  }

  // Says which patterns matched nothing; false when one did not.
  bool AllMatched() const {
    bool all = true;
    for (int n = 2; n <= command_line_.Count(); ++n) {
      if (matched_[static_cast<size_t>(n)]) continue;
      host::WriteErrorLine("ERROR: No file matches " + command_line_.Word(n));
      all = false;
    }
    return all;
  }

 private:
  const host::CommandLine& command_line_;
  cbm::TextStyle style_;
  std::vector<bool> matched_;
};

// One run's extraction: where the files go and the names given so far.
class Extraction {
 public:
  Extraction(const cbm::MemoryDisk* image, const std::vector<uint8_t>& errors, std::string folder, bool quiet,
             cbm::TextStyle style)
      : image_(image), errors_(errors), folder_(std::move(folder)), quiet_(quiet), style_(style) {}

  // Copies one entry's file; false when it was refused or its chain is broken.
  bool CopyOut(const cbm::DirSlot& entry) {
    std::string name = names_.Unique(containers::HostName(entry, style_));
    host::Write("   " + name + LineEnd(entry.Blocks()));
    cbm::FileData data = cbm::ReadFileData(*image_, entry.First());
    return Save(name, data.bytes, data.chain.blocks, data.chain, ErrorNote(entry));
  }

  // Copies one entry's file as its container: a GEOS file as NAME.cvt, any other as
  // NAME.P00. False when it was refused or a chain is broken.
  bool CopyOutContainer(const containers::FileFromImage& read, const cbm::DirSlot& entry) {
    const containers::C64File& file = read.file;
    std::string line_end = LineEnd(entry.Blocks());
    if (containers::IsGeosFile(file)) {
      containers::Parsed<std::vector<uint8_t>> cvt = containers::WriteCvt(file);
      std::string name = names_.Unique(host::SafeFileName(containers::ContainerBase(entry, style_) + ".cvt"));
      host::Write("   " + name + line_end);
      if (!cvt) {
        host::WriteLine(" Not copied: " + cvt.error);
        return false;
      }
      return Save(name, *cvt.value, file.Blocks(), read.chain, ErrorNote(entry));
    }
    return SaveNumbered(containers::ContainerBase(entry, style_), file.Type(), line_end,
                        containers::WriteP00(file), file.Blocks(), read.chain, ErrorNote(entry));
  }

  // A tape archive's file as the C64 loads it, or with p00 in its container; what the
  // archive lacks of it (missing is its line's end then, after "Copied, but ") makes
  // the run fail.
  bool CopyOutLoaded(const cbm::DirSlot& entry, const containers::C64File& file, bool p00,
                     const std::string& missing = {}) {
    std::string line_end = LineEnd(entry.Blocks());
    cbm::ChainResult whole;
    whole.blocks = file.data.blocks;
    const Note note{missing.empty() ? std::string() : ", but " + missing, !missing.empty()};
    if (p00) {
      return SaveNumbered(containers::ContainerBase(entry, style_), file.Type(), line_end,
                          containers::WriteP00(file), file.data.blocks, whole, note);
    }
    std::string name = names_.Unique(containers::HostName(entry, style_));
    host::Write("   " + name + line_end);
    return Save(name, file.data.bytes, file.data.blocks, whole, note);
  }

 private:
  // What a line says after "Copied", and whether the copy fails the run.
  struct Note {
    std::string text;
    bool fails = false;
  };
  Note ErrorNote(const cbm::DirSlot& entry) const {
    return {cbm::ReadErrorNote(cbm::ReadErrorsOf(*image_, errors_, entry)), false};
  }

  // NAME.P00, or the first of .P01 to .P99 that neither exists nor was made in this
  // run: the container never replaces a file.
  bool SaveNumbered(const std::string& base, uint8_t type, const std::string& line_end,
                    const std::vector<uint8_t>& bytes, unsigned blocks, const cbm::ChainResult& chain,
                    const Note& note) {
    host::File file;
    std::optional<std::string> name = names_.Numbered(
        base, type, [&](const std::string& free) { return CreateUnfinished(folder_ + free, file); });
    if (!name) {
      host::WriteLine("   " + host::SafeFileName(base + containers::P00Extension(type, 0)) + line_end +
                      " Not copied: every name up to " + containers::P00Extension(type, 99) + " exists");
      return false;
    }
    host::Write("   " + *name + line_end);
    return Write(file, bytes, blocks, chain, note);
  }

  // Creates the file (its line begun) and writes the bytes.
  bool Save(const std::string& name, const std::vector<uint8_t>& bytes, unsigned blocks,
            const cbm::ChainResult& chain, const Note& note) {
    // Created exclusively: an existing file, or a link of that name, is never touched.
    const std::string path = folder_ + name;
    host::File file;
    if (!CreateUnfinished(path, file)) {
      host::WriteLine(" Not copied: a file of that name exists");
      return false;
    }
    return Write(file, bytes, blocks, chain, note);
  }

  bool Write(host::File& file, const std::vector<uint8_t>& bytes, unsigned blocks,
             const cbm::ChainResult& chain, const Note& note) const {
    if (!quiet_) host::Write(std::string(blocks, 'o'));
    if (!bytes.empty()) host::WriteExact(file, bytes.data(), bytes.size(), kSiteWriteFile);
    host::Close(file, kSiteCloseFile);
    host::FinishedFiles();
    if (chain.end != cbm::ChainEnd::kComplete) {
      host::WriteLine("  Broken chain: it " + cbm::DescribeBreak(chain) + "; the " +
                      std::to_string(bytes.size()) + " bytes before are kept");
      return false;
    }
    host::WriteLine("  Copied" + note.text);
    return !note.fails;
  }

  const cbm::MemoryDisk* image_;
  const std::vector<uint8_t>& errors_;
  std::string folder_;
  bool quiet_;
  cbm::TextStyle style_;
  containers::SaveNames names_;
};

// Every file of a TAP file that the patterns want: one whose data block is missing is
// passed by, one with bytes wrong in both copies is written as it reads, and fails.
int CopyOutTap(std::span<const uint8_t> bytes, const host::Invocation& invocation, Extraction& extraction,
               cbm::TextStyle style) {
  containers::Parsed<containers::TapImage> read = containers::ReadTap(bytes);
  if (!read) {
    host::WriteErrorLine("ERROR: The tape cannot be read: " + read.error);
    return host::kRefusalStatus;
  }
  Patterns patterns(invocation.words, style);
  int status = 0;
  for (const containers::TapFile& file : read.value->files) {
    cbm::DirEntry entry_bytes = file.Entry();
    const cbm::DirSlot entry{{}, entry_bytes.data()};
    if (!patterns.Match(entry)) continue;
    if (file.no_data) {
      host::WriteLine("   " + cbm::ShownText(entry.Name()) + " - skipped: its data block is not on the tape");
      status = host::kRefusalStatus;
      continue;
    }
    std::string damage;
    if (!file.Whole())
      damage = report::Counted(file.wrong_bytes, "byte", "bytes") + " read wrong in both copies";
    if (!extraction.CopyOutLoaded(entry, file.FileOf(), invocation.Has("-p"), damage)) {
      status = host::kRefusalStatus;
    }
  }
  return patterns.AllMatched() ? status : host::kRefusalStatus;
}

// Every file of a tape archive that the patterns want.
int CopyOutTape(std::vector<uint8_t> bytes, const host::Invocation& invocation, Extraction& extraction,
                cbm::TextStyle style) {
  if (containers::IsTap(bytes)) return CopyOutTap(bytes, invocation, extraction, style);
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(std::move(bytes));
  if (!read) {
    host::WriteErrorLine("ERROR: The tape archive cannot be read: " + read.error);
    return host::kRefusalStatus;
  }
  const containers::T64Archive& archive = *read.value;
  Patterns patterns(invocation.words, style);
  int status = 0;
  for (const containers::T64Entry& tape_entry : archive.directory) {
    if (!tape_entry.IsFile()) continue;
    cbm::DirEntry entry_bytes = tape_entry.Entry();
    const cbm::DirSlot entry{{}, entry_bytes.data()};
    std::string shown = cbm::ShownText(entry.Name());
    if (!patterns.Match(entry)) continue;
    if (tape_entry.past_end) {
      host::WriteLine("   " + shown + " - skipped: its data would lie past the end of the archive");
      status = host::kRefusalStatus;
    } else if (!extraction.CopyOutLoaded(entry, archive.FileOf(tape_entry), invocation.Has("-p"),
                                         tape_entry.MissingText())) {
      status = host::kRefusalStatus;
    }
  }
  return patterns.AllMatched() ? status : host::kRefusalStatus;
}

std::string FolderPrefix(const std::string& folder) {
  if (folder.empty() || host::EndsFolderPart(folder.back())) return folder;
  return folder + host::kFolderSeparator;
}

}  // namespace

int Run(const host::Invocation& invocation) {
  const host::CommandLine& command_line = invocation.words;
  const std::string folder = invocation.Value("-d");
  if (invocation.Has("-d") && !host::IsFolder(folder)) {
    host::WriteErrorLine("ERROR: " + folder + " is no folder");
    return host::kRefusalStatus;
  }
  std::optional<std::string> image_name = host::OneImageNamedBy(command_line.Word(1));
  if (!image_name) return host::kRefusalStatus;
  cbm::LoadedImage loaded =
      cbm::LoadImageWithDirectory(*image_name, host::kRefusalStatus, &containers::kTapeInput);
  const cbm::TextStyle style = cbm::ConsoleTextStyle(
      invocation.Has("-l") ? cbm::CharacterSet::kLowerUpper : cbm::CharacterSet::kUpperGraphics);
  const std::vector<std::string> partitions = invocation.Values(cbm::kPartitionOption.name);
  if (!loaded.other.empty() && !partitions.empty()) {
    host::WriteErrorLine(cbm::NoPartitionLine(partitions.front()));
    return host::kRefusalStatus;
  }
  if (!loaded.other.empty()) {
    Extraction extraction(nullptr, loaded.errors, FolderPrefix(folder), invocation.Quiet(), style);
    return CopyOutTape(std::move(loaded.other), invocation, extraction, style);
  }
  if (!loaded.image) return loaded.status;
  const cbm::PartitionPath path = cbm::OpenPartitions(*loaded.image, partitions, style);
  if (!path.refusal.empty()) {
    host::WriteErrorLine(path.refusal);
    return host::kRefusalStatus;
  }
  const cbm::MemoryDisk& image = path.Inside(*loaded.image);
  Extraction extraction(&image, loaded.errors, FolderPrefix(folder), invocation.Quiet(), style);
  cbm::Directory directory = cbm::ReadDirectory(image);
  containers::SavedStarts copied;
  Patterns patterns(command_line, style);
  int status = 0;
  unsigned n = 0;
  for (const cbm::DirSlot& entry : directory.entries) {
    ++n;
    if (entry.IsArt() || !patterns.Match(entry)) continue;
    if (entry.IsSeparator()) {
      host::WriteLine("   " + cbm::ShownName(entry, style) + " - 0 blocks...  " +
                      std::string(containers::kSeparatorPassedBy));
      continue;
    }
    if (auto same = copied.SameFileAs(image, entry)) {
      host::WriteLine("   " + cbm::ShownName(entry, style) + " - 0 blocks...  same file as " + same->first +
                      " (entry " + std::to_string(same->second) + ")");
      continue;
    }
    containers::EntrySave save = containers::SaveOfEntry(image, entry, invocation.Has("-p"));
    if (!save.passed_by.empty()) {
      host::WriteLine("   " + cbm::ShownName(entry, style) + " - skipped: " + save.passed_by);
    } else if (save.container ? !extraction.CopyOutContainer(save.read, entry) : !extraction.CopyOut(entry)) {
      status = host::kRefusalStatus;
    } else {
      copied.Saved(image, entry, cbm::QuotedName(entry, style), n);
    }
  }
  if (directory.chain.end != cbm::ChainEnd::kComplete) {
    host::WriteErrorLine("ERROR: The directory chain " + cbm::DescribeBreak(directory.chain));
    status = host::kRefusalStatus;
  }
  if (!patterns.AllMatched()) status = host::kRefusalStatus;
  return status;
}

}  // namespace imgget
