#pragma once
// The process. Ctrl-C ends the run at once with no message, after removing a file
// the tool made and had not finished: on Linux SIGINT and SIGTERM write out pending
// output first and then end the process by the same signal (a shell sees status 130
// or 143 and stops its loop); on Windows Ctrl-C and Ctrl-Break give exit status 255.
// On Linux a file-size limit becomes a write failure (error 101) instead of killing
// the process; so does a closed pipe for IMGPUT and diskmend, while a companion tool
// whose reader has gone ends by SIGPIPE, as the host's own tools do (status 141).

namespace host {

void InstallSignalHandling();

// Ends the process at once with a status: nothing more is written.
[[noreturn]] void EndProcess(int status);

inline constexpr int kInterruptedStatus = 255;

}  // namespace host
