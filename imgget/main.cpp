/*
 * Hands the command line and IMGGET's program table to the host's program runner.
 */
#include "imgget/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgget::kProgram, argc, argv);
}
