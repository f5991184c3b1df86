#include "diskzip/run.h"
#include "host/command_line.h"
#include "host/console.h"
#include "host/startup.h"

int main(int argc, char** argv) {
  host::StartUp();
  int status = diskzip::Run(host::CommandLine(argc, argv));
  host::ExitProgram(status);
}
