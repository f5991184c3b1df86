/*
 * Draws a block map as one SVG document, built by appending to a string. SvgMap works out the
 * size, then writes the title, the numbers along the edges, the cells and the legend in that
 * order. The order matters, since SVG paints later elements over earlier ones. SvgFill gives the
 * colour of a cell for both the grid and the legend, and CellTitle the text shown for a block.
 * Names from the disk pass through Shown, which makes them fit to stand in XML.
 */
#include "imgcheck/svg_map.h"

#include <algorithm>

#include "d64/dir_entry.h"
#include "d64/shown_text.h"

namespace imgcheck {
namespace {

constexpr unsigned kCell = 14;  // a cell's side
constexpr unsigned kLeft = 40;  // room for the track numbers
constexpr unsigned kTop = 56;   // room for the title and the sector numbers
constexpr unsigned kGap = 28;   // between the map and the legend
constexpr unsigned kLegendRow = 18;
constexpr unsigned kLegendWidth = 340;

// Text for XML character data and attribute values.
std::string Escaped(std::string_view text) {
  std::string out;
  // Working byte by byte is sound for UTF-8: the bytes of a multi-byte character are all 0x80 or
  // above, so none can match one of the four ASCII cases.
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
        out += c;
    }
  }
  return out;
}

// A name as the C64 shows it, in UTF-8, for the title and the legend.
std::string Shown(std::string_view name) {
  d64::TextStyle style;
  style.unicode = true;
  // Escaping comes last, on the converted text, so that a markup character produced by the
  // conversion is caught too.
  return Escaped(d64::ShownText(name, style));
}

std::string Blocks(size_t n) {
  return std::to_string(n) + (n == 1 ? " block" : " blocks");
}

std::string_view OwnName(OwnPart part) {
  // Any part other than kBam reads as the directory, so a caller must rule out kNone first, as
  // CellTitle does.
  return part == OwnPart::kBam ? "the BAM" : "the directory";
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

// Builds the text from the most specific fact down: a file, else the disk's own part, else the
// mark in the map. A problem and an error byte are then added to whichever was chosen. A block at
// track 17, sector 3 that is second of a file's five gives "17/3: ", the name and ", block 2 of
// 5".
std::string CellTitle(const BlockMap& map, d64::Block block, const Cell& cell) {
  std::string title = std::to_string(block.track) + "/" + std::to_string(block.sector) + ": ";
  if (cell.file != Cell::kNoFile) {
    const MapFile& file = map.files[cell.file];
    title += Shown(file.name) + ", block " + std::to_string(cell.place) + " of " + std::to_string(file.held);
  } else if (cell.own != OwnPart::kNone) {
    title += OwnName(cell.own);
  } else {
    title += cell.marked_in_use ? "in use, held by nothing" : "free";
  }
  if (cell.problem != Problem::kNone) title += ": " + std::string(ProblemText(cell.problem));
  if (cell.error != 0) title += ", error " + std::to_string(cell.error) + " when read";
  return title;
}

// Leaves the tag open after the attributes, so each caller must close it: the cells add a title
// child and an end tag, the legend just "/>".
std::string Rect(unsigned x, unsigned y, unsigned side, std::string_view fill, std::string_view extra = {}) {
  return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(side) + "\" height=\"" + std::to_string(side) + "\" fill=\"" + std::string(fill) +
         "\"" + std::string(extra);
}

constexpr std::string_view kProblemBorder = " stroke=\"#600000\" stroke-width=\"3\"";

// A corner mark for an error byte: a triangle in the top right corner, the centre left
// in the class's colour.
std::string ErrorMark(unsigned x, unsigned y, unsigned side = kCell) {
  // With a side of 14 the leg is 6: the path starts at x + 8, runs 6 right to the corner, 6 down,
  // and closes. A side of 12 gives a leg of 5. The side must be at least 2, or the unsigned
  // subtraction wraps.
  const unsigned leg = side / 2 - 1;
  return "<path d=\"M" + std::to_string(x + side - leg) + " " + std::to_string(y) + "h" +
         std::to_string(leg) + "v" + std::to_string(leg) + "z\" fill=\"#000000\"/>\n";
}

}  // namespace

std::string_view SvgFill(const Cell& cell) {
  switch (cell.cls) {
    case CellClass::kOwn:
      return kSvgOwn;
    case CellClass::kFile:
      // Lettered files take the palette in turn and start over when it runs out, so two files can
      // share a colour. Files past the letters share a single one.
      return cell.file < kLettered ? kSvgFilePalette[cell.file % std::size(kSvgFilePalette)] : kSvgMoreFiles;
    case CellClass::kUnheld:
      return kSvgUnheld;
    case CellClass::kProblem:
      return kSvgProblem;
    case CellClass::kUnheldError:
      // The fill tells only whether the block is in use; the error itself is shown by the corner
      // mark that SvgMap adds.
      return cell.marked_in_use ? kSvgUnheld : kSvgFree;
    case CellClass::kFree:
    case CellClass::kAbsent:
      break;
  }
  return kSvgFree;
}

