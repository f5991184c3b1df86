#pragma once
// IMGCHECK --map: the block map as text. Two header rows with the sector numbers'
// tens and units, then one line per track (its number right-aligned, a blank, one
// character per sector from sector 0), then the legend: a line per lettered file, one
// for all the files past them, one naming the other characters. With colour each
// file's letter has its own, a problem is red in reverse, a block in use that nothing
// holds yellow and a free block dim.

#include <string>
#include <vector>

#include "cbmdisk/picture/block_classes.h"
#include "cbmdisk/text/shown_text.h"

namespace imgcheck {

// The character of a cell: '.', '=', a file's letter, '+', '!', '~' or ' '.
char CellCharacter(const cbm::Cell& cell);

// The lines of the map and its legend; names shown in the given style, and with
// colour as SGR sequences.
std::vector<std::string> TextMapLines(const cbm::BlockClasses& map, const cbm::TextStyle& names, bool colour);

}  // namespace imgcheck
