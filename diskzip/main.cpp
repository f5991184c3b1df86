/*
 * Hands the command line and diskzip's program description to the host's runner.
 */
#include "diskzip/run.h"

int main(int argc, char** argv) {
  host::RunProgram(diskzip::kProgram, argc, argv);
}
