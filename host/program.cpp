#include "host/program.h"

#include "host/console.h"
#include "host/startup.h"

namespace host {

void RunProgram(const Program& program, int argc, char** argv) {
  StartUp();
  CommandLine command_line(argc, argv);
  WriteLine();
  WriteLine(program.banner);
  int status = 0;
  if (command_line.Count() < program.fewest_words || command_line.Count() > program.most_words) {
    WriteLine(program.usage);
  } else {
    status = program.run(command_line);
  }
  ExitProgram(status);
}

}  // namespace host
