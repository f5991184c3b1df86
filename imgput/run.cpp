#include "imgput/run.h"

#include "d64/bam.h"
#include "d64/geometry.h"
#include "d64/report.h"
#include "d64/sector.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/wildcard.h"
#include "imgput/copy.h"

namespace imgput {
namespace {

struct RunValues {
  std::string ImageName;        // the first word as typed
  host::FoundFile ImageSearch;  // the image found; every sector access opens it
  std::string FileMask;         // the pattern of host files being copied
};

RunValues g_run;

void ReportImage() {
  host::WriteLine(std::string(d64::kReportName) + g_run.ImageSearch.name);
  host::Write(d64::kReportFreeIndent);
  uint16_t free_blocks = d64::BlocksFree();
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
  d64::BuildTables();
  host::WriteLine();
  host::WriteLine(kBanner);
  if (command_line.Count() == 0) {
    host::WriteLine(kUsage);
    return 0;
  }

  g_run.ImageName = command_line.Word(1);
  host::DirSearch search;
  if (search.FindFirst(g_run.ImageName, host::kAnyEntry, g_run.ImageSearch) != 0) {
    host::WriteLine(std::string(kNotFound) + g_run.ImageName);
    host::WriteLine();
    return 0;
  }
  d64::SetImageFile(g_run.ImageSearch.Path());

  ReportImage();
  // Every word from the second on is a pattern, as a shell passes the names it
  // expanded: each is copied in turn, its matches in name order.
  for (int word = 2; word <= command_line.Count(); ++word) {
    g_run.FileMask = MaskFromWord(command_line.Word(word));
    CopyMatchingFiles(g_run.FileMask);
  }
  return 0;
}

}  // namespace imgput
