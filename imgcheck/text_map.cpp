#include "imgcheck/text_map.h"

#include <string_view>

#include "cbmdisk/layout/dir_entry.h"

namespace imgcheck {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
// Letters take hues apart from the classes' red and yellow, neighbours never alike.
constexpr std::string_view kLetterColours[] = {"\x1b[32m", "\x1b[34m", "\x1b[35m", "\x1b[36m",
                                               "\x1b[92m", "\x1b[94m", "\x1b[95m", "\x1b[96m"};

std::string_view ColourOf(const Cell& cell) {
  switch (cell.cls) {
    case CellClass::kFree:
      return "\x1b[2m";
    case CellClass::kFile:
      return cell.file < kLettered ? kLetterColours[cell.file % std::size(kLetterColours)] : "";
    case CellClass::kUnheld:
      return "\x1b[33m";
    case CellClass::kProblem:
      return "\x1b[31;7m";
    case CellClass::kUnheldError:
      return "\x1b[31m";
    case CellClass::kAbsent:
    case CellClass::kOwn:
      break;
  }
  return "";
}

// Characters with their colours, each sequence only where the colour changes.
class Painter {
 public:
  explicit Painter(bool colour) : colour_(colour) {}

  void Put(std::string& line, char c, std::string_view colour) {
    if (colour_ && colour != current_) {
      if (!current_.empty()) line += kReset;
      line += colour;
      current_ = colour;
    }
    line += c;
  }
  void End(std::string& line) {
    if (!current_.empty()) line += kReset;
    current_ = {};
  }

 private:
  bool colour_;
  std::string_view current_;
};

// The type as the listing shows it: '*' before the type of a file never closed, '<'
// after a locked one's.
std::string TypeShown(const MapFile& file) {
  std::string shown = (file.type & cbm::kClosedBit) != 0 ? "" : "*";
  shown += file.listed_type;
  if ((file.type & cbm::kLockedBit) != 0) shown += '<';
  return shown;
}

}  // namespace

char CellCharacter(const Cell& cell) {
  switch (cell.cls) {
    case CellClass::kAbsent:
      return ' ';
    case CellClass::kFree:
      return '.';
    case CellClass::kOwn:
      return '=';
    case CellClass::kFile:
      return FileLetter(cell.file);
    case CellClass::kUnheld:
      return '+';
    case CellClass::kProblem:
      return '!';
    case CellClass::kUnheldError:
      return '~';
  }
  return '?';
}

std::vector<std::string> TextMapLines(const BlockClasses& map, const cbm::TextStyle& names, bool colour) {
  // Two columns for the track numbers of a D64, three beyond 42 tracks.
  const size_t width = map.Tracks() > 42 ? 3 : 2;
  const unsigned columns = map.MostSectors();
  std::vector<std::string> lines(2, std::string(width + 1, ' '));
  for (unsigned sector = 0; sector < columns; ++sector) {
    lines[0] += sector < 10 ? ' ' : static_cast<char>('0' + sector / 10);
    lines[1] += static_cast<char>('0' + sector % 10);
  }
  Painter painter(colour);
  for (uint8_t track = 1; track <= map.Tracks(); ++track) {
    std::string line = std::to_string(track);
    line.insert(0, width - std::min(width, line.size()), ' ');
    line += ' ';
    for (unsigned sector = 0; sector < columns; ++sector) {
      if (sector >= map.SectorsOf(track)) {
        painter.Put(line, ' ', "");
        continue;
      }
      const Cell& cell = map.At({track, static_cast<uint8_t>(sector)});
      painter.Put(line, CellCharacter(cell), ColourOf(cell));
    }
    painter.End(line);
    lines.push_back(std::move(line));
  }

  for (size_t n = 0; n < LetteredFiles(map); ++n) {
    const MapFile& file = map.files[n];
    std::string line;
    painter.Put(line, FileLetter(n), ColourOf(FileCell(n)));
    painter.End(line);
    line +=
        "  \"" + cbm::ShownText(file.name, names) + "\"  " + TypeShown(file) + "  " + BlocksText(file.blocks);
    lines.push_back(std::move(line));
  }
  if (const std::string more = PastTheLettered(map); !more.empty()) lines.push_back("#  " + more);
  const struct {
    CellClass cls;
    std::string_view meaning;
  } kinds[] = {{CellClass::kFree, "free"},
               {CellClass::kOwn, "the disk's own"},
               {CellClass::kUnheld, "in use, held by nothing"},
               {CellClass::kProblem, "a problem"},
               {CellClass::kUnheldError, "an error byte, held by nothing"}};
  std::string legend;
  for (const auto& kind : kinds) {
    Cell cell;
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
