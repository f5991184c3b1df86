#pragma once
// What the Windows console adds to the shared console code; declared for its tests.

#include <windows.h>

#include <string>
#include <string_view>

namespace host::windows {

// Turns on the console's processing of escape sequences: true when the console
// handle takes them (already, or now); false for a classic console and for a handle
// that is no console.
bool EnableEscapeSequences(HANDLE console);

// The text without its SGR 7 and SGR 27 sequences, the glyphs between them kept: what
// a console that cannot take them shows.
std::string WithoutReverseVideo(std::string_view text);

// True for a failed write that means the reader of a pipe has gone.
bool ReaderHasGone(DWORD error);

}  // namespace host::windows
