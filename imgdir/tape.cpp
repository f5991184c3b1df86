#include "imgdir/tape.h"

#include "containers/t64.h"
#include "host/console.h"
#include "host/program.h"
#include "imgdir/run.h"

namespace imgdir {

int ListTape(std::vector<uint8_t> bytes, const cbm::TextStyle& style) {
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
    if (!entry.IsFile()) continue;
    cbm::DirEntry bytes_of = entry.Entry();
    host::WriteLine(EntryLine(no_disk, cbm::DirSlot{{}, bytes_of.data()}, style));
  }
  return 0;
}

}  // namespace imgdir
