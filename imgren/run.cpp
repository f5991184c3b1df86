#include "imgren/run.h"

#include <algorithm>
#include <vector>

#include "d64/directory.h"
#include "d64/image_change.h"
#include "d64/image_file.h"
#include "d64/shown_text.h"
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
  d64::ImageFileChange image(*image_name);
  if (!image.HoldsDirectory()) return Refuse(std::string(d64::kImageTooShort.substr(7)));
  d64::Directory directory = d64::ReadDirectory(image);
  std::vector<d64::DirSlot> named;
  bool new_taken = false;
  for (const d64::DirSlot& entry : directory.entries) {
    if (entry.Name() == old_name) named.push_back(entry);
    if (renamed && entry.Name() == new_name && new_name != old_name) new_taken = true;
  }
  if (named.empty()) return Refuse("No file is named " + d64::ShownText(old_name));
  if (named.size() > 1)
    return Refuse(std::to_string(named.size()) + " files are named " + d64::ShownText(old_name));
  if (new_taken) return Refuse("A file named " + d64::ShownText(new_name) + " exists");

  const d64::DirSlot& entry = named.front();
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
  host::WriteLine("   " + d64::ShownText(old_name) + " - now " + d64::ShownText(after.Name()) + ", " +
                  std::string(d64::TypeName(after.Type())) + (after.Locked() ? "<" : ""));
  return 0;
}

}  // namespace imgren
