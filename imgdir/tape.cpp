/*
 * Lists a tape's files as directory lines written straight to the console. ListTape takes the raw
 * bytes, hands a TAP to ListTap and parses the rest as a T64. Both write a header line first, then
 * turn each file into a directory entry that EntryLine formats as if it stood on a D64.
 */
#include "imgdir/tape.h"

#include "containers/t64.h"
#include "containers/tap.h"
#include "containers/tape_input.h"
#include "report/check.h"
#include "host/console.h"
#include "host/program.h"
#include "imgdir/run.h"

namespace imgdir {

namespace {

// A TAP file's files; a note for the pulses passed by.
int ListTap(std::span<const uint8_t> bytes, const cbm::TextStyle& style) {
  containers::Parsed<containers::TapImage> read = containers::ReadTap(bytes);
  if (!read) {
    host::WriteErrorLine("ERROR: The tape cannot be read: " + read.error);
    return host::kRefusalStatus;
  }
  // A recorded tape has no name of its own.
  host::WriteLine("0 \"\"");
  const cbm::MemoryDisk no_disk(cbm::kD64);
  unsigned damaged = 0;
  for (const containers::TapFile& file : read.value->files) {
    // Kept in a local until the line is written, as the slot is built on a pointer to its bytes.
    cbm::DirEntry entry = file.Entry();
    host::WriteLine(EntryLine(no_disk, cbm::DirSlot{{}, entry.data()}, style));
    if (!file.Whole()) ++damaged;
  }
  // Damage is told in a note and leaves the status at 0, so here only a tape that cannot be parsed
  // fails the listing. The files concerned already have their lines above, like the others.
  if (damaged > 0) {
    host::WriteLine("Note: " + report::Counted(damaged, "file reads", "files read") +
                    " wrong in both copies of a block (IMGCHECK tells where).");
  }
  if (std::optional<report::Finding> passed = report::TapPassedBy(*read.value)) {
    host::WriteLine(report::NoteLine(*passed));
  }
  return 0;
}

}  // namespace

int ListTape(std::vector<uint8_t> bytes, const cbm::TextStyle& style) {
  if (containers::IsTap(bytes)) return ListTap(bytes, style);
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(std::move(bytes));
  if (!read) {
    host::WriteErrorLine("ERROR: The tape archive cannot be read: " + read.error);
    return host::kRefusalStatus;
  }
  const containers::T64Archive& archive = *read.value;
  std::vector<uint8_t> name = containers::TapeName(archive);
  host::WriteLine("0 \"" + cbm::ShownText(name.data(), name.size(), style) + "\"");
  // A tape has no partitions: its lines are a D64's.
  const cbm::MemoryDisk no_disk(cbm::kD64);
  for (const containers::T64Entry& entry : archive.directory) {
    // Directory entries that are no file get no line, so there can be fewer lines than entries.
    if (!entry.IsFile()) continue;
    cbm::DirEntry bytes_of = entry.Entry();
    host::WriteLine(EntryLine(no_disk, cbm::DirSlot{{}, bytes_of.data()}, style));
  }
  return 0;
}

}  // namespace imgdir
