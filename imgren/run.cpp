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
  for (uint8_t type : {cbm::kTypeDel, cbm::kTypeSeq, cbm::kTypePrg, cbm::kTypeUsr, cbm::kTypeRel}) {
    if (upper == cbm::TypeName(type)) return type;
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
  const std::optional<std::array<uint8_t, cbm::kEntryNameLength>> stored_name = cbm::StoredName(new_name);
  if (renamed && !stored_name) return Refuse("A name holds 1 to 16 bytes: " + words.Word(3));

  std::optional<std::string> image_name = host::OneImageNamedBy(words.Word(1));
  if (!image_name) return host::kRefusalStatus;
  cbm::ChangeOpening opening = cbm::ImageFileChange::Open(*image_name);
  if (!opening.image) {
    host::WriteErrorLine(opening.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& image = *opening.image;
  const cbm::TextStyle style = cbm::ConsoleTextStyle(
      invocation.Has("-l") ? cbm::CharacterSet::kLowerUpper : cbm::CharacterSet::kUpperGraphics);
  cbm::Directory directory = cbm::ReadDirectory(image);
  std::vector<cbm::DirSlot> named;
  bool new_taken = false;
  for (const cbm::DirSlot& entry : directory.entries) {
    if (cbm::NameIs(words.Word(2), entry, style)) {
      named.push_back(entry);
    } else if (renamed && cbm::NameIs(new_name, entry)) {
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
    if (*type == cbm::kTypeRel && !cbm::HasRelStructure(image, entry)) {
      return Refuse(cbm::ShownName(entry, style) + " has no side sectors: a REL file needs them");
    }
    if (*type != cbm::kTypeRel && entry.Side().track != 0) {
      return Refuse(cbm::ShownName(entry, style) +
                    " is a REL file: its side sectors would be held by nothing");
    }
  }
  // A partition's area is held through its type too, and has no chain to walk.
  if (type && cbm::IsPartition(image.kind(), entry)) {
    return Refuse(cbm::ShownName(entry, style) + " is a partition: its area would be held by nothing");
  }
  cbm::DirEntry bytes;
  std::copy_n(entry.bytes, cbm::kSlotSize, bytes.begin());
  if (renamed) std::copy(stored_name->begin(), stored_name->end(), bytes.begin() + cbm::kEntryName);
  uint8_t& type_byte = bytes[cbm::kEntryType];
  if (type) type_byte = static_cast<uint8_t>((type_byte & ~cbm::kTypeMask) | *type);
  if (invocation.Has("-L")) type_byte |= cbm::kLockedBit;
  if (invocation.Has("-U")) type_byte = static_cast<uint8_t>(type_byte & ~cbm::kLockedBit);
  cbm::RewriteEntry(image, entry.place, bytes);
  image.Close();

  const cbm::DirSlot after{entry.place, bytes.data()};
  host::WriteLine("   " + shown_before + " - now " + cbm::ShownName(after, style) + ", " +
                  std::string(cbm::EntryTypeName(image.kind(), after)) + (after.Locked() ? "<" : ""));
  return 0;
}

}  // namespace imgren
