/*
 * Hands the command line to the host runner with IMGCONV's program table.
 */
#include "imgconv/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgconv::kProgram, argc, argv);
}
