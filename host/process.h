#pragma once
// The process: Ctrl-C (and Ctrl-Break on Windows) ends the run at once with exit
// status 255 and no message; on Linux a closed pipe and a file-size limit become write
// failures (error 101) instead of killing the process.

namespace host {

void InstallSignalHandling();

// Ends the process at once with a status: nothing more is written.
[[noreturn]] void EndProcess(int status);

inline constexpr int kInterruptedStatus = 255;

}  // namespace host
