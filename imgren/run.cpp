/*
 * Changes an existing image in place, either in its disk header or in one directory entry, and
 * reports the old and new look in one line. The options decide which: header options with the
 * image as the only word lead to ChangeHeader, and otherwise Run edits the entry itself. Both
 * check the typed values before they open the image, then work on the disk that the change
 * target's Inside() gives. Each edits a copy of the bytes, writes it, closes the file and only
 * then prints the result.
 */
#include "imgren/run.h"

#include <algorithm>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/entry_name.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/rel_file.h"
#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/layout/disk_header.h"
#include "cbmdisk/text/typed_text.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/wildcard.h"

namespace imgren {
namespace {

// Serves type names and the names quoted in refusals. A new file name is not stored from here: its
// bytes come from TypedBytes, which gets the word as typed.
std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = host::UpperCaseByte(c);
  return out;
}

// Returns the status so that a caller can print and leave in one statement. The refusal text of
// OpenChangeTarget does not pass through here and goes out as it stands.
int Refuse(const std::string& line) {
  host::WriteErrorLine("ERROR: " + line);
  return host::kRefusalStatus;
}

// The bytes of typed text that must hold from fewest to most bytes, or the refusal.
std::optional<std::string> TypedBytes(std::string_view typed, size_t fewest, size_t most,
                                      std::string_view what, std::string& refusal) {
  cbm::TypedText text = cbm::BytesOfTyped(typed, host::OutputTakesUnicode());
  if (!text.Valid()) {
    refusal = text.error;
    return std::nullopt;
  }
  // The length is checked after the conversion, so the limits count the bytes to be stored, not
  // the characters typed. With both limits at 2, a value of 1 or 3 bytes is refused.
  if (text.bytes.size() < fewest || text.bytes.size() > most) {
    refusal = std::string(what) + ": " + std::string(typed);
    return std::nullopt;
  }
  return text.bytes;
}

// The header's name, id and DOS type as the listing shows them.
std::string ShownHeader(const uint8_t* header, const cbm::HeaderLayout& layout, const cbm::TextStyle& style) {
  return "\"" + cbm::ShownText(header + layout.name, cbm::kHeaderDiskNameLength, style) + "\" " +
         cbm::ShownText(header + layout.id, cbm::kHeaderShownLength, style);
}

// --disk NAME,ID and --dos-type XX: the header's bytes, and on a 3.5" disk the id's
// copies in its map sectors. The map sectors go first, the header last, each in one
// write: the listing shows the new name and id only once every copy holds the id.
int ChangeHeader(const host::Invocation& invocation) {
  // An optional that stays empty means the field was not asked for and keeps its bytes.
  std::string refusal;
  std::optional<std::string> name;
  std::optional<std::string> id;
  std::optional<std::string> dos_type;
  if (invocation.Has("--disk")) {
    const std::string value = invocation.Value("--disk");
    // The last comma splits the value, so a name may hold commas itself: "A,B,01" gives the name
    // "A,B" and the id "01". Without a comma the whole value is the name and the id stays as it
    // is. A comma with nothing behind it is refused, since the id is then 0 bytes long.
    const size_t comma = value.rfind(',');
    name = TypedBytes(value.substr(0, comma), 0, cbm::kHeaderDiskNameLength,
                      "A disk name holds up to 16 bytes", refusal);
    if (!name) return Refuse(refusal);
    if (comma != std::string::npos) {
      id = TypedBytes(value.substr(comma + 1), cbm::kHeaderDiskIdLength, cbm::kHeaderDiskIdLength,
                      "An id holds 2 bytes", refusal);
      if (!id) return Refuse(refusal);
    }
  }
  if (invocation.Has("--dos-type")) {
    dos_type = TypedBytes(invocation.Value("--dos-type"), 2, 2, "A DOS type holds 2 bytes", refusal);
    if (!dos_type) return Refuse(refusal);
  }

  std::optional<std::string> image_name = host::OneImageNamedBy(invocation.words.Word(1));
  if (!image_name) return host::kRefusalStatus;
  const cbm::TextStyle style = cbm::ConsoleTextStyle(cbm::CharacterSet::kUpperGraphics);
  const cbm::ChangeTarget target =
      cbm::OpenChangeTarget(*image_name, false, invocation.Values(cbm::kPartitionOption.name), style);
  if (!target.refusal.empty()) {
    host::WriteErrorLine(target.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& file = *target.file;
  cbm::MemoryDisk& image = target.Inside();
  const cbm::Kind& kind = image.kind();
  const cbm::HeaderLayout& layout = kind.header_layout;
  // The edits go into this copy, so image.Header() still gives the old bytes for the comparison
  // before the write.
  cbm::SectorBuffer header;
  std::copy_n(image.Header(), cbm::kSectorSize, header.begin());
  const std::string before = ShownHeader(header.data(), layout, style);
  if (name) {
    // The whole field is padded first, or a shorter name would keep the tail of the old one: GAMES
    // over COLLECTION would read GAMESCTION. An empty name leaves only padding.
    std::fill_n(header.begin() + layout.name, cbm::kHeaderDiskNameLength, cbm::kNamePadding);
    std::copy(name->begin(), name->end(), header.begin() + layout.name);
  }
  if (id) std::copy(id->begin(), id->end(), header.begin() + layout.id);
  if (dos_type) std::copy(dos_type->begin(), dos_type->end(), header.begin() + layout.dos_type);
  if (id && kind.map == cbm::MapLayout::kThreeAndHalf) {
    for (cbm::Block map_sector : cbm::MapSectors(kind)) {
      const uint8_t* bytes = image.Sector(map_sector);
      // A map sector that already holds the id is passed by, so a repeat of a run that was cut
      // short writes only the copies still missing.
      if (bytes == nullptr || std::equal(id->begin(), id->end(), bytes + cbm::kThreeAndHalfMapId)) continue;
      cbm::SectorBuffer map;
      std::copy_n(bytes, cbm::kSectorSize, map.begin());
      std::copy(id->begin(), id->end(), map.begin() + cbm::kThreeAndHalfMapId);
      image.WriteSector(map_sector, map);
    }
  }
  // Values equal to those already in the header cause no write of it.
  if (!std::equal(header.begin(), header.end(), image.Header())) image.WriteSector(kind.header, header);
  file.Close();
  host::WriteLine("   " + before + " - now " + ShownHeader(header.data(), layout, style));
  return 0;
}

}  // namespace

// The whole type name must match, in any letter case: "prg" is found, "p" is not. The result is
// the bare type number, without the flag bits that share its byte in an entry.
std::optional<uint8_t> TypeFromName(std::string_view name) {
  const std::string upper = UpperCase(name);
  for (uint8_t type : {cbm::kTypeDel, cbm::kTypeSeq, cbm::kTypePrg, cbm::kTypeUsr, cbm::kTypeRel}) {
    if (upper == cbm::TypeName(type)) return type;
  }
  return std::nullopt;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  const bool header = invocation.Has("--disk") || invocation.Has("--dos-type");
  // One test covers both modes: a header option needs the image as the only word, and without one
  // a lone image word is refused.
  if (header != (words.Count() == 1)) {
    host::WriteErrorLine(kUsage);
    return host::kRefusalStatus;
  }
  if (header) {
    // These options change a directory entry, which a header change never touches.
    if (invocation.Has("-t") || invocation.Has("-L") || invocation.Has("-U")) {
      host::WriteErrorLine(kUsage);
      return host::kRefusalStatus;
    }
    return ChangeHeader(invocation);
  }
  const std::string old_name = UpperCase(words.Word(2));
  const bool renamed = words.Count() == 3;
  const std::string new_name = UpperCase(words.Word(3));
  std::string new_bytes;
  std::optional<uint8_t> type;
  if (invocation.Has("-t")) {
    type = TypeFromName(invocation.Value("-t"));
    if (!type) return Refuse("No such type: " + invocation.Value("-t") + " (DEL, SEQ, PRG, USR or REL)");
  }
  if (invocation.Has("-L") && invocation.Has("-U")) return Refuse("-L and -U together");
  // Without a new name, at least one of -t, -L and -U must be there, or there is nothing to
  // change.
  if (!renamed && !type && !invocation.Has("-L") && !invocation.Has("-U")) {
    host::WriteErrorLine(kUsage);
    return host::kRefusalStatus;
  }
  if (renamed) {
    std::string refusal;
    std::optional<std::string> bytes =
        TypedBytes(words.Word(3), 1, cbm::kEntryNameLength, "A name holds 1 to 16 bytes", refusal);
    if (!bytes) return Refuse(refusal);
    new_bytes = *bytes;
  }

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
  cbm::Directory directory = cbm::ReadDirectory(image);
  std::vector<cbm::DirSlot> named;
  bool new_taken = false;
  for (const cbm::DirSlot& entry : directory.entries) {
    // The loop runs through all entries, because a second match of the old name must be refused
    // too. An entry that matches the old name is not tested against the new one, so a file may
    // take a name that it already answers to.
    if (cbm::NameIs(words.Word(2), entry, style)) {
      named.push_back(entry);
    } else if (renamed && cbm::NameIs(words.Word(3), entry)) {
      new_taken = true;
    }
  }
  // The names as typed (upper-cased): their bytes are the user's text, not an entry's.
  if (named.empty()) return Refuse("No file is named " + old_name);
  if (named.size() > 1) return Refuse(std::to_string(named.size()) + " files are named " + old_name);
  if (new_taken) return Refuse("A file named " + new_name + " exists");

  const cbm::DirSlot& entry = named.front();
  const std::string shown_before = cbm::ShownName(entry, style);
  // A REL file's side sectors are held through its type: a retype to REL needs them,
  // and one from REL would leave them held by nothing.
  if (type && (*type == cbm::kTypeRel) != (entry.FileType() == cbm::kTypeRel)) {
    // Reached only when exactly one of the old and new types is REL: SEQ to PRG and REL to REL
    // skip both checks.
    if (*type == cbm::kTypeRel && !cbm::HasRelStructure(image, entry)) {
      return Refuse(cbm::ShownName(entry, style) + " has no side sectors: a REL file needs them");
    }
    // A REL entry whose side-sector track is 0 names no side sectors, so nothing is lost and the
    // retype goes on.
    if (*type != cbm::kTypeRel && entry.Side().track != 0) {
      return Refuse(cbm::ShownName(entry, style) +
                    " is a REL file: its side sectors would be held by nothing");
    }
  }
  // A partition's area is held through its type too, and has no chain to walk.
  if (type && cbm::IsPartition(image.kind(), entry)) {
    return Refuse(cbm::ShownName(entry, style) + " is a partition: its area would be held by nothing");
  }
  // The whole slot is copied, so the bytes that no option names go back unchanged.
  cbm::DirEntry bytes;
  std::copy_n(entry.bytes, cbm::kSlotSize, bytes.begin());
  if (renamed) {
    std::fill_n(bytes.begin() + cbm::kEntryName, cbm::kEntryNameLength, cbm::kNamePadding);
    std::copy(new_bytes.begin(), new_bytes.end(), bytes.begin() + cbm::kEntryName);
  }
  uint8_t& type_byte = bytes[cbm::kEntryType];
  // Only the type bits are replaced and the flags stay: a closed PRG, $82, becomes $81 as SEQ, and
  // -L then makes it $C1. Locking a locked file or unlocking an unlocked one leaves the byte as it
  // was.
  if (type) type_byte = static_cast<uint8_t>((type_byte & ~cbm::kTypeMask) | *type);
  if (invocation.Has("-L")) type_byte |= cbm::kLockedBit;
  if (invocation.Has("-U")) type_byte = static_cast<uint8_t>(type_byte & ~cbm::kLockedBit);
  cbm::RewriteEntry(image, entry.place, bytes);
  file.Close();

  // This slot is built on the local buffer, so the report shows the edited bytes without reading
  // the directory again.
  const cbm::DirSlot after{entry.place, bytes.data()};
  host::WriteLine("   " + shown_before + " - now " + cbm::ShownName(after, style) + ", " +
                  std::string(cbm::EntryTypeName(image.kind(), after)) + (after.Locked() ? "<" : ""));
  return 0;
}

}  // namespace imgren
