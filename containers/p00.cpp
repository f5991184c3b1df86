/*
 * Reads and writes the P00 header and the file behind it, and converts between file types and host
 * name extensions. The type is not in the header, so ReadP00 has to be given it, as P00TypeOfName
 * finds it in the name. P00CannotHold belongs before P00Extension and WriteP00, which do not
 * refuse a file themselves.
 */
#include "containers/p00.h"

#include <algorithm>

namespace containers {
namespace {

// A letter's position is the type's number, in both directions: S is 1, P is 2.
constexpr std::string_view kLetters = "DSPUR";  // by file type, DEL to REL

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<uint8_t> P00TypeOfName(std::string_view host_name) {
  size_t dot = host_name.rfind('.');
  if (dot == std::string_view::npos || host_name.size() - dot != 4) return std::nullopt;
  std::string_view extension = host_name.substr(dot + 1);
  if (!IsDigit(extension[1]) || !IsDigit(extension[2])) return std::nullopt;
  // Clearing bit $20 makes a small letter a capital, so .s17 and .S17 both give type 1.
  char letter = static_cast<char>(extension[0] & ~0x20);
  size_t type = kLetters.find(letter);
  if (type == std::string_view::npos) return std::nullopt;
  return static_cast<uint8_t>(type);
}

std::string P00Extension(uint8_t type, unsigned number) {
  std::string extension = ".";
  // Types above REL are held to R so that the index stays inside the letters.
  extension += kLetters[std::min<size_t>(type & cbm::kTypeMask, cbm::kTypeRel)];
  // Two digits in every case: 7 gives 07.
  extension += static_cast<char>('0' + number / 10 % 10);
  extension += static_cast<char>('0' + number % 10);
  return extension;
}

bool HasP00Signature(std::span<const uint8_t> bytes) {
  // The size is tested first, so the comparison cannot run past the end; it includes the $00 after
  // the text.
  return bytes.size() >= kP00HeaderSize &&
         std::equal(kP00SignatureText.begin(), kP00SignatureText.end(), bytes.begin() + kP00Signature);
}

Parsed<C64File> ReadP00(std::span<const uint8_t> bytes, uint8_t type) {
  if (bytes.size() < kP00HeaderSize) return Parsed<C64File>::Fail("its header is cut short");
  if (!HasP00Signature(bytes)) return Parsed<C64File>::Fail("it does not begin with \"C64File\"");
  std::array<uint8_t, cbm::kEntryNameLength> name;
  std::copy_n(bytes.begin() + kP00Name, name.size(), name.begin());
  // The padding is $00 here and $A0 in a directory.
  for (auto it = name.rbegin(); it != name.rend() && *it == 0; ++it) *it = cbm::kNamePadding;
  C64File file;
  // The header has no closed bit, so it is set here; without it SaveOfEntry would pass the file by
  // once it is on an image.
  file.entry = EntryFor(static_cast<uint8_t>(cbm::kClosedBit | type), name);
  if (type == cbm::kTypeRel) {
    if (bytes[kP00RecordLength] == 0) return Parsed<C64File>::Fail("a relative file needs a record length");
    file.structure = Structure::kRelative;
    file.entry[kEntryRecordLength] = bytes[kP00RecordLength];
  }
  file.data = AsChain({bytes.begin() + kP00HeaderSize, bytes.end()});
  return {std::move(file), {}, {}};
}

std::string P00CannotHold(const C64File& file) {
  const uint8_t type = file.Type() & cbm::kTypeMask;
  if (type > cbm::kTypeRel)
    return "the P00 family has no container for a file of type " + std::to_string(type);
  if (file.structure == Structure::kRelative && file.entry[kEntryRecordLength] == 0)
    return "the P00 family has no container for a relative file of record length 0";
  return {};
}

std::vector<uint8_t> WriteP00(const C64File& file) {
  std::vector<uint8_t> bytes(kP00HeaderSize, 0);
  std::copy(kP00SignatureText.begin(), kP00SignatureText.end(), bytes.begin() + kP00Signature);
  const uint8_t* name = file.entry.data() + cbm::kEntryName;
  std::copy_n(name, cbm::kEntryNameLength, bytes.begin() + kP00Name);
  // Only the padding at the end becomes $00; the walk stops at the first other byte, so an $A0
  // inside the name stays.
  for (size_t i = kP00Name + cbm::kEntryNameLength; i > kP00Name && bytes[i - 1] == cbm::kNamePadding; --i) {
    bytes[i - 1] = 0;
  }
  if (file.structure == Structure::kRelative) bytes[kP00RecordLength] = file.entry[kEntryRecordLength];
  bytes.insert(bytes.end(), file.data.bytes.begin(), file.data.bytes.end());
  return bytes;
}

}  // namespace containers
