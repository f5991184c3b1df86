#include "diskmend/disk_io.h"
#include "diskmend/run.h"
#include "host/command_line.h"
#include "host/console.h"
#include "host/signals.h"

int main(int argc, char** argv) {
  host::InstallSignalHandling();
  diskmend::HostDiskIo io;
  int status = diskmend::Run(host::CommandLine(argc, argv), io);
  host::ExitProgram(status);
}
