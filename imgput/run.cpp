#include "imgput/run.h"

#include "cbmdisk/access/file_disk.h"
#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/text/report.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/wildcard.h"
#include "imgput/copy.h"

namespace imgput {
namespace {

constexpr host::Site kSiteLockImage{0x0020, 0x0031};

struct RunValues {
  std::string image_name;        // the first word as typed
  host::FoundFile image_search;  // the image found; every sector access opens it
  std::string file_mask;         // the pattern of host files being copied
  int lock_error = 0;            // why the image could not be opened to be locked
};

void ReportImage(const RunValues& run, cbm::Disk& image) {
  host::WriteLine(std::string(cbm::kReportName) + run.image_search.name);
  host::Write(cbm::kReportFreeIndent);
  // An image that could not be opened to be locked ends the run where its first
  // access would fail, and is never used unlocked.
  if (run.lock_error != 0) host::FatalIoError(run.lock_error, kSiteLockImage, run.image_search.Path());
  uint16_t free_blocks = cbm::BlocksFree(image);
  host::WriteNumber(free_blocks);
  host::WriteLine(cbm::kReportFree);
}

}  // namespace

const cbm::Kind& PutKind(const host::File& image, uint64_t length) {
  std::optional<cbm::ImageShape> shape = cbm::ShapeOfLength(length);
  if (!shape || shape->kind->name == cbm::kKindD64.name) return cbm::kKindD64;
  if (shape->kind != &cbm::kKindD71) return *shape->kind;
  cbm::SectorBuffer header{};
  const uint64_t at = *cbm::kD71.SectorOffset(cbm::kKindD71.header);
  if (host::PeekAt(image, at, header.data(), header.size()) != header.size()) return cbm::kKindD71;
  return cbm::KindByHeader(cbm::kKindD71, header.data());
}

bool FindImage(std::string_view word, host::FoundFile& image) {
  host::DirSearch search;
  if (!search.FindFirst(word, host::kAnyEntry, image)) return false;
  // Names that differ only in case are different files on a case-sensitive host:
  // the one named exactly as typed wins over the first match.
  std::string_view typed = host::NamePart(word);
  host::FoundFile other;
  while (image.name != typed && search.FindNext(other)) {
    if (other.name == typed) image = other;
  }
  return true;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = host::UpperCaseByte(c);
  return out;
}

std::string MaskFromWord(std::string_view word) {
  return std::string(host::DirectoryPart(word)) + UpperCase(host::NamePart(word));
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& command_line = invocation.words;
  RunValues run;
  run.image_name = command_line.Word(1);
  if (!FindImage(run.image_name, run.image_search)) {
    // The search takes no device: one is refused as what it is, not "not found".
    if (host::IsDevice(run.image_name)) {
      host::WriteLine(host::DeviceRefusal(run.image_name));
      return host::kRefusalStatus;
    }
    host::WriteLine(std::string(kNotFound) + run.image_name);
    host::WriteLine();
    return 0;
  }
  // One run at a time changes an image: the lock is held on a descriptor of its own
  // until the process ends, while every transfer still opens the image anew. A failure
  // to lock ends the run before anything is written.
  host::File lock;
  if (!host::OpenForLocking(run.image_search.Path(), lock)) {
    run.lock_error = host::TryOpenForReading(run.image_search.Path(), lock);
  }
  host::LockFile(lock, host::kExclusiveLock);
  // Files the readers read as something else are never written into.
  if (cbm::OnlyRead only = cbm::OnlyReadKind(lock, run.image_search.size); only != cbm::OnlyRead::kNo) {
    host::WriteLine(std::string(only == cbm::OnlyRead::kG64 ? kG64Refusal : kTapeRefusal) +
                    run.image_search.name);
    return host::kRefusalStatus;
  }
  cbm::FileDisk disk(PutKind(lock, run.image_search.size), run.image_search.Path());
  Target image(disk, run.image_search.Path());

  ReportImage(run, disk);
  // Every word from the second on is a pattern, as a shell passes the names it
  // expanded: each is copied in turn, its matches in name order.
  for (int word = 2; word <= command_line.Count(); ++word) {
    run.file_mask = MaskFromWord(command_line.Word(word));
    CopyMatchingFiles(image, run.file_mask);
  }
  return 0;
}

}  // namespace imgput
