/*
 * Checks disk and tape images and turns the outcome into printed reports, drawn maps and an exit
 * status. Run settles the options, gathers the image names before any check starts, then hands
 * each name to CheckOne and keeps the highest status. CheckOne has two paths: a plain check, which
 * turns off to CheckOneTape for a tape, and a repair, which checks, repairs, closes and checks
 * again. Their reports go through WriteCheck, which chooses between JSON and lines according to
 * the Output it is given.
 */
#include "imgcheck/run.h"

#include <algorithm>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/holdings.h"
#include "containers/t64.h"
#include "containers/tape_input.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "imgcheck/tape.h"
#include "report/check.h"
#include "report/json.h"
#include "report/listing.h"

namespace imgcheck {

void ReportFindings(const report::Findings& findings, const std::vector<std::string>& map_lines,
                    bool on_stderr) {
  // The stream is chosen once, so the problems, notes, map and counts of one call stay together on
  // it.
  void (*write)(std::string_view) = on_stderr ? host::WriteErrorLine : host::WriteLine;
  for (const report::Finding& problem : findings.problems) write(report::ProblemLine(problem));
  for (const report::Finding& note : findings.notes) write(report::NoteLine(note));
  for (const std::string& line : map_lines) write(line);
  write(report::CountsLine(findings));
}

namespace {

// What one run writes of each image: the lines (on standard error when standard output
// holds the SVG image), or one line of JSON.
struct Output {
  bool json = false;
  bool on_stderr = false;
  cbm::TextStyle style;
};

void WriteCheck(const std::string& name, const report::CheckRun& run,
                const std::vector<std::string>& map_lines, const Output& output) {
  if (output.json) {
    host::WriteWholeLine(report::CheckJson(name, run));
    return;
  }
  // CheckOne fills before and repair together, and only when it repairs, so the test of before
  // covers the dereference of both.
  if (run.before) {
    ReportFindings(*run.before);
    for (const std::string& line : report::RepairLines(*run.repair)) host::WriteLine(line);
  }
  ReportFindings(run.findings, map_lines, output.on_stderr);
}

int CheckOneTape(const std::string& name, std::vector<uint8_t> bytes, const MapRequest& maps,
                 const Output& output) {
  std::string error;
  // The kind is settled here because the next statement moves the bytes away. CheckTape has filled
  // error by the time it is tested below.
  const bool tap = containers::IsTap(bytes);
  report::CheckRun run{tap ? "TAP" : "T64", CheckTape(std::move(bytes), error), std::nullopt, std::nullopt};
  if (!error.empty()) {
    host::WriteErrorLine(
        (tap ? "ERROR: The tape cannot be read: " : "ERROR: The tape archive cannot be read: ") + error);
    return host::kRefusalStatus;
  }
  // The report comes out before a map is refused: a tape without problems still gets its findings
  // when --map is given, then the error line and the refusal status.
  WriteCheck(name, run, {}, output);
  if (maps.text || !maps.svg.empty()) {
    host::WriteErrorLine("ERROR: " + name + (tap ? " is a TAP file" : " is a T64 tape archive") +
                         ": it has no block map to draw");
    return host::kRefusalStatus;
  }
  return run.findings.problems.empty() ? 0 : host::kRefusalStatus;
}

}  // namespace

int CheckOne(const std::string& name, bool fix, bool free_unheld, const MapRequest& maps, bool json) {
  Output output;
  output.json = json;
  output.on_stderr = maps.SvgOnOutput();
  output.style = json ? report::JsonTextStyle() : cbm::ConsoleTextStyle(cbm::CharacterSet::kUpperGraphics);
  if (!fix) {
    cbm::LoadedImage loaded =
        cbm::LoadImageWithDirectory(name, host::kRefusalStatus, &containers::kTapeInput);
    // The tape case is tested before the missing image, since a tape must not end the run with
    // loaded.status.
    if (!loaded.other.empty()) return CheckOneTape(name, std::move(loaded.other), maps, output);
    if (!loaded.image) return loaded.status;
    // One walk of what holds each block serves the findings and the maps.
    const cbm::Holdings holdings(*loaded.image);
    report::CheckRun run{report::KindName(*loaded.image, loaded.g64),
                         report::CheckImage(*loaded.image, holdings, loaded.errors, output.style),
                         std::nullopt, std::nullopt};
    if (loaded.half_tracks) run.findings.notes.push_back(report::HalfTracksNote());
    DrawnMaps drawn = DrawMaps(maps, *loaded.image, holdings, loaded.errors);
    WriteCheck(name, run, drawn.lines, output);
    // A problem outranks the drawing: drawn.status counts only when the findings hold no problem.
    return run.findings.problems.empty() ? drawn.status : host::kRefusalStatus;
  }
  cbm::ChangeOpening opening = cbm::ImageFileChange::Open(name);
  if (!opening.image) {
    host::WriteErrorLine(opening.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& image = *opening.image;
  report::CheckRun run{report::KindName(image), {}, std::nullopt, std::nullopt};
  // This check has to come before RepairMap, or the report could not show what the repair started
  // from. Its walk of the holdings is dropped, and a fresh one after Close serves the final
  // findings and the maps.
  run.before = report::CheckImage(image, cbm::Holdings(image), image.Errors(), output.style);
  run.repair = cbm::RepairMap(image, free_unheld);
  image.Close();
  const cbm::Holdings holdings(image);
  run.findings = report::CheckImage(image, holdings, image.Errors(), output.style);
  DrawnMaps drawn = DrawMaps(maps, image, holdings, image.Errors());
  WriteCheck(name, run, drawn.lines, output);
  return run.findings.problems.empty() ? drawn.status : host::kRefusalStatus;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& images = invocation.words;
  bool fix = invocation.Has("--fix");
  const MapRequest maps = MapRequestOf(invocation);
  const bool json = invocation.Has("--json");
  // The JSON lines hold standard output alone: no text map, no SVG image there.
  const bool json_fits = !json || (!maps.text && !maps.SvgOnOutput());
  // Options that do not fit together end the run here, before any name is looked up or image
  // opened.
  if ((invocation.Has("--free-unheld") && !fix) || !MapRequestFits(maps, invocation) || !json_fits) {
    host::WriteErrorLine(kUsage);
    return host::kRefusalStatus;
  }
  int status = 0;
  std::vector<std::string> names;
  // A picture is of one image: a pattern (which Windows leaves to the tool) that
  // matches several is refused before anything is written, as several words are.
  if (!maps.svg.empty()) {
    std::optional<std::string> named = host::OneImageNamedBy(images.Word(1));
    if (!named) return host::kRefusalStatus;
    names.push_back(*named);
  }
  // Words count from 1. With an SVG file asked for, the loop does not run at all, as the single
  // name is already in the list.
  for (int n = 1; maps.svg.empty() && n <= images.Count(); ++n) {
    std::vector<std::string> named = host::ImagesNamedBy(images.Word(n));
    // A word that names no image fails the run as a whole, yet the images of the other words are
    // still checked.
    if (named.empty()) status = host::kRefusalStatus;
    names.insert(names.end(), named.begin(), named.end());
  }
  for (const std::string& name : names) {
    // The words count as well as the names: with two words of which one matches nothing, the
    // single image found still gets its heading.
    if (!json && (names.size() > 1 || images.Count() > 1)) host::WriteLine(name + ":");
    status = std::max(status, CheckOne(name, fix, invocation.Has("--free-unheld"), maps, json));
  }
  return status;
}

}  // namespace imgcheck
