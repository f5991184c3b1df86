/*
 * Hands the command line to the host runner with IMGCOPY's program table.
 */
#include "imgcopy/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgcopy::kProgram, argc, argv);
}
