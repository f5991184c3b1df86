#pragma once
// A directory entry's name as the tools' lines show it, in the glyphs of the text style.

#include <string>

#include "cbmdisk/fs/directory.h"
#include "cbmdisk/text/shown_text.h"

namespace cbm {

// An entry's name as every tool's lines show it: the name and, when bytes follow its
// first $A0, a quote and those bytes, so the entry the listing shows as "GAME",8,1 is
// GAME",8,1, the way it is typed.
std::string ShownName(const DirSlot& entry, const TextStyle& style = {});
// The same in quotes, as the listing shows it: "GAME",8,1 or "GAME".
std::string QuotedName(const DirSlot& entry, const TextStyle& style = {});

}  // namespace cbm
