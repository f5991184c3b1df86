#include <windows.h>

#include "host/files.h"
#include "host/files_platform.h"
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

// The locks go first (see UnlockAll); a stop by Ctrl-C, on the control thread, leaves
// them to the system, as the main thread may be closing a handle at that moment.
void EndProcess(int status) {
  platform::UnlockAll();
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace host
