#include "imgcheck/tape.h"

#include <map>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/text/shown_text.h"
#include "containers/t64.h"

namespace imgcheck {
namespace {

std::string Hex(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex = "$";
  for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[(value >> shift) & 0xF];
  return hex;
}

std::string EntryName(const containers::T64Entry& entry) {
  cbm::DirEntry bytes = entry.Entry();
  return "\"" + cbm::ShownText(cbm::DirSlot{{}, bytes.data()}.Name()) + "\" (entry " +
         std::to_string(entry.number) + ")";
}

}  // namespace

Findings CheckTape(std::vector<uint8_t> bytes, std::string& error) {
  Findings findings;
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(std::move(bytes));
  if (!read) {
    error = read.error;
    return findings;
  }
  const containers::T64Archive& archive = *read.value;
  std::map<uint32_t, std::vector<std::string>> sharing;  // offset: the entries whose data starts there
  for (const containers::T64Entry& entry : archive.directory) {
    if (entry.kind == containers::kT64Free) continue;
    if (!entry.IsFile()) {
      findings.notes.push_back("Entry " + std::to_string(entry.number) + " is of type " +
                               std::to_string(entry.kind) + ", which is no file: passed by.");
      continue;
    }
    const std::string name = EntryName(entry);
    if (entry.past_end) {
      findings.problems.push_back(name + " has its data at offset " + cbm::WithThousands(entry.offset) +
                                  ", past the end of the archive's " +
                                  cbm::WithThousands(archive.bytes.size()) + " bytes.");
      continue;
    }
    if (entry.shares_data) sharing[entry.offset].push_back(name);
    if (entry.end_disagrees) {
      findings.notes.push_back(name + " has the end address " + Hex(entry.end) + "; its data ends it at " +
                               Hex((entry.load + entry.length) & 0xFFFF) + ".");
    }
  }
  for (const auto& [offset, names] : sharing) {
    std::string who;
    for (size_t i = 0; i < names.size(); ++i)
      who += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    findings.problems.push_back(who + " share the data at offset " + cbm::WithThousands(offset) + ".");
  }
  if (archive.used_entries != archive.Files()) {
    findings.notes.push_back("The header counts " + std::to_string(archive.used_entries) +
                             " used entries; the directory holds " + std::to_string(archive.Files()) +
                             " files.");
  }
  return findings;
}

}  // namespace imgcheck
