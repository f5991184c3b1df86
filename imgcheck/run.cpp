#include "imgcheck/run.h"

#include <algorithm>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/holdings.h"
#include "containers/t64.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "imgcheck/tape.h"
#include "report/check.h"

namespace imgcheck {

void ReportFindings(const report::Findings& findings, const std::vector<std::string>& map_lines,
                    bool on_stderr) {
  void (*write)(std::string_view) = on_stderr ? host::WriteErrorLine : host::WriteLine;
  for (const report::Finding& problem : findings.problems) write(report::ProblemLine(problem));
  for (const report::Finding& note : findings.notes) write(report::NoteLine(note));
  for (const std::string& line : map_lines) write(line);
  write(report::CountsLine(findings));
}

std::vector<std::string> RepairLines(const cbm::MapRepair& repair) {
  std::vector<std::string> lines;
  if (repair.marked_in_use > 0)
    lines.push_back("Marked " + report::Counted(repair.marked_in_use, "block", "blocks") + " in use.");
  if (repair.freed_unheld > 0)
    lines.push_back("Freed " + report::Counted(repair.freed_unheld, "block", "blocks") +
                    " that nothing held.");
  if (repair.free_withheld) {
    lines.emplace_back(
        "Freed no block that nothing holds: while the directory or a chain is broken, the blocks "
        "beyond the break only look unheld.");
  }
  if (repair.counts_corrected > 0) {
    lines.push_back("Corrected the counts of " + report::Counted(repair.counts_corrected, "track", "tracks") +
                    ".");
  }
  if (lines.empty()) lines.emplace_back("The map needs no repair.");
  return lines;
}

int CheckOneTape(const std::string& name, std::vector<uint8_t> bytes, const MapRequest& maps) {
  std::string error;
  report::Findings findings = CheckTape(std::move(bytes), error);
  if (!error.empty()) {
    host::WriteErrorLine("ERROR: The tape archive cannot be read: " + error);
    return host::kRefusalStatus;
  }
  // The findings go where an image's would: standard output holds no text when the
  // SVG image was asked for there.
  ReportFindings(findings, {}, maps.SvgOnOutput());
  if (maps.text || !maps.svg.empty()) {
    host::WriteErrorLine("ERROR: " + name + " is a T64 tape archive: it has no block map to draw");
    return host::kRefusalStatus;
  }
  return findings.problems.empty() ? 0 : host::kRefusalStatus;
}

int CheckOne(const std::string& name, bool fix, bool free_unheld, const MapRequest& maps) {
  const cbm::TextStyle style = cbm::ConsoleTextStyle(cbm::CharacterSet::kUpperGraphics);
  if (!fix) {
    cbm::LoadedImage loaded = cbm::LoadImageWithDirectory(name, host::kRefusalStatus, &containers::kT64Input);
    if (!loaded.other.empty()) return CheckOneTape(name, std::move(loaded.other), maps);
    if (!loaded.image) return loaded.status;
    // One walk of what holds each block serves the findings and the maps.
    const cbm::Holdings holdings(*loaded.image);
    report::Findings findings = report::CheckImage(*loaded.image, holdings, loaded.errors, style);
    if (loaded.half_tracks) findings.notes.push_back(report::HalfTracksNote());
    DrawnMaps drawn = DrawMaps(maps, *loaded.image, holdings, loaded.errors);
    ReportFindings(findings, drawn.lines, maps.SvgOnOutput());
    return findings.problems.empty() ? drawn.status : host::kRefusalStatus;
  }
  cbm::ChangeOpening opening = cbm::ImageFileChange::Open(name);
  if (!opening.image) {
    host::WriteErrorLine(opening.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& image = *opening.image;
  ReportFindings(report::CheckImage(image, cbm::Holdings(image), image.Errors(), style));
  cbm::MapRepair repair = cbm::RepairMap(image, free_unheld);
  image.Close();
  for (const std::string& line : RepairLines(repair)) host::WriteLine(line);
  const cbm::Holdings holdings(image);
  report::Findings after = report::CheckImage(image, holdings, image.Errors(), style);
  DrawnMaps drawn = DrawMaps(maps, image, holdings, image.Errors());
  ReportFindings(after, drawn.lines);
  return after.problems.empty() ? drawn.status : host::kRefusalStatus;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& images = invocation.words;
  bool fix = invocation.Has("--fix");
  const MapRequest maps = MapRequestOf(invocation);
  if ((invocation.Has("--free-unheld") && !fix) || !MapRequestFits(maps, invocation)) {
    host::WriteErrorLine(kUsage);
    return host::kRefusalStatus;
  }
  int status = 0;
  std::vector<std::string> names;
  for (int n = 1; n <= images.Count(); ++n) {
    std::vector<std::string> named = host::ImagesNamedBy(images.Word(n));
    if (named.empty()) status = host::kRefusalStatus;
    names.insert(names.end(), named.begin(), named.end());
  }
  for (const std::string& name : names) {
    if (names.size() > 1 || images.Count() > 1) host::WriteLine(name + ":");
    status = std::max(status, CheckOne(name, fix, invocation.Has("--free-unheld"), maps));
  }
  return status;
}

}  // namespace imgcheck
