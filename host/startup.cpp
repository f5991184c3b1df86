/*
 * Runs two process-wide set-up steps, the streams before the signals.
 */
#include "host/startup.h"

#include "host/console.h"
#include "host/process.h"

namespace host {

void StartUp() {
  GuardStandardStreams();
  InstallSignalHandling();
}

}  // namespace host
