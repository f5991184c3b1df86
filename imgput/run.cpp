#include "imgput/run.h"

#include "d64/bam.h"
#include "d64/file_disk.h"
#include "d64/report.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/wildcard.h"
#include "imgput/copy.h"

namespace imgput {
namespace {

struct RunValues {
  std::string image_name;        // the first word as typed
  host::FoundFile image_search;  // the image found; every sector access opens it
  std::string file_mask;         // the pattern of host files being copied
};

void ReportImage(const RunValues& run, d64::Disk& image) {
  host::WriteLine(std::string(d64::kReportName) + run.image_search.name);
  host::Write(d64::kReportFreeIndent);
  uint16_t free_blocks = d64::BlocksFree(image);
  host::WriteNumber(free_blocks);
  host::WriteLine(d64::kReportFree);
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = host::UpperCaseByte(c);
  return out;
}

std::string MaskFromWord(std::string_view word) {
  return std::string(host::DirectoryPart(word)) + UpperCase(host::NamePart(word));
}

int Run(const host::CommandLine& command_line) {
  if (command_line.Count() == 0) {
    host::WriteLine(kUsage);
    return 0;
  }

  RunValues run;
  run.image_name = command_line.Word(1);
  host::DirSearch search;
  if (!search.FindFirst(run.image_name, host::kAnyEntry, run.image_search)) {
    host::WriteLine(std::string(kNotFound) + run.image_name);
    host::WriteLine();
    return 0;
  }
  d64::FileDisk image(d64::kD64, run.image_search.Path());

  ReportImage(run, image);
  // Every word from the second on is a pattern, as a shell passes the names it
  // expanded: each is copied in turn, its matches in name order.
  for (int word = 2; word <= command_line.Count(); ++word) {
    run.file_mask = MaskFromWord(command_line.Word(word));
    CopyMatchingFiles(image, run.file_mask);
  }
  return 0;
}

}  // namespace imgput
