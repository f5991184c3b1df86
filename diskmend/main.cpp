#include "diskmend/disk_io.h"
#include "diskmend/run.h"
#include "host/command_line.h"
#include "host/console.h"
#include "host/startup.h"

int main(int argc, char** argv) {
  host::StartUp();
  diskmend::HostDiskIo io;
  int status = diskmend::Run(host::CommandLine(argc, argv), io);
  host::ExitProgram(status);
}
