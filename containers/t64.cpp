#include "containers/t64.h"

#include "cbmdisk/layout/little_endian.h"

#include <algorithm>
#include <map>

namespace containers {
namespace {

constexpr uint8_t kBlank = 0x20;

uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return cbm::Le16(bytes.data() + at);
}

uint32_t Long(std::span<const uint8_t> bytes, size_t at) {
  return cbm::Le32(bytes.data() + at);
}

bool TakesT64(std::span<const uint8_t> bytes) {
  return HasT64Signature(bytes);
}

}  // namespace

const cbm::OtherInput kT64Input{size_t{16} << 20, &TakesT64};

std::vector<uint8_t> TapeName(const T64Archive& archive) {
  std::vector<uint8_t> name(archive.tape_name.begin(), archive.tape_name.end());
  while (!name.empty() && (name.back() == kBlank || name.back() == cbm::kNamePadding || name.back() == 0)) {
    name.pop_back();
  }
  return name;
}

bool IsTapeArchive(std::span<const uint8_t> bytes) {
  return cbm::IsTapeArchive(bytes, bytes.size());
}

uint8_t T64Entry::Type() const {
  bool valid = (stored_type & cbm::kClosedBit) != 0 && (stored_type & 0x38) == 0 &&
               (stored_type & cbm::kTypeMask) <= cbm::kTypeUsr;
  return valid ? stored_type : cbm::kProgramFile;
}

cbm::DirEntry T64Entry::Entry() const {
  cbm::DirEntry entry = EntryFor(Type(), name);
  const auto blocks =
      static_cast<uint32_t>((uint64_t{length} + missing + 2 + cbm::kDataPerBlock - 1) / cbm::kDataPerBlock);
  entry[cbm::kEntryBlocksLow] = static_cast<uint8_t>(blocks & 0xFF);
  entry[cbm::kEntryBlocksHigh] = static_cast<uint8_t>(std::min<uint32_t>(blocks, 0xFFFF) >> 8);
  return entry;
}

std::string T64Entry::MissingText() const {
  if (missing == 0 || past_end) return {};
  return cbm::WithThousands(missing) + (missing == 1 ? " byte of its data is" : " bytes of its data are") +
         " missing: the archive ends before them";
}

unsigned T64Archive::Files() const {
  return static_cast<unsigned>(
      std::count_if(directory.begin(), directory.end(), [](const T64Entry& e) { return e.IsFile(); }));
}

std::vector<uint8_t> T64Archive::Loaded(const T64Entry& entry) const {
  // An entry that starts past the end yields just its load address.
  size_t length = entry.past_end ? 0 : entry.length;
  std::vector<uint8_t> loaded(2 + length);
  loaded[0] = static_cast<uint8_t>(entry.load & 0xFF);
  loaded[1] = static_cast<uint8_t>(entry.load >> 8);
  if (length > 0)
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(entry.offset), length, loaded.begin() + 2);
  return loaded;
}

C64File T64Archive::FileOf(const T64Entry& entry) const {
  C64File file;
  file.entry = EntryFor(entry.Type(), entry.name);
  file.data = AsChain(Loaded(entry));
  return file;
}

Parsed<T64Archive> ReadT64(std::vector<uint8_t> bytes) {
  if (!HasT64Signature(bytes))
    return Parsed<T64Archive>::Fail(R"(it has no T64 signature ("C64S tape" or "C64 tape"))");
  if (bytes.size() < kT64Directory) return Parsed<T64Archive>::Fail("its header is cut short");
  T64Archive archive;
  archive.entries = Word(bytes, kT64Entries);
  archive.used_entries = Word(bytes, kT64UsedEntries);
  std::copy_n(bytes.begin() + kT64TapeName, kT64TapeNameLength, archive.tape_name.begin());
  size_t fit = (bytes.size() - kT64Directory) / kT64EntrySize;
  // The used count is often wrong; an archive that gives no entry count has it alone.
  size_t count = std::min<size_t>(archive.entries != 0 ? archive.entries : archive.used_entries, fit);
  for (size_t n = 0; n < count; ++n) {
    std::span<const uint8_t> raw(bytes.data() + kT64Directory + n * kT64EntrySize, kT64EntrySize);
    T64Entry entry;
    entry.number = static_cast<unsigned>(n + 1);
    entry.kind = raw[kT64EntryKind];
    entry.stored_type = raw[kT64EntryType];
    entry.load = Word(raw, kT64EntryLoad);
    entry.end = Word(raw, kT64EntryEnd);
    entry.offset = Long(raw, kT64EntryOffset);
    std::copy_n(raw.begin() + kT64EntryName, cbm::kEntryNameLength, entry.name.begin());
    for (auto it = entry.name.rbegin();
         it != entry.name.rend() && (*it == kBlank || *it == cbm::kNamePadding || *it == 0); ++it) {
      *it = cbm::kNamePadding;
    }
    archive.directory.push_back(entry);
  }
  // Each file's data ends where the next higher offset begins.
  std::map<uint32_t, unsigned> starts;  // offset: the files that start there
  for (const T64Entry& entry : archive.directory) {
    if (entry.IsFile()) ++starts[entry.offset];
  }
  for (T64Entry& entry : archive.directory) {
    if (!entry.IsFile()) continue;
    entry.shares_data = starts[entry.offset] > 1;
    entry.past_end = entry.offset >= bytes.size();
    const auto next = starts.upper_bound(entry.offset);
    const int32_t stated = int32_t{entry.end} - int32_t{entry.load};
    // The data the directory gives the file: up to the next offset, or the end
    // address's length where that is shorter; the last file's runs to the end.
    const bool last = next == starts.end();
    // cppcheck-suppress redundantAssignment
    const uint64_t to_next = last ? UINT64_MAX : uint64_t{next->first} - entry.offset;
    const uint64_t given =
        stated > 0 && static_cast<uint64_t>(stated) < to_next ? static_cast<uint64_t>(stated) : to_next;
    const uint64_t there = entry.past_end ? 0 : bytes.size() - entry.offset;
    if (entry.past_end) {
      entry.missing = static_cast<uint32_t>(std::min<uint64_t>(
          given != UINT64_MAX ? given : static_cast<uint64_t>(std::max(stated, int32_t{0})), UINT32_MAX));
      continue;
    }
    entry.length = static_cast<uint32_t>(std::min(given, there));
    // Cut short only where the end address and the next file's offset agree on where
    // the data ends, past the archive's end: a wrong end address or a stray offset
    // alone says nothing.
    if (given != UINT64_MAX && given > there && stated > 0 && static_cast<uint64_t>(stated) == to_next) {
      entry.missing = static_cast<uint32_t>(given - there);
    }
    entry.room = static_cast<uint32_t>(std::min(to_next, there));
    // An end address is the load address plus the length in 16 bits: a file that loads
    // on past $FFFF has an end below its load address, and that agrees with its data.
    entry.end_disagrees = ((entry.load + entry.room) & 0xFFFF) != entry.end;
  }
  archive.bytes = std::move(bytes);
  return {std::move(archive), {}, {}};
}

}  // namespace containers
