#pragma once
// What the console needs of the operating system; one implementation per platform.

#include <cstddef>

namespace host::platform {

// True when standard output is a terminal (asked once, at the first output).
bool StdoutIsTerminal();
// Writes all of data to standard output: 0, or the error number of the failure.
int WriteStdout(const char* data, size_t size);
// The same for standard error.
int WriteStderr(const char* data, size_t size);

// True when the terminal on standard output shows SGR sequences as colour (asked once,
// after StdoutIsTerminal said yes).
bool TerminalTakesColour();

// True when the console takes UTF-8 text (asked once).
bool ConsoleTakesUnicode();

// How the host's own text files end a line.
extern const char* const kHostLineEnd;

}  // namespace host::platform
