/*
 * Turns a disk image, a T64 archive or a TAP file into one Listing value, and that value into text
 * lines. The three List functions copy the entry bytes they need, so the lines can be made from
 * the Listing alone; the JSON writer reads the same value. For a disk, the walk of what holds each
 * block supplies the entries, their roles and the state of the directory chain. Tape entries are
 * first put into the form of directory entries, so one line function serves both.
 */
#include "report/listing.h"

#include <algorithm>

#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/layout/disk_header.h"
#include "cbmdisk/text/typed_text.h"
#include "report/check.h"

namespace report {
namespace {

// The name's 16 bytes and the two quotes around it: 18 columns.
constexpr size_t kQuotedNameWidth = 2 + cbm::kEntryNameLength;
constexpr std::string_view kG64 = "G64";
constexpr std::string_view kT64 = "T64";

// Copies the slot's bytes, because the slot may point into a local of the caller, as it does for
// both kinds of tape. The type and the optional fields are left to the caller.
ListedEntry EntryOf(const cbm::DirSlot& slot, unsigned number) {
  ListedEntry listed;
  listed.number = number;
  std::copy_n(slot.bytes, cbm::kSlotSize, listed.bytes.begin());
  return listed;
}

}  // namespace

// A G64 has to be told by the flag, since the image's own kind names the disk it was decoded to.
std::string_view KindName(const cbm::MemoryDisk& image, bool g64) {
  return g64 ? kG64 : image.kind().name;
}

Listing ListImage(const cbm::MemoryDisk& image, bool g64) {
  const cbm::Kind& kind = image.kind();
  Listing listing;
  listing.kind = KindName(image, g64);
  listing.tracks = image.geometry().Tracks();
  const uint8_t* header = image.Header();
  const cbm::HeaderLayout& layout = kind.header_layout;
  listing.disk_name.assign(header + layout.name, header + layout.name + cbm::kHeaderDiskNameLength);
  std::array<uint8_t, cbm::kHeaderShownLength> shown{};
  std::copy_n(header + layout.id, shown.size(), shown.begin());
  listing.id_and_type = shown;
  listing.dos_type = std::array<uint8_t, 2>{header[layout.dos_type], header[layout.dos_type + 1]};

  // The walk of what holds each block tells the entries that show a file again and
  // those that start in the directory's own blocks.
  const cbm::Holdings holdings(image);
  for (const cbm::EntryHolding& holding : holdings.entries()) {
    ListedEntry listed = EntryOf(holding.entry, holding.number);
    // The image queries below get the walk's own slot; the one that listed.Slot() makes has its
    // first member empty.
    const cbm::DirSlot& slot = holding.entry;
    listed.type = cbm::EntryTypeName(kind, slot);
    if (slot.FileType() == cbm::kTypeRel) listed.record_length = slot.bytes[cbm::kEntryRecordLength];
    if (cbm::IsGeosFile(image, slot)) {
      listed.geos = GeosFile{slot.bytes[cbm::kEntryGeosStructure], slot.bytes[cbm::kEntryGeosType]};
    }
    if (cbm::IsPartition(kind, slot)) {
      listed.partition_size = static_cast<unsigned>(cbm::PartitionBlocks(image, slot).size());
    }
    // The two kinds of art share one flag in the listing, and an alias carries the number of the
    // entry it shows, counted from 1 like its own.
    switch (holding.role) {
      case cbm::EntryRole::kFile:
        break;
      case cbm::EntryRole::kArt:
      case cbm::EntryRole::kDirectoryArt:
        listed.directory_art = true;
        break;
      case cbm::EntryRole::kAlias:
        listed.alias_of = holdings.EntryOf(holding.shows).number;
        break;
    }
    listing.entries.push_back(listed);
  }
  const cbm::ChainResult& chain = holdings.directory().chain;
  // Either the free count or the error is set, never both: after a broken chain no count is given.
  if (chain.end == cbm::ChainEnd::kComplete) {
    listing.blocks_free = cbm::ReadMap(image).FreeBlocks();
  } else {
    listing.directory_error = "ERROR: The directory chain " + cbm::DescribeBreak(chain);
  }
  return listing;
}

Listing ListTape(const containers::T64Archive& archive) {
  Listing listing;
  listing.kind = kT64;
  listing.disk_name = containers::TapeName(archive);
  // A tape has no partitions: its types are a D64's.
  for (const containers::T64Entry& entry : archive.directory) {
    // Entries that are no file are passed over, but the rest keep the archive's numbers, so the
    // numbers in a listing may skip.
    if (!entry.IsFile()) continue;
    const cbm::DirEntry bytes = entry.Entry();
    ListedEntry listed = EntryOf(cbm::DirSlot{{}, bytes.data()}, entry.number);
    listed.type = cbm::TypeName(bytes[cbm::kEntryType]);
    listed.on_disk = false;
    listing.entries.push_back(listed);
  }
  return listing;
}

Listing ListTap(const containers::TapImage& tape) {
  Listing listing;
  listing.kind = "TAP";
  unsigned damaged = 0;
  for (size_t n = 0; n < tape.files.size(); ++n) {
    const containers::TapFile& file = tape.files[n];
    const cbm::DirEntry bytes = file.Entry();
    ListedEntry listed = EntryOf(cbm::DirSlot{{}, bytes.data()}, static_cast<unsigned>(n + 1));
    listed.type = cbm::TypeName(bytes[cbm::kEntryType]);
    listed.on_disk = false;
    listing.entries.push_back(listed);
    // A damaged file is still listed; it only adds to the count for the note below.
    if (!file.Whole()) ++damaged;
  }
  if (damaged > 0) {
    listing.notes.push_back(
        Counted(damaged, "file has", "files have") +
        " bytes wrong in both copies of a block, or no data block (IMGCHECK tells more).");
  }
  if (std::optional<Finding> passed = TapPassedBy(tape)) listing.notes.push_back(passed->text);
  return listing;
}

namespace {

// The header line with every byte that typing would not give back escaped: the name
// without the $A0s that pad it, so that the name and id can be typed back as NAME,ID
// (a comma in either escaped too); the quote then stands where a name of 16 bytes
// would end it, so the id keeps its column when it can.
std::string EscapedHeaderLine(const Listing& listing) {
  std::string_view name(reinterpret_cast<const char*>(listing.disk_name.data()), listing.disk_name.size());
  while (!name.empty() && static_cast<uint8_t>(name.back()) == cbm::kNamePadding) name.remove_suffix(1);
  // The name is a view into the listing's bytes with the padding cut from its end only; an $A0 in
  // the middle stays and goes through the escaping.
  std::string line = "0 \"" + cbm::EscapedText(name, true) + "\"";
  if (!listing.id_and_type) return line;
  // Fills the line to 20 columns, "0 " and the quoted name. A line of 8 characters gets 12 spaces;
  // one of 20 or more gets none, and the min keeps the unsigned subtraction from wrapping round.
  line.append(kQuotedNameWidth + 2 - std::min(kQuotedNameWidth + 2, line.size()), ' ');
  const auto& bytes = *listing.id_and_type;
  const auto escaped = [&](size_t at, size_t count) {
    return cbm::EscapedText({reinterpret_cast<const char*>(bytes.data() + at), count}, true);
  };
  // The byte between the id and the type is shown as a plain space when it is the usual $A0, and
  // escaped when it is anything else, so that an odd byte there is not lost.
  return line + " " + escaped(0, cbm::kHeaderDiskIdLength) +
         (bytes[cbm::kHeaderDiskIdLength] == cbm::kNamePadding ? " " : escaped(cbm::kHeaderDiskIdLength, 1)) +
         escaped(cbm::kHeaderDiskIdLength + 1, 2);
}

}  // namespace

std::string HeaderLine(const Listing& listing, const cbm::TextStyle& style) {
  if (style.escaped) return EscapedHeaderLine(listing);
  std::string line =
      "0 \"" + cbm::ShownText(listing.disk_name.data(), listing.disk_name.size(), style) + "\"";
  if (listing.id_and_type)
    line += " " + cbm::ShownText(listing.id_and_type->data(), listing.id_and_type->size(), style);
  return line;
}

std::string EntryLine(const ListedEntry& entry, const cbm::TextStyle& style) {
  const cbm::DirSlot slot = entry.Slot();
  uint16_t blocks = slot.Blocks();
  std::string line = std::to_string(blocks);
  // Puts the name in the sixth column for counts up to 9999: "2" gets four spaces and "662" two. A
  // count of five digits still gets one space and moves the rest along by a column.
  line.append(blocks < 10 ? 4 : blocks < 100 ? 3 : blocks < 1000 ? 2 : 1, ' ');
  // The closing quote stands where the first $A0 was; what follows it is shown too.
  std::string quoted = cbm::QuotedName(slot, style);
  line += quoted;
  // Pads by the width shown, not by the string's size, as a glyph may take several bytes. A name
  // wider than 18 columns gets no padding, and the min keeps the subtraction from wrapping.
  line.append(kQuotedNameWidth - std::min(kQuotedNameWidth, cbm::ShownWidth(quoted)), ' ');
  line += slot.Closed() ? ' ' : '*';
  line += entry.type;
  if (slot.Locked()) line += '<';
  return line;
}

std::string FreeLine(unsigned blocks_free) {
  return std::to_string(blocks_free) + " BLOCKS FREE.";
}

// The directory error is not among these lines; it stays in its own field for the caller to show.
std::vector<std::string> ListingLines(const Listing& listing, const cbm::TextStyle& style) {
  std::vector<std::string> lines{HeaderLine(listing, style)};
  for (const ListedEntry& entry : listing.entries) lines.push_back(EntryLine(entry, style));
  if (listing.blocks_free) lines.push_back(FreeLine(*listing.blocks_free));
  for (const std::string& note : listing.notes) lines.push_back("Note: " + note);
  return lines;
}

}  // namespace report
