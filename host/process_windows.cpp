/*
 * Removes half-made files and then ends the process on Ctrl-C or Ctrl-Break, from a console
 * control handler that leaves other events to the next one.
 */
#include <windows.h>

#include "host/files.h"
#include "host/process.h"

namespace host {
namespace {

BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    RemoveUnfinishedFiles();
    TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
  }
  return FALSE;
}

}  // namespace

void InstallSignalHandling() {
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void EndProcess(int status) {
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace host
