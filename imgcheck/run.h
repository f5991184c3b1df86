#pragma once
// IMGCHECK's run: the check of each image (report/check.h) printed, one line per
// finding, problems first; only problems make the status 1. With --fix it then repairs
// the map alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/text/shown_text.h"
#include "host/program.h"
#include "imgcheck/maps.h"
#include "report/findings.h"

namespace imgcheck {

inline constexpr std::string_view kBanner = "ImgCheck - Check a Retrox .D64 image";
inline constexpr std::string_view kUsage =
    "Usage: IMGCHECK [-q] [--map] [--svg FILE] [--fix [--free-unheld]] [--json] <.D64 file> ...";

// Writes the findings, the lines of a map and the last line, "N problems, M notes.";
// on standard error when standard output holds an SVG image.
void ReportFindings(const report::Findings& findings, const std::vector<std::string>& map_lines = {},
                    bool on_stderr = false);

// Checks one image (and repairs its map with fix), drawing the maps asked for, its
// report as lines or with json as one line of JSON: 0 when it has no problem (after
// the repair), 1 when it has or its SVG file was refused, or the status of an image
// that could not be read.
int CheckOne(const std::string& name, bool fix, bool free_unheld, const MapRequest& maps = {},
             bool json = false);

// Checks each image in turn, after a line with its name when there are several; the
// highest status of the images.
int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"--fix", "", "", "after the check, repair the map: held blocks in use, every track's count right"},
    {"--free-unheld", "", "", "with --fix, also free the blocks in use that nothing holds"},
    {"--map", "", "", "draw the block map after the findings"},
    {"--svg", "", "FILE", "write the block map as an SVG image into FILE (- for standard output)", true},
    {"--json", "", "", "write each image's findings as one line of JSON, and nothing else", true},
};
inline constexpr host::Program kProgram{
    "IMGCHECK",
    kBanner,
    kUsage,
    "Checks the directory and the chains of each D64 image against its BAM.",
    host::ConsoleStyle::kHost,
    1,
    host::kAnyNumberOfWords,
    kOptions,
    Run};

}  // namespace imgcheck
