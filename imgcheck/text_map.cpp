/*
 * Draws the block map as lines of text, with or without terminal colours. TextMapLines writes the
 * header rows, the tracks and the legend, taking characters from CellCharacter and colours from
 * ColourOf. A Painter carries the current colour from one character to the next, and has to be
 * ended on each line before plain text follows.
 */
#include "imgcheck/text_map.h"

#include <string_view>

#include "cbmdisk/layout/dir_entry.h"

namespace imgcheck {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
// Letters take hues apart from the classes' red and yellow, neighbours never alike.
constexpr std::string_view kLetterColours[] = {"\x1b[32m", "\x1b[34m", "\x1b[35m", "\x1b[36m",
                                               "\x1b[92m", "\x1b[94m", "\x1b[95m", "\x1b[96m"};

// An empty result means the terminal's own colour; the disk's own blocks, absent cells and files
// past the lettered ones get it.
std::string_view ColourOf(const cbm::Cell& cell) {
  switch (cell.cls) {
    case cbm::CellClass::kFree:
      return "\x1b[2m";
    case cbm::CellClass::kFile:
      return cell.file < cbm::kLettered ? kLetterColours[cell.file % std::size(kLetterColours)] : "";
    case cbm::CellClass::kUnheld:
      return "\x1b[33m";
    case cbm::CellClass::kProblem:
      return "\x1b[31;7m";
    case cbm::CellClass::kUnheldError:
      return "\x1b[31m";
    case cbm::CellClass::kAbsent:
    case cbm::CellClass::kOwn:
      break;
  }
  return "";
}

// Characters with their colours, each sequence only where the colour changes.
class Painter {
 public:
  explicit Painter(bool colour) : colour_(colour) {}

  // Two green letters and a dim dot come out as green, both letters, reset, dim, dot. The reset
  // before a new colour is needed because attributes such as dim and reverse would otherwise carry
  // over.
  void Put(std::string& line, char c, std::string_view colour) {
    if (colour_ && colour != current_) {
      if (!current_.empty()) line += kReset;
      line += colour;
      current_ = colour;
    }
    line += c;
  }
  void End(std::string& line) {
    // Without colour, current_ never leaves its empty state, so nothing is added here. Clearing it
    // makes the next line write its colour anew.
    if (!current_.empty()) line += kReset;
    current_ = {};
  }

 private:
  bool colour_;
  // Only a view is kept, so the colours passed to Put must outlive the call; those used here are
  // string literals.
  std::string_view current_;
};

// The type as the listing shows it: '*' before the type of a file never closed, '<'
// after a locked one's.
std::string TypeShown(const cbm::MapFile& file) {
  // A locked file that was never closed gets both signs, as in "*PRG<".
  std::string shown = (file.type & cbm::kClosedBit) != 0 ? "" : "*";
  shown += file.listed_type;
  if ((file.type & cbm::kLockedBit) != 0) shown += '<';
  return shown;
}

}  // namespace

char CellCharacter(const cbm::Cell& cell) {
  switch (cell.cls) {
    case cbm::CellClass::kAbsent:
      return ' ';
    case cbm::CellClass::kFree:
      return '.';
    case cbm::CellClass::kOwn:
      return '=';
    case cbm::CellClass::kFile:
      return cbm::FileLetter(cell.file);
    case cbm::CellClass::kUnheld:
      return '+';
    case cbm::CellClass::kProblem:
      return '!';
    case cbm::CellClass::kUnheldError:
      return '~';
  }
  return '?';
}

std::vector<std::string> TextMapLines(const cbm::BlockClasses& map, const cbm::TextStyle& names,
                                      bool colour) {
  // Two columns for the track numbers of a D64, three beyond 42 tracks.
  const size_t width = map.Tracks() > 42 ? 3 : 2;
  const unsigned columns = map.MostSectors();
  std::vector<std::string> lines(2, std::string(width + 1, ' '));
  for (unsigned sector = 0; sector < columns; ++sector) {
    // Sector 17 shows as 1 above 7; below 10 the tens row stays blank. One digit for the tens
    // limits this to 100 sectors.
    lines[0] += sector < 10 ? ' ' : static_cast<char>('0' + sector / 10);
    lines[1] += static_cast<char>('0' + sector % 10);
  }
  Painter painter(colour);
  for (uint8_t track = 1; track <= map.Tracks(); ++track) {
    std::string line = std::to_string(track);
    // Track 7 becomes " 7" at width 2. The min keeps the unsigned subtraction from wrapping if a
    // number were wider than its column.
    line.insert(0, width - std::min(width, line.size()), ' ');
    line += ' ';
    for (unsigned sector = 0; sector < columns; ++sector) {
      if (sector >= map.SectorsOf(track)) {
        // Shorter tracks are filled with blanks to the full width; the empty colour also stops the
        // last cell's colour from running on into them.
        painter.Put(line, ' ', "");
        continue;
      }
      const cbm::Cell& cell = map.At({track, static_cast<uint8_t>(sector)});
      painter.Put(line, CellCharacter(cell), ColourOf(cell));
    }
    painter.End(line);
    lines.push_back(std::move(line));
  }

  for (size_t n = 0; n < cbm::LetteredFiles(map); ++n) {
    const cbm::MapFile& file = map.files[n];
    std::string line;
    painter.Put(line, cbm::FileLetter(n), ColourOf(cbm::FileCell(n)));
    painter.End(line);
    line += "  \"" + cbm::ShownText(file.name, names) + "\"  " + TypeShown(file) + "  " +
            cbm::BlocksText(file.blocks);
    lines.push_back(std::move(line));
  }
  if (const std::string more = cbm::PastTheLettered(map); !more.empty()) lines.push_back("#  " + more);
  const struct {
    cbm::CellClass cls;
    std::string_view meaning;
  } kinds[] = {{cbm::CellClass::kFree, "free"},
               {cbm::CellClass::kOwn, "the disk's own"},
               {cbm::CellClass::kUnheld, "in use, held by nothing"},
               {cbm::CellClass::kProblem, "a problem"},
               {cbm::CellClass::kUnheldError, "an error byte, held by nothing"}};
  std::string legend;
  for (const auto& kind : kinds) {
    // The sample cell goes through the same two functions as the map, so the legend follows any
    // change of a character or colour.
    cbm::Cell cell;
    cell.cls = kind.cls;
    if (!legend.empty()) legend += "   ";
    painter.Put(legend, CellCharacter(cell), ColourOf(cell));
    painter.End(legend);
    legend += " ";
    legend += kind.meaning;
  }
  lines.push_back(std::move(legend));
  return lines;
}

}  // namespace imgcheck
