#pragma once
// Console output: everything goes to standard output, lines end with CR LF.
//
// Each call below is one output statement. On a terminal a statement is written out
// as soon as it is made, so progress marks appear one by one. Otherwise output is
// collected and written in pieces of 128 bytes, the rest when the run ends or before
// a fatal error report. A failed write is a fatal I/O error.

#include <string_view>

namespace host {

// Called first of all: each of standard input, output and error that the program was
// started without is opened on /dev/null, so that no file the tool opens can get its
// number and receive console text. A closed standard output still fails: the first
// write that reaches it is error 103.
void GuardStandardStreams();

void Write(std::string_view text);
void Write(char c);
void WriteNumber(long value);
void WriteLine(std::string_view text = {});

// Ends the run normally: pending output is written, then the process exits.
[[noreturn]] void ExitProgram(int status);

// Writes pending output and one last line, ignoring failures (used by the fatal report).
void WriteFinalLine(std::string_view text);
// Writes pending output, ignoring failures; for the end of a run by a signal.
void WritePendingOutput();

// Drops all console output (for harnesses that run the tools' code in memory).
void DiscardConsoleOutput(bool discard);

}  // namespace host
