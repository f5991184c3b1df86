/*
 * Converts between disk images and tapes by way of a Source, a list of items in directory order.
 * FromDisk, FromT64 and FromTap fill it; ToTape and ToDisk turn it into the bytes of the target
 * and print a line for each item. An item carries a file, directory art, an alias of an earlier
 * item, or just the reason it is passed by. Files lost in reading or refused by the target clear
 * the all flag of the result.
 */
#include "imgconv/media.h"

#include <algorithm>

#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/format.h"
#include "cbmdisk/fs/placing.h"
#include "cbmdisk/fs/shown_name.h"
#include "containers/saved_file.h"
#include "containers/t64_write.h"
#include "host/console.h"

namespace imgconv {
namespace {

std::string Lowered(std::string_view text) {
  std::string lowered;
  // Only ASCII letters are changed, so the result does not depend on the locale.
  for (char c : text) lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  return lowered;
}

std::string BlocksText(uint32_t blocks) {
  return std::to_string(blocks) + (blocks == 1 ? " block... " : " blocks... ");
}

std::string_view OutcomeText(cbm::Outcome outcome) {
  switch (outcome) {
    case cbm::Outcome::kCopied:
      return "  Copied";
    case cbm::Outcome::kNoSpace:
      return " Not enough disk space";
    case cbm::Outcome::kDirectoryFull:
      return " The directory is full";
    case cbm::Outcome::kNameExists:
      return " A file of that name exists";
    case cbm::Outcome::kTooLarge:
      return " Too large: its side sectors cannot list so many blocks of a relative file";
    case cbm::Outcome::kNoRecordLength:
      return " Not copied: a relative file of record length 0";
    case cbm::Outcome::kBrokenDirectory:
      return " Not copied: the target's directory chain is broken";
    case cbm::Outcome::kNoPlace:
      return " Not copied: no block is free where it must go";
  }
  return "";
}

Item FileItem(cbm::C64File file, const cbm::TextStyle& style) {
  Item item;
  // The name has to be taken first, as the next line moves the file away.
  item.shown = cbm::ShownName(file.Slot(), style);
  item.file = std::move(file);
  return item;
}

Item LostItem(const cbm::C64File& file, const cbm::TextStyle& style, std::string why) {
  Item item;
  item.shown = cbm::ShownName(file.Slot(), style);
  item.passed_by = "passed by: " + std::move(why);
  // No file is stored, so both writers print the reason and, because of lost, report the
  // conversion as incomplete.
  item.lost = true;
  return item;
}

void Line(const Item& item, const std::string& rest) {
  host::WriteLine("   " + item.shown + " - " + rest);
}

}  // namespace

std::optional<Target> TargetOfName(std::string_view name) {
  // The last dot counts, so "a.b.D64" is a D64. If that dot belongs to a folder, the rest contains
  // a separator, matches no kind and gives nullopt.
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = Lowered(name.substr(dot + 1));
  // A G64 carries the D64 kind, so its contents can be laid out as that disk. The tapes have no
  // kind: their pointer is null and must not be dereferenced for ToDisk.
  if (extension == "g64") return Target{Medium::kG64, &cbm::kKindD64, "G64"};
  if (extension == "t64") return Target{Medium::kT64, nullptr, "T64"};
  if (extension == "tap") return Target{Medium::kTap, nullptr, "TAP"};
  for (const cbm::Kind* kind :
       {&cbm::kKindD64, &cbm::kKindD71, &cbm::kKindD81, &cbm::kKindD80, &cbm::kKindD82}) {
    if (Lowered(kind->name) == extension) return Target{Medium::kDisk, kind, kind->name};
  }
  return std::nullopt;
}

Source FromDisk(const cbm::MemoryDisk& image, const cbm::TextStyle& style) {
  Source source;
  const cbm::HeaderLayout& layout = image.kind().header_layout;
  std::copy_n(image.Header() + layout.name, source.name.size(), source.name.begin());
  std::copy_n(image.Header() + layout.id, source.id.size(), source.id.begin());
  const cbm::Directory directory = cbm::ReadDirectory(image);
  containers::SavedStarts starts;
  unsigned n = 0;
  for (const cbm::DirSlot& entry : directory.entries) {
    // Entries count from 1, and each adds exactly one item, so entry number minus 1 is the item's
    // index. alias_of below relies on this: an alias of entry 1 refers to item 0.
    ++n;
    Item item;
    item.shown = cbm::ShownName(entry, style);
    if (entry.IsArt()) {
      cbm::DirEntry art{};
      std::copy_n(entry.bytes, cbm::kSlotSize, art.begin());
      // In a CBM directory sector the first two bytes of the first slot are the link to the next
      // sector. They belong to the source disk's chain, so the copied entry goes without them.
      art[0] = art[1] = 0;
      item.art = art;
    } else if (auto same = starts.SameFileAs(image, entry)) {
      cbm::DirEntry alias{};
      std::copy_n(entry.bytes, cbm::kSlotSize, alias.begin());
      alias[0] = alias[1] = 0;
      item.alias = alias;
      item.alias_of = same->second - 1;
      item.passed_by =
          "0 blocks...  same file as " + same->first + " (entry " + std::to_string(same->second) + ")";
    } else if (containers::EntrySave save = containers::SaveOfEntry(image, entry, false);
               !save.passed_by.empty()) {
      // save is declared in the condition of this branch and stays in scope for the two after it,
      // so the entry is read once for all three.
      item.passed_by = "passed by: " + save.passed_by;
      item.lost = true;
    } else if (save.read.chain.end != cbm::ChainEnd::kComplete) {
      item.passed_by = "passed by: its chain " + cbm::DescribeBreak(save.read.chain);
      item.lost = true;
    } else {
      item.file = std::move(save.read.file);
      // Only files read whole are recorded, so an alias refers to an earlier item that has a file.
      // An entry that shares its start with a lost file is tried on its own instead.
      starts.Saved(image, entry, cbm::QuotedName(entry, style), n);
    }
    source.items.push_back(std::move(item));
  }
  if (directory.chain.end != cbm::ChainEnd::kComplete) {
    // The items read before the break are kept; the caller gets them along with the error.
    source.error = "ERROR: The directory chain " + cbm::DescribeBreak(directory.chain);
  }
  return source;
}

Source FromT64(const containers::T64Archive& archive, const cbm::TextStyle& style) {
  Source source;
  std::vector<uint8_t> name = containers::TapeName(archive);
  // A longer tape name is cut to the disk name's length; a shorter one leaves the padding filled
  // in next, which is why the fill must precede the copy.
  name.resize(std::min(name.size(), source.name.size()));
  source.name.fill(cbm::kNamePadding);
  std::copy(name.begin(), name.end(), source.name.begin());
  for (const containers::T64Entry& entry : archive.directory) {
    if (!entry.IsFile()) continue;
    cbm::C64File file = archive.FileOf(entry);
    source.items.push_back(entry.past_end
                               ? LostItem(file, style, "its data would lie past the end of the archive")
                               : FileItem(std::move(file), style));
  }
  return source;
}

Source FromTap(const containers::TapImage& tape, const cbm::TextStyle& style) {
  Source source;
  source.name.fill(cbm::kNamePadding);
  for (const containers::TapFile& tape_file : tape.files) {
    cbm::C64File file = tape_file.FileOf();
    // Missing data is tested before wrong bytes, so a file without its data block is reported for
    // that reason alone.
    if (tape_file.no_data) {
      source.items.push_back(LostItem(file, style, "its data block is not on the tape"));
    } else if (!tape_file.Whole()) {
      source.items.push_back(LostItem(file, style,
                                      std::to_string(tape_file.wrong_bytes) +
                                          (tape_file.wrong_bytes == 1 ? " byte reads" : " bytes read") +
                                          " wrong in both copies"));
    } else {
      source.items.push_back(FileItem(std::move(file), style));
    }
  }
  return source;
}

Built ToTape(const Source& source, Medium medium, bool quiet) {
  Built built;
  std::vector<cbm::C64File> held;
  for (const Item& item : source.items) {
    // Art and aliases are passed by without clearing all: a tape has no place for them, and an
    // alias's data belongs to an earlier item. Only lost files and those the format cannot hold
    // count as incomplete.
    if (item.art) {
      Line(item, "passed by: a tape has no directory to show directory art in");
      continue;
    }
    if (item.alias) {
      Line(item, item.passed_by + ": passed by, as a tape has no directory to show it twice");
      continue;
    }
    if (!item.file) {
      Line(item, item.passed_by);
      if (item.lost) built.all = false;
      continue;
    }
    std::optional<std::string> why = medium == Medium::kT64 ? containers::T64CannotHold(*item.file)
                                                            : containers::TapCannotHold(*item.file);
    if (why) {
      Line(item, "passed by: " + *why);
      built.all = false;
      continue;
    }
    const uint32_t blocks = item.file->Blocks();
    // The whole progress line is made at once, one o for each block: 3 blocks give "3 blocks...
    // ooo  Copied".
    Line(item, BlocksText(blocks) + (quiet ? std::string() : std::string(blocks, 'o')) + "  Copied");
    held.push_back(*item.file);
  }
  if (medium == Medium::kT64) {
    built.bytes = containers::WriteT64(held, source.name);
  } else {
    built.bytes = containers::WriteTap(held);
  }
  return built;
}

Built ToDisk(const Source& source, const cbm::Kind& kind, bool quiet) {
  Built built;
  std::vector<uint8_t> bytes = cbm::FormattedImage(kind, "", "");
  // The block number counts from 0. On a D64 the header block 18/0 follows 17 tracks of 21
  // sectors, so it is block 357, at byte 357 * 256 = 91392.
  const size_t header = size_t{*kind.geometry->BlockNumber(kind.header)} * cbm::kSectorSize;
  std::copy(source.name.begin(), source.name.end(), bytes.begin() + header + kind.header_layout.name);
  std::copy(source.id.begin(), source.id.end(), bytes.begin() + header + kind.header_layout.id);
  cbm::MemoryDisk image(*kind.geometry, std::move(bytes));
  cbm::Placer placer(image);
  // Each item's entry on the blank target, in the order they went in.
  std::vector<std::optional<size_t>> placed(source.items.size());
  size_t entries = 0;
  for (size_t n = 0; n < source.items.size(); ++n) {
    const Item& item = source.items[n];
    if (item.art || item.alias) {
      cbm::DirEntry entry = item.art ? *item.art : *item.alias;
      std::string line = "0 blocks... ";
      if (item.alias) {
        line = item.passed_by;
        // For a copied file, a lost one and an alias of the first, placed holds 0, nothing and 1:
        // items and target entries part company as soon as one is left out.
        const std::optional<size_t> file = placed[item.alias_of];
        if (!file) {
          Line(item, line + ", which is not on the target: passed by");
          // all needs no clearing here: the alias's file was refused earlier in this loop, which
          // has already cleared it.
          continue;
        }
        // The entry points where the earlier file now starts.
        const cbm::Directory planned = cbm::ReadDirectory(placer.Planned());
        const cbm::DirSlot& target = planned.entries.at(*file);
        std::copy_n(target.bytes + cbm::kEntryFirstTrack, 2, entry.begin() + cbm::kEntryFirstTrack);
        // A relative file also has a chain of side sectors, whose start has moved in the same way.
        if (target.FileType() == cbm::kTypeRel) {
          std::copy_n(target.bytes + cbm::kEntrySideTrack, 2, entry.begin() + cbm::kEntrySideTrack);
        }
      }
      const cbm::Outcome outcome = placer.AddEntry(entry);
      host::WriteLine("   " + item.shown + " - " + line + std::string(OutcomeText(outcome)));
      if (outcome == cbm::Outcome::kCopied) {
        placed[n] = entries++;
      } else {
        built.all = false;
      }
      continue;
    }
    if (!item.file) {
      Line(item, item.passed_by);
      if (item.lost) built.all = false;
      continue;
    }
    // The line is left open: the callback adds an o for each block written, and the outcome ends
    // it. With quiet the callback stays unset.
    host::Write("   " + item.shown + " - " + BlocksText(placer.BlocksOf(*item.file)));
    cbm::FilePlacing placing;
    if (!quiet) placing.block_written = [] { host::Write('o'); };
    const cbm::Outcome outcome = placer.Place(*item.file, placing);
    host::WriteLine(OutcomeText(outcome));
    if (outcome == cbm::Outcome::kCopied) {
      placed[n] = entries++;
    } else {
      built.all = false;
    }
  }
  // The bytes are taken only after Commit, and copied because image ends with this function.
  placer.Commit();
  std::span<const uint8_t> made = image.Bytes();
  built.bytes.assign(made.begin(), made.end());
  return built;
}

}  // namespace imgconv
