/*
 * Passes the command line to the host runner with imgren::kProgram.
 */
#include "imgren/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgren::kProgram, argc, argv);
}
