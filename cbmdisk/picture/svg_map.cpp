/*
 * Draws a classified block map as one SVG string. SvgMap sizes the page from the widest track and
 * the taller of map and legend, then writes the title, edge numbers, cells and legend in turn. SVG
 * paints later elements over earlier ones, so problem cells and error marks are gathered in
 * strings of their own and appended after the plain cells. Cells and file swatches both take their
 * fill from SvgFill, which keeps the legend in step with the map.
 */
#include "cbmdisk/picture/svg_map.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "cbmdisk/layout/dir_entry.h"
#include "cbmdisk/text/shown_text.h"

namespace cbm {
namespace {

// The viewBox has the same size as the image, so one unit of these lengths is one pixel at normal
// size.
constexpr unsigned kCell = 14;  // a cell's side
constexpr unsigned kLeft = 40;  // room for the track numbers
constexpr unsigned kTop = 56;   // room for the title and the sector numbers
constexpr unsigned kGap = 28;   // between the map and the legend
constexpr unsigned kLegendRow = 18;
constexpr unsigned kLegendWidth = 340;

// Text for XML character data and attribute values.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Bytes of $80 and up also pass unchanged, which keeps UTF-8 sequences whole.
        out += c;
    }
  }
  return out;
}

// A name as the C64 shows it, in UTF-8, for the title and the legend.
std::string Shown(std::string_view name) {
  // Escaping comes after the conversion to UTF-8, so that it works on the characters that will
  // stand in the SVG.
  cbm::TextStyle style;
  style.unicode = true;
  return Escaped(cbm::ShownText(name, style));
}

// kNone shares the directory's words, but AppendCellTitle asks only about parts other than kNone.
std::string_view OwnName(OwnPart part) {
  switch (part) {
    case OwnPart::kBam:
      return "the BAM";
    case OwnPart::kHeader:
      return "the header";
    case OwnPart::kKept:
      return "kept for the BAM";
    case OwnPart::kDirectory:
    case OwnPart::kNone:
      break;
  }
  return "the directory";
}

std::string_view ProblemText(Problem problem) {
  switch (problem) {
    case Problem::kMarkedFree:
      return "marked free in the map";
    case Problem::kSecondChain:
      return "a second chain runs into it";
    case Problem::kReadError:
      return "read with an error";
    case Problem::kBrokenLink:
      return "its link cannot be followed";
    case Problem::kNone:
      break;
  }
  return "";
}

void AppendNumber(std::string& out, unsigned n) {
  // A 32-bit number has at most ten digits, so twelve places are enough and the result of to_chars
  // needs no check.
  char digits[12];
  char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// Appends what a cell's title says; names are the files' names as shown.
void AppendCellTitle(std::string& out, const BlockClasses& map, const std::vector<std::string>& names,
                     cbm::Block block, const Cell& cell) {
  AppendNumber(out, block.track);
  out += '/';
  AppendNumber(out, block.sector);
  out += ": ";
  if (cell.file != Cell::kNoFile) {
    out += names[cell.file];
    out += ", block ";
    AppendNumber(out, cell.place);
    out += " of ";
    AppendNumber(out, map.files[cell.file].held);
  } else if (cell.own != OwnPart::kNone) {
    out += OwnName(cell.own);
  } else {
    // marked_in_use is also false on a track without a map, so an unheld block there reads as
    // free.
    out += cell.marked_in_use ? "in use, held by nothing" : "free";
  }
  // Problem and error follow whatever was said of the holder, as in "17/3: GAME, block 2 of 12:
  // read with an error, error 23 when read".
  if (cell.problem != Problem::kNone) {
    out += ": ";
    out += ProblemText(cell.problem);
  }
  if (cell.error != 0) {
    out += ", error ";
    AppendNumber(out, cell.error);
    out += " when read";
  }
}

using Attributes = std::initializer_list<std::pair<std::string_view, std::string>>;

// An element's start tag without its end: <name a="v" ...
std::string Start(std::string_view name, Attributes attributes) {
  // Values go in as given, so text from the disk must be escaped before it gets here. The tag
  // stays open so that SvgMap can end it as a group and Element as an empty or filled element.
  std::string tag = "<" + std::string(name);
  for (const auto& [attribute, value] : attributes)
    tag += " " + std::string(attribute) + "=\"" + value + "\"";
  return tag;
}

// A whole element on its line: empty, or holding its content.
std::string Element(std::string_view name, Attributes attributes, std::string_view content = {}) {
  std::string element = Start(name, attributes);
  if (content.empty()) return element + "/>\n";
  return element + ">" + std::string(content) + "</" + std::string(name) + ">\n";
}

std::string N(unsigned n) {
  return std::to_string(n);
}

// A square with its fill and border.
std::string Square(unsigned x, unsigned y, unsigned side, std::string_view fill, std::string_view stroke,
                   std::string_view stroke_width, std::string_view content = {}) {
  return Element("rect",
                 {{"x", N(x)},
                  {"y", N(y)},
                  {"width", N(side)},
                  {"height", N(side)},
                  {"fill", std::string(fill)},
                  {"stroke", std::string(stroke)},
                  {"stroke-width", std::string(stroke_width)}},
                 content);
}

constexpr std::string_view kGrid = "#c0c0c0";
constexpr std::string_view kProblemBorder = "#600000";

// A corner mark for an error byte: a triangle in the top right corner, the centre left
// in the class's colour.
std::string ErrorMark(unsigned x, unsigned y, unsigned side = kCell) {
  // A cell of 14 has a leg of 6: at x 40 the path starts at 48, runs right to the cell's edge at
  // 54, then down 6, and z draws the slant back. The legend's swatch of 12 has a leg of 5.
  const unsigned leg = side / 2 - 1;
  return Element("path", {{"d", "M" + N(x + side - leg) + " " + N(y) + "h" + N(leg) + "v" + N(leg) + "z"},
                          {"fill", "#000000"}});
}

}  // namespace

