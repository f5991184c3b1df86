#pragma once
// The block map as a plain SVG 1.1 image (IMGCHECK --svg, the web page), with no script and no
// reference to anything outside it. One square cell per block, tracks as rows and
// sectors as columns with their numbers along the edges, the disk's name and id as
// the title, a legend beside the map; each cell has a <title> that a browser shows on
// hover ("17/3: GAME, block 2 of 12").

#include <string>
#include <string_view>

#include "cbmdisk/picture/block_classes.h"

namespace cbm {

// The fills of the classes and of the files (the files' palette repeats past its end;
// the files past the lettered ones share one fill).
inline constexpr std::string_view kSvgFree = "#ffffff";
inline constexpr std::string_view kSvgOwn = "#9a9a9a";
inline constexpr std::string_view kSvgUnheld = "#f5d000";
inline constexpr std::string_view kSvgProblem = "#e00000";
inline constexpr std::string_view kSvgFilePalette[] = {"#2364c8", "#2e9e44", "#8b44c4", "#1aa6a6",
                                                       "#d24d9e", "#9c6430", "#6f8f1f", "#5050e0",
                                                       "#0e7a5a", "#7fb2f0", "#e08a3c", "#70c070"};
inline constexpr std::string_view kSvgMoreFiles = "#3c4650";

// The fill of a cell: its class's colour, or its file's.
std::string_view SvgFill(const Cell& cell);

std::string SvgMap(const BlockClasses& map);

}  // namespace cbm
