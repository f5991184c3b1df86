#pragma once
// Process signals: Ctrl-C ends the run at once with exit status 255 and no message;
// a closed pipe and a file-size limit become write failures (error 101) instead of
// killing the process.

namespace host {

void InstallSignalHandling();

inline constexpr int kInterruptedStatus = 255;

}  // namespace host
