/*
 * Hands the command line and IMGDEL's program table to the host's program runner.
 */
#include "imgdel/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgdel::kProgram, argc, argv);
}
