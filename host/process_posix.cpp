#include <unistd.h>

#include <csignal>

#include "host/console.h"
#include "host/files.h"
#include "host/files_platform.h"
#include "host/process.h"

namespace host {
namespace {

// Ctrl-C or a request to stop: what is pending reaches standard output, a half-made
// file goes, and the process then dies of the same signal, so that a shell loop
// around the tool stops too.
void OnStop(int signal) {
  if (platform::DeferStop(signal)) return;  // a half-made file is being named
  ::signal(SIGPIPE, SIG_IGN);               // pending output into a closed pipe: still ended by this signal
  WritePendingOutput();
  RemoveUnfinishedFiles();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The reader of standard output has gone (`IMGDIR *.d64 | head -1`). A companion tool
// ends as the host's own tools do, quietly by the signal, once its half-made files are
// gone; it writes to the console only between whole steps of its work, so an image
// it changes is as the last whole step left it. IMGPUT and diskmend see their write
// fail instead, which ends them as any failing write does.
void OnReaderGone(int signal) {
  if (CurrentConsoleStyle() != ConsoleStyle::kHost) return;
  RemoveUnfinishedFiles();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void InstallSignalHandling() {
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction reader_gone = {};
  reader_gone.sa_handler = OnReaderGone;
  sigemptyset(&reader_gone.sa_mask);
  sigaddset(&reader_gone.sa_mask, SIGINT);
  sigaddset(&reader_gone.sa_mask, SIGTERM);
  sigaction(SIGPIPE, &reader_gone, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

void EndProcess(int status) {
  _exit(status);
}

}  // namespace host
