#include <unistd.h>

#include <csignal>

#include "host/console.h"
#include "host/files.h"
#include "host/process.h"

namespace host {
namespace {

// Ctrl-C or a request to stop: what is pending reaches standard output, a half-made
// file goes, and the process then dies of the same signal, so that a shell loop
// around the tool stops too.
void OnStop(int signal) {
  WritePendingOutput();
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
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void EndProcess(int status) {
  _exit(status);
}

}  // namespace host
