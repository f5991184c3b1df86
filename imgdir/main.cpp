/*
 * Hands the command line and IMGDIR's program table to the host's program runner.
 */
#include "imgdir/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgdir::kProgram, argc, argv);
}
