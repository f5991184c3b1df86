/*
 * Checks the directory of a T64 archive and words what is wrong with it. One pass over the entries
 * reports each entry's own faults and gathers those that share data by offset; the groups are
 * reported only after it, when their names are complete. The header's count of used entries is
 * compared last. Findings about an entry carry its number, and a shared block carries that of its
 * first entry.
 */
#include <map>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/text/shown_text.h"
#include "report/check.h"

namespace report {
namespace {

// Writes the low 16 bits as four digits, highest first, with leading zeros kept: 0x801 becomes
// "$0801". Higher bits are dropped.
std::string Hex(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex = "$";
  for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[(value >> shift) & 0xF];
  return hex;
}

// The entry number tells apart entries that have the same name.
std::string EntryName(const containers::T64Entry& entry) {
  cbm::DirEntry bytes = entry.Entry();
  return "\"" + cbm::ShownText(cbm::DirSlot{{}, bytes.data()}.Name()) + "\" (entry " +
         std::to_string(entry.number) + ")";
}

}  // namespace

Findings CheckTape(const containers::T64Archive& archive) {
  Findings findings;
  struct Sharing {
    std::vector<std::string> names;
    unsigned first = 0;
  };
  // The map's order makes the shared-data problems come out by rising offset, not in directory
  // order.
  std::map<uint32_t, Sharing> sharing;  // offset: the entries whose data starts there
  for (const containers::T64Entry& entry : archive.directory) {
    // Free slots are left out before the file test, so they get no note.
    if (entry.kind == containers::kT64Free) continue;
    if (!entry.IsFile()) {
      findings.notes.push_back({FindingCode::kTapeNotAFile,
                                "Entry " + std::to_string(entry.number) + " is of type " +
                                    std::to_string(entry.kind) + ", which is no file: passed by.",
                                std::nullopt, std::nullopt, entry.number});
      continue;
    }
    const std::string name = EntryName(entry);
    if (entry.past_end) {
      findings.problems.push_back({FindingCode::kTapeDataPastEnd,
                                   name + " has its data at offset " + cbm::WithThousands(entry.offset) +
                                       ", past the end of the archive's " +
                                       cbm::WithThousands(archive.bytes.size()) + " bytes.",
                                   std::nullopt, std::nullopt, entry.number});
      // With no data inside the archive, the checks of length, sharing and end address are skipped
      // for this entry.
      continue;
    }
    // Data cut short does not end the entry's checks: it can still share its data or have a wrong
    // end address.
    if (entry.missing > 0) {
      findings.problems.push_back({FindingCode::kTapeDataCut, name + ": " + entry.MissingText() + ".",
                                   std::nullopt, std::nullopt, entry.number});
    }
    if (entry.shares_data) {
      Sharing& at = sharing[entry.offset];
      // Must come before the name is added, since an empty list is what marks the group's first
      // entry.
      if (at.names.empty()) at.first = entry.number;
      at.names.push_back(name);
    }
    // The computed end wraps at 16 bits: a load address of 0xC000 with room for 0x4000 bytes ends
    // at 0x10000, shown as $0000.
    if (entry.end_disagrees) {
      findings.notes.push_back({FindingCode::kTapeEndAddress,
                                name + " has the end address " + Hex(entry.end) + "; its data ends it at " +
                                    Hex((entry.load + entry.room) & 0xFFFF) + ".",
                                std::nullopt, std::nullopt, entry.number});
    }
  }
  for (const auto& [offset, at] : sharing) {
    std::string who;
    // Joins the names as "A and B" or "A, B and C". The test for the first name comes before the
    // one for the last, so a lone name gets no " and " before it.
    for (size_t i = 0; i < at.names.size(); ++i)
      who += (i == 0 ? "" : i + 1 == at.names.size() ? " and " : ", ") + at.names[i];
    findings.problems.push_back({FindingCode::kTapeSharedData,
                                 who + " share the data at offset " + cbm::WithThousands(offset) + ".",
                                 std::nullopt, std::nullopt, at.first});
  }
  // This disagreement concerns the archive as a whole, so its note carries no entry number.
  if (archive.used_entries != archive.Files()) {
    findings.notes.push_back({FindingCode::kTapeUsedEntries,
                              "The header counts " + std::to_string(archive.used_entries) +
                                  " used entries; the directory holds " + std::to_string(archive.Files()) +
                                  " files.",
                              std::nullopt, std::nullopt, std::nullopt});
  }
  return findings;
}

}  // namespace report