std::string_view SvgFill(const Cell& cell) {
  switch (cell.cls) {
    case CellClass::kOwn:
      return kSvgOwn;
    case CellClass::kFile:
      // The palette has 12 fills, so file 13 looks like file 1. The limit is tested first, so
      // indexes from 62 on never reach the palette.
      return cell.file < kLettered ? kSvgFilePalette[cell.file % std::size(kSvgFilePalette)] : kSvgMoreFiles;
    case CellClass::kUnheld:
      return kSvgUnheld;
    case CellClass::kProblem:
      return kSvgProblem;
    case CellClass::kUnheldError:
      // The fill is what the block would have without its error; the corner mark alone shows the
      // difference.
      return cell.marked_in_use ? kSvgUnheld : kSvgFree;
    case CellClass::kFree:
    case CellClass::kAbsent:
      break;
  }
  return kSvgFree;
}

std::string SvgMap(const BlockClasses& map) {
  const unsigned columns = map.MostSectors();
  // With 21 sectors on the longest track this is 40 + 21 * 14 + 28 = 362, and the width 702.
  const unsigned legend_x = kLeft + columns * kCell + kGap;
  // The one added to kLettered is the line for the files past it. The 6 covers the five class rows
  // and the half-row gap above them.
  const size_t legend_rows = std::min(map.files.size(), kLettered + 1) + 6;
  // The taller side wins: 35 tracks reach 56 + 35 * 14 = 546, while two files need only 56 + 8 *
  // 18 = 200, so the height is 546 + 16 = 562.
  const unsigned height = std::max<unsigned>(kTop + map.Tracks() * kCell,
                                             kTop + static_cast<unsigned>(legend_rows) * kLegendRow) +
                          16;
  const unsigned width = legend_x + kLegendWidth;
  const std::string title = "\"" + Shown(map.disk_name) + "\" " + Shown(map.disk_id);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += Start("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                       {"version", "1.1"},
                       {"width", N(width)},
                       {"height", N(height)},
                       {"viewBox", "0 0 " + N(width) + " " + N(height)},
                       {"font-family", "monospace"}}) +
         ">\n";
  svg += Element("title", {}, "The block map of " + title);
  svg += Element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
  svg += Element("text", {{"x", N(kLeft)}, {"y", "22"}, {"font-size", "16"}, {"font-weight", "bold"}}, title);

  // The numbers along the edges.
  svg += Start("g", {{"font-size", "8"}, {"text-anchor", "middle"}, {"fill", "#404040"}}) + ">\n";
  for (unsigned sector = 0; sector < columns; ++sector) {
    svg += Element("text", {{"x", N(kLeft + sector * kCell + kCell / 2)}, {"y", N(kTop - 4)}}, N(sector));
  }
  svg += "</g>\n" + Start("g", {{"font-size", "10"}, {"text-anchor", "end"}, {"fill", "#404040"}}) + ">\n";
  for (unsigned track = 1; track <= map.Tracks(); ++track) {
    // The y of SVG text is its baseline, so 11 puts the number in the lower part of its row of 14.
    svg += Element("text", {{"x", N(kLeft - 4)}, {"y", N(kTop + (track - 1) * kCell + 11)}}, N(track));
  }
  svg += "</g>\n";

  // The cells, those with a problem last so that their borders lie over their
  // neighbours'. Written straight into the text: a D81 has 3,200.
  std::vector<std::string> names;
  // Each name is converted once here, rather than again for every block of its file.
  names.reserve(map.files.size());
  for (const MapFile& file : map.files) names.push_back(Shown(file.name));
  std::string problems;
  std::string marks;
  // 120 bytes a cell is only an estimate that saves regrowth; longer titles still fit, as the
  // string grows.
  svg.reserve(svg.size() + map.cells.size() * 120);
  // This starts with the quote that closes y and ends with the one that opens fill, so the pieces
  // in the loop must keep their order.
  const std::string side = R"(" width=")" + N(kCell) + R"(" height=")" + N(kCell) + R"(" fill=")";
  const std::string problem_border =
      R"(" stroke=")" + std::string(kProblemBorder) + R"(" stroke-width="3"><title>)";
  svg += Start("g", {{"stroke", std::string(kGrid)}, {"stroke-width", "0.5"}}) + ">\n";
  for (uint8_t track = 1; track <= map.Tracks(); ++track) {
    // A track with fewer sectors ends sooner and leaves the rest of its row blank.
    for (unsigned sector = 0; sector < map.SectorsOf(track); ++sector) {
      const cbm::Block block{track, static_cast<uint8_t>(sector)};
      const Cell& cell = map.At(block);
      const unsigned x = kLeft + sector * kCell;
      const unsigned y = kTop + (track - 1u) * kCell;
      const bool problem = cell.cls == CellClass::kProblem;
      std::string& out = problem ? problems : svg;
      out += R"(<rect x=")";
      AppendNumber(out, x);
      out += R"(" y=")";
      AppendNumber(out, y);
      out += side;
      out += SvgFill(cell);
      // A plain cell inherits the thin grid stroke of the group; a problem cell overrides it with
      // its own border.
      out += problem ? problem_border : R"("><title>)";
      AppendCellTitle(out, map, names, block, cell);
      out += "</title></rect>\n";
      if (cell.error != 0) marks += ErrorMark(x, y);
    }
  }
  // The problem cells stay inside the group, while the marks follow it, free of its stroke and on
  // top of every cell.
  svg += problems + "</g>\n" + marks;

  // The legend: each lettered file, the files past them, then the classes.
  svg += Start("g", {{"font-size", "11"}}) + ">\n";
  unsigned y = kTop;
  // Each call draws at y and then moves y down, so the order of the calls is the order on the
  // page.
  auto row = [&](std::string_view fill, std::string_view stroke, std::string_view stroke_width,
                 const std::string& text) {
    svg += Square(legend_x, y, 12, fill, stroke, stroke_width);
    svg += Element("text", {{"x", N(legend_x + 18)}, {"y", N(y + 10)}}, text);
    y += kLegendRow;
  };
  constexpr std::string_view kSwatchBorder = "#808080";
  for (size_t n = 0; n < LetteredFiles(map); ++n) {
    const MapFile& file = map.files[n];
    row(SvgFill(FileCell(n)), kSwatchBorder, "0.5",
        std::string(1, FileLetter(n)) + " \"" + Shown(file.name) + "\" " + std::string(file.listed_type) +
            ", " + BlocksText(file.blocks));
  }
  if (const std::string more = PastTheLettered(map); !more.empty()) {
    row(kSvgMoreFiles, kSwatchBorder, "0.5", "# " + more);
  }
  y += kLegendRow / 2;
  row(kSvgOwn, kSwatchBorder, "0.5", "the disk's own: its map, header and directory");
  row(kSvgFree, kSwatchBorder, "0.5", "free");
  row(kSvgUnheld, kSwatchBorder, "0.5", "in use, held by nothing");
  row(kSvgProblem, kProblemBorder, "2", "a problem");
  // row moves y on, so the mark's position is saved first. The mark itself is drawn after the
  // swatch, whose fill would otherwise cover it.
  const unsigned mark_y = y;
  row(kSvgFree, kSwatchBorder, "0.5", "an error byte: read with an error");
  svg += ErrorMark(legend_x, mark_y, 12);
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace cbm
