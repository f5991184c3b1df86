/*
 * Turns C64 files into the bytes of one T64 archive, and tells beforehand why a file cannot go
 * into one. WriteT64 does not check its files, so T64CannotHold must have returned none for each
 * of them first. The header and the whole directory are laid out as zeros at the start; then each
 * file's entry is filled in place while its data is appended behind.
 */
#include "containers/t64_write.h"

#include <algorithm>

#include "containers/t64.h"

namespace containers {
namespace {

constexpr uint8_t kBlank = 0x20;

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void PutLong(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  PutWord(bytes, at, value & 0xFFFF);
  PutWord(bytes, at + 2, value >> 16);
}

// A name into a field padded with blanks, its own $A0 padding dropped.
void PutName(std::vector<uint8_t>& bytes, size_t at, size_t field, std::span<const uint8_t> name) {
  // Cut to the field first, then stripped, so padding that ends up last after the cut goes too.
  size_t length = std::min(name.size(), field);
  while (length > 0 && name[length - 1] == cbm::kNamePadding) --length;
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), field, kBlank);
  std::copy_n(name.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::optional<std::string> T64CannotHold(const C64File& file) {
  if (file.structure == Structure::kRelative) return "a T64 holds no relative file";
  if (file.structure != Structure::kPlain) return "a T64 holds no GEOS file";
  const uint8_t type = file.Type();
  if ((type & cbm::kClosedBit) == 0) return "a T64 holds closed files only";
  if ((type & 0x38) != 0 || (type & cbm::kTypeMask) > cbm::kTypeUsr) {
    return "a T64 holds DEL, SEQ, PRG and USR files only";
  }
  if (file.data.bytes.size() < 3) return "a T64 keeps a file as a load address and at least one byte of data";
  // The end address has 16 bits: a longer file's would name an end within its data,
  // where a reader ends the file.
  if (file.data.bytes.size() - 2 > 0xFFFF)
    return "a T64 keeps at most 65,535 bytes of a file after its load address";
  return std::nullopt;
}

std::vector<uint8_t> WriteT64(std::span<const C64File> files, std::span<const uint8_t> tape_name) {
  // With no files one zeroed entry stays, which reads as free, while the used count is 0.
  const size_t entries = std::max<size_t>(1, files.size());
  std::vector<uint8_t> bytes(kT64Directory + entries * kT64EntrySize, 0);
  std::copy(kT64WrittenSignature.begin(), kT64WrittenSignature.end(), bytes.begin() + kT64Signature);
  PutWord(bytes, kT64Version, kT64WrittenVersion);
  PutWord(bytes, kT64Entries, static_cast<uint32_t>(entries));
  PutWord(bytes, kT64UsedEntries, static_cast<uint32_t>(files.size()));
  PutName(bytes, kT64TapeName, kT64TapeNameLength, tape_name);
  for (size_t n = 0; n < files.size(); ++n) {
    const C64File& file = files[n];
    const std::vector<uint8_t>& data = file.data.bytes;
    const size_t entry = kT64Directory + n * kT64EntrySize;
    const uint32_t load = data[0] | data[1] << 8;
    bytes[entry + kT64EntryKind] = kT64File;
    bytes[entry + kT64EntryType] = file.Type();
    PutWord(bytes, entry + kT64EntryLoad, load);
    // The end wraps in 16 bits: $2000 bytes loaded at $F000 give $1000, which ReadT64 finds in
    // agreement because it compares in 16 bits as well.
    PutWord(bytes, entry + kT64EntryEnd, (load + static_cast<uint32_t>(data.size() - 2)) & 0xFFFF);
    // The size before the insert below is where this file's data will start: with two entries the
    // first offset is 64 + 2 * 32 = 128.
    PutLong(bytes, entry + kT64EntryOffset, static_cast<uint32_t>(bytes.size()));
    PutName(bytes, entry + kT64EntryName, cbm::kEntryNameLength,
            std::span<const uint8_t>(file.entry.data() + cbm::kEntryName, cbm::kEntryNameLength));
    // The load address is left out, as the entry holds it.
    bytes.insert(bytes.end(), data.begin() + 2, data.end());
  }
  return bytes;
}

}  // namespace containers
