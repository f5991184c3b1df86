#pragma once
// Runs a real tool binary in a scratch folder and captures what it prints and its
// exit status, the way a user's script sees them.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/scratch_dir.h"

namespace testing_support {

struct ToolRun {
  std::string output;  // standard output, byte for byte
  std::string errors;  // standard error, byte for byte
  int status = -1;     // exit status, or -1 when the process was killed by a signal
  int signal = 0;      // the signal that killed it
};

struct ToolOptions {
  std::optional<std::string> stdout_path;        // standard output to this file instead of a pipe
  std::optional<unsigned long> file_size_limit;  // RLIMIT_FSIZE in bytes
  int interrupt_after_ms = -1;                   // send SIGINT after this long
  bool interrupt_group = false;      // the process is a shell in a group of its own: SIGINT goes to the group
                                     // once the shell's first child has its handler, as Ctrl-C does
  bool terminal = false;             // standard output on a terminal (raw pty)
  bool stall_output = false;         // read nothing until the SIGINT was sent, on a pipe of one page
  bool closed_pipe = false;          // standard output is a pipe whose reading end is closed
  bool closed_stdout = false;        // the tool starts with descriptor 1 closed
  std::vector<std::string> wrapper;  // a command that runs the tool (strace ...)
  std::string locale = "C";          // LC_ALL of the tool's environment
  // Variables of the tool's environment set to a value, or unset where it has none.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

ToolRun RunTool(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                const ToolOptions& given = {});

// Options under which strace meets a run's nth call of the system calls named (as
// strace names them: "pwrite64", "openat,open") with what it injects there: by
// default SIGKILL, a run cut off at that moment.
ToolOptions InjectedAt(const std::string& calls, int n, const std::string& injected = "signal=KILL");

// The binaries under test, from the build.
std::string ImgputBinary();
std::string DiskmendBinary();
// Any program of the project by its name ("IMGNEW", "diskzip", ...).
std::string ToolBinary(const std::string& program);
// The Linux program of that name, also while the tools under test are the Windows
// ones (run it with a wrapper, which keeps wine out).
std::string LinuxToolBinary(const std::string& program);

// With D64_WINE_TOOLS naming the build folder of the Windows programs, the tools under
// test are its .exe files, run by wine (D64_WINE names the loader, by default
// /usr/lib/wine/wine64).
bool UnderWine();
std::string WineLoader();

// How the companion tools end a line: LF on Linux, CR LF for the Windows programs.
std::string HostLineEnd();

// A companion tool's text in the CR LF form the Windows programs write, so one
// expectation serves both; on Linux it fails the test when a line holds a CR.
std::string AsCrLf(const std::string& text);

// An expectation written with LF line ends, in the CR LF form that RunCompanion gives
// a tool's text on both platforms.
std::string CrLf(const std::string& text);

// A companion tool run, its output and errors as AsCrLf gives them.
ToolRun RunCompanion(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const ToolOptions& options = {});

}  // namespace testing_support
