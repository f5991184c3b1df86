#pragma once
// Console output in one of two styles. The DOS style, IMGPUT's and diskmend's:
// everything goes to standard output and lines end with CR LF. The host style, the
// companion tools': lines end as the host's do (LF on Linux, CR LF on Windows), and
// refusals and errors go to standard error.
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

enum class ConsoleStyle { kDos, kHost };
void SetConsoleStyle(ConsoleStyle style);
ConsoleStyle CurrentConsoleStyle();

// True when standard output is a terminal.
bool OutputIsTerminal();
// True when what is written may carry colour as SGR sequences: standard output is a
// terminal, NO_COLOR is unset or empty and TERM is not "dumb"; on Windows the console
// must also take such sequences (its virtual-terminal mode).
bool OutputTakesColour();
// True when what is written should be UTF-8 text the user's console shows: on Linux a
// locale whose character set is UTF-8; on Windows always, wherever the output goes.
bool OutputTakesUnicode();

void Write(std::string_view text);
void Write(char c);
void WriteNumber(long value);
void WriteLine(std::string_view text = {});
// A line of data that a program reads (a JSON object), written with what is pending
// in one write, however long: no more system calls than the line needs, and a file
// or pipe that several runs write into never holds one of its lines cut in two by a
// piece of another's.
void WriteWholeLine(std::string_view text);
// A refusal or an error: in the host style a line of standard error (after what is
// pending on standard output); in the DOS style a line like any other.
void WriteErrorLine(std::string_view text);

// A line on standard error that says what the run waits for, in either style: in the
// host style after what is pending on standard output; in the DOS style standard
// output is left as it is, byte for byte. A notice that cannot be written is passed by.
void WriteNotice(std::string_view text);

// Ends the run normally: pending output is written, then the process exits.
[[noreturn]] void ExitProgram(int status);

// Writes pending output and one last line, ignoring failures (used by the fatal report):
// to standard error in the host style.
void WriteFinalLine(std::string_view text);
// Writes pending output, ignoring failures; for the end of a run by a signal.
void WritePendingOutput();

// Drops all console output (for harnesses that run the tools' code in memory).
void DiscardConsoleOutput(bool discard);

}  // namespace host
