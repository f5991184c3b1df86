#include "host/startup.h"

#include "host/console.h"
#include "host/signals.h"

namespace host {

void StartUp() {
  GuardStandardStreams();
  InstallSignalHandling();
}

}  // namespace host
