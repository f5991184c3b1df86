#include "host/command_line.h"
#include "host/console.h"
#include "host/startup.h"
#include "imgput/run.h"

int main(int argc, char** argv) {
  host::StartUp();
  int status = imgput::Run(host::CommandLine(argc, argv));
  host::ExitProgram(status);
}