std::string SvgMap(const BlockMap& map) {
  const unsigned columns = map.MostSectors();
  const unsigned legend_x = kLeft + columns * kCell + kGap;
  // The min counts one row for each lettered file and a single row for all those past them. The 6
  // covers the five fixed rows and the half-row gap before them, rounded up. A row added to the
  // legend must be counted here, or it may fall below the picture.
  const size_t legend_rows = std::min(map.files.size(), kLettered + 1) + 6;
  // The taller of map and legend decides. With 35 tracks and 3 files the map ends at 56 + 35 * 14
  // = 546 and the legend at 56 + 9 * 18 = 218, so the height is 546 + 16 = 562.
  const unsigned height = std::max<unsigned>(kTop + map.Tracks() * kCell,
                                             kTop + static_cast<unsigned>(legend_rows) * kLegendRow) +
                          16;
  const unsigned width = legend_x + kLegendWidth;
  const std::string title = "\"" + Shown(map.disk_name) + "\" " + Shown(map.disk_id);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" font-family=\"monospace\">\n";
  svg += "<title>The block map of " + title + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + std::to_string(kLeft) + "\" y=\"22\" font-size=\"16\" font-weight=\"bold\">" + title +
         "</text>\n";

  // The numbers along the edges.
  svg += "<g font-size=\"8\" text-anchor=\"middle\" fill=\"#404040\">\n";
  for (unsigned sector = 0; sector < columns; ++sector) {
    svg += "<text x=\"" + std::to_string(kLeft + sector * kCell + kCell / 2) + "\" y=\"" +
           std::to_string(kTop - 4) + "\">" + std::to_string(sector) + "</text>\n";
  }
  svg += "</g>\n<g font-size=\"10\" text-anchor=\"end\" fill=\"#404040\">\n";
  for (unsigned track = 1; track <= map.Tracks(); ++track) {
    svg += "<text x=\"" + std::to_string(kLeft - 4) + "\" y=\"" +
           std::to_string(kTop + (track - 1) * kCell + 11) + "\">" + std::to_string(track) + "</text>\n";
  }
  svg += "</g>\n";

  // The cells, those with a problem last so their borders lie over their neighbours.
  std::string problems;
  // Marks are kept apart so that they follow the group's end: there they lie over all the cells
  // and do not inherit the grey stroke.
  std::string marks;
  svg += "<g stroke=\"#c0c0c0\" stroke-width=\"0.5\">\n";
  for (uint8_t track = 1; track <= map.Tracks(); ++track) {
    for (uint8_t sector = 0; sector < map.SectorsOf(track); ++sector) {
      const d64::Block block{track, sector};
      const Cell& cell = map.At(block);
      const unsigned x = kLeft + sector * kCell;
      // Tracks count from 1 and sectors from 0, so only the track is shifted: track 1 starts at
      // kTop, track 2 at 56 + 14 = 70.
      const unsigned y = kTop + (track - 1u) * kCell;
      const bool problem = cell.cls == CellClass::kProblem;
      // The border set on the rectangle itself overrides the thin grey stroke inherited from the
      // group.
      std::string rect = Rect(x, y, kCell, SvgFill(cell), problem ? kProblemBorder : "") + "><title>" +
                         CellTitle(map, block, cell) + "</title></rect>\n";
      (problem ? problems : svg) += rect;
      if (cell.error != 0) marks += ErrorMark(x, y);
    }
  }
  svg += problems + "</g>\n" + marks;

  // The legend: each lettered file, the files past them, then the classes.
  svg += "<g font-size=\"11\">\n";
  unsigned y = kTop;
  constexpr std::string_view kSwatchBorder = " stroke=\"#808080\" stroke-width=\"0.5\"";
  // Writes one legend row and moves y down for the next, so the order of the calls is the order on
  // the picture. The text goes in as it is: names from the disk must have been through Shown.
  auto row = [&](std::string_view fill, std::string_view border, const std::string& text) {
    svg += Rect(legend_x, y, 12, fill, border) + "/>\n";
    svg += "<text x=\"" + std::to_string(legend_x + 18) + "\" y=\"" + std::to_string(y + 10) + "\">" + text +
           "</text>\n";
    y += kLegendRow;
  };
  size_t more = 0;
  size_t more_blocks = 0;
  for (size_t n = 0; n < map.files.size(); ++n) {
    const MapFile& file = map.files[n];
    if (n >= kLettered) {
      ++more;
      more_blocks += file.blocks;
      continue;
    }
    // A stand-alone cell is passed through SvgFill so that the swatch has the very colour of the
    // file's cells in the map.
    Cell cell;
    cell.cls = CellClass::kFile;
    cell.file = static_cast<uint16_t>(n);
    row(SvgFill(cell), kSwatchBorder,
        std::string(1, FileLetter(n)) + " \"" + Shown(file.name) + "\" " +
            std::string(d64::TypeName(file.type)) + ", " + Blocks(file.blocks));
  }
  if (more > 0)
    row(kSvgMoreFiles, kSwatchBorder, "# " + std::to_string(more) + " more files, " + Blocks(more_blocks));
  y += kLegendRow / 2;
  row(kSvgOwn, kSwatchBorder, "the disk's own: its map, header and directory");
  row(kSvgFree, kSwatchBorder, "free");
  row(kSvgUnheld, kSwatchBorder, "in use, held by nothing");
  row(kSvgProblem, " stroke=\"#600000\" stroke-width=\"2\"", "a problem");
  // This row is written by hand because the mark must be painted over the swatch, at the swatch's
  // size of 12, and at the same y, which row would already have moved on.
  svg += Rect(legend_x, y, 12, kSvgFree, kSwatchBorder) + "/>\n";
  svg += ErrorMark(legend_x, y, 12);
  svg += "<text x=\"" + std::to_string(legend_x + 18) + "\" y=\"" + std::to_string(y + 10) +
         "\">an error byte: read with an error</text>\n";
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace imgcheck
