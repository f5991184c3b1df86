#include "imgren/run.h"

#include <algorithm>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/entry_name.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/rel_file.h"
#include "cbmdisk/fs/shown_name.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/wildcard.h"

namespace imgren {
namespace {

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = host::UpperCaseByte(c);
  return out;
}

int Refuse(const std::string& line) {
  host::WriteErrorLine("ERROR: " + line);
  return host::kRefusalStatus;
}

}  // namespace

std::optional<uint8_t> TypeFromName(std::string_view name) {
  const std::string upper = UpperCase(name);
  for (uint8_t type : {d64::kTypeDel, d64::kTypeSeq, d64::kTypePrg, d64::kTypeUsr, d64::kTypeRel}) {
    if (upper == d64::TypeName(type)) return type;
  }
  return std::nullopt;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  const std::string old_name = UpperCase(words.Word(2));
  const bool renamed = words.Count() == 3;
  const std::string new_name = UpperCase(words.Word(3));
  std::optional<uint8_t> type;
  if (invocation.Has("-t")) {
    type = TypeFromName(invocation.Value("-t"));
    if (!type) return Refuse("No such type: " + invocation.Value("-t") + " (DEL, SEQ, PRG, USR or REL)");
  }
  if (invocation.Has("-L") && invocation.Has("-U")) return Refuse("-L and -U together");
  if (!renamed && !type && !invocation.Has("-L") && !invocation.Has("-U")) {
    host::WriteErrorLine(kUsage);
    return host::kRefusalStatus;
  }
  if (renamed && (new_name.empty() || new_name.size() > d64::kEntryNameLength)) {
    return Refuse("A name holds 1 to 16 bytes: " + words.Word(3));
  }

  std::optional<std::string> image_name = host::OneImageNamedBy(words.Word(1));
  if (!image_name) return host::kRefusalStatus;
  d64::ChangeOpening opening = d64::ImageFileChange::Open(*image_name);
  if (!opening.image) {
    host::WriteErrorLine(opening.refusal);
    return host::kRefusalStatus;
  }
  d64::ImageFileChange& image = *opening.image;
  const d64::TextStyle style = d64::ConsoleTextStyle(d64::CharacterSet::kUpperGraphics);
  d64::Directory directory = d64::ReadDirectory(image);
  std::vector<d64::DirSlot> named;
  bool new_taken = false;
  for (const d64::DirSlot& entry : directory.entries) {
    if (d64::NameIs(words.Word(2), entry, style)) {
      named.push_back(entry);
    } else if (renamed && d64::NameIs(new_name, entry)) {
      new_taken = true;
    }
  }
  // The names as typed (upper-cased): their bytes are the user's text, not an entry's.
  if (named.empty()) return Refuse("No file is named " + old_name);
  if (named.size() > 1) return Refuse(std::to_string(named.size()) + " files are named " + old_name);
  if (new_taken) return Refuse("A file named " + new_name + " exists");

  const d64::DirSlot& entry = named.front();
  const std::string shown_before = d64::ShownName(entry, style);
  // A REL file's side sectors are held through its type: a retype to REL needs them,
  // and one from REL would leave them held by nothing.
  if (type && (*type == d64::kTypeRel) != (entry.FileType() == d64::kTypeRel)) {
    if (*type == d64::kTypeRel && !d64::HasRelStructure(image, entry)) {
      return Refuse(d64::ShownName(entry, style) + " has no side sectors: a REL file needs them");
    }
    if (*type != d64::kTypeRel && entry.Side().track != 0) {
      return Refuse(d64::ShownName(entry, style) +
                    " is a REL file: its side sectors would be held by nothing");
    }
  }
  // A partition's area is held through its type too, and has no chain to walk.
  if (type && d64::IsPartition(image.kind(), entry)) {
    return Refuse(d64::ShownName(entry, style) + " is a partition: its area would be held by nothing");
  }
  d64::DirEntry bytes;
  std::copy_n(entry.bytes, d64::kSlotSize, bytes.begin());
  if (renamed) {
    std::fill_n(bytes.begin() + d64::kEntryName, d64::kEntryNameLength, d64::kNamePadding);
    std::copy(new_name.begin(), new_name.end(), bytes.begin() + d64::kEntryName);
  }
  uint8_t& type_byte = bytes[d64::kEntryType];
  if (type) type_byte = static_cast<uint8_t>((type_byte & ~d64::kTypeMask) | *type);
  if (invocation.Has("-L")) type_byte |= d64::kLockedBit;
  if (invocation.Has("-U")) type_byte = static_cast<uint8_t>(type_byte & ~d64::kLockedBit);
  d64::RewriteEntry(image, entry.place, bytes);
  image.Close();

  const d64::DirSlot after{entry.place, bytes.data()};
  host::WriteLine("   " + shown_before + " - now " + d64::ShownName(after, style) + ", " +
                  std::string(d64::EntryTypeName(image.kind(), after)) + (after.Locked() ? "<" : ""));
  return 0;
}

}  // namespace imgren
