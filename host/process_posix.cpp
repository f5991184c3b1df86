#include <unistd.h>

#include <csignal>

#include "host/process.h"

namespace host {
namespace {

void OnInterrupt(int /*signal*/) {
  _exit(kInterruptedStatus);
}

}  // namespace

void InstallSignalHandling() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void EndProcess(int status) {
  _exit(status);
}

}  // namespace host
