#pragma once
// Picking directory entries by the names a user types. An entry is typed as the plain
// listing shows its name and, when bytes follow the name's first $A0, a quote and
// those bytes: the entry the listing shows as "GAME",8,1 is typed GAME",8,1 (quote the
// word for the shell). A name is always matched whole, so GAME picks "GAME" and never
// "GAME",8,1; letters match in either case, whatever case the bytes are stored in.
// An entry is also typed as its bytes read as UTF-8 text, the way IMGPUT stores a host
// file's name: the entry of 🎮.prg is typed 🎮.PRG, and '?' is one of its characters.
// In a UTF-8 locale an entry is typed in the glyphs the listing shows too: ┌──┐ picks
// the entry listed as "┌──┐", as every tool that takes names lists it, with escapes
// among them. And in any locale it is typed as its bytes with escapes (typed_text.h): \xC1\xB0 picks the
// entry of those two bytes, GAME\xA0,8,1 the one listed as "GAME",8,1. In the lower-case/upper-case set
// (every tool's -l), a shifted letter $C1-$DA, which that set draws as a capital, is typed as its letter in
// any locale: the entry PC tools wrote as "Game" ($C7 $41 $4D $45) is typed GAME or game. Every tool that
// takes a name matches it here, with the style its -l gives.

#include <string>
#include <string_view>

#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/shown_name.h"

namespace cbm {

// The name by which an entry is typed: its shown name, and '"' and its tail when it
// has one.
std::string TypedName(const DirSlot& entry);

// True when the pattern (wildcards * and ?) matches the whole typed name.
bool NameMatches(std::string_view pattern, const DirSlot& entry);
// The same, or matching the whole name in the style's set: its glyphs when the style is
// Unicode, its shifted letters as letters in the lower-case/upper-case set.
bool NameMatches(std::string_view pattern, const DirSlot& entry, const TextStyle& style);

// True when the name, taken as it stands (* and ? are themselves), is the typed name.
bool NameIs(std::string_view name, const DirSlot& entry);
// The same, or the whole name in the style's set, as NameMatches takes it.
bool NameIs(std::string_view name, const DirSlot& entry, const TextStyle& style);

}  // namespace cbm
