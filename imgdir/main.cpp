#include "host/command_line.h"
#include "host/console.h"
#include "host/startup.h"
#include "imgdir/run.h"

int main(int argc, char** argv) {
  host::StartUp();
  int status = imgdir::Run(host::CommandLine(argc, argv));
  host::ExitProgram(status);
}
