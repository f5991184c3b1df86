/*
 * Hands the command line and diskmend's program description to the host's runner.
 */
#include "diskmend/run.h"

int main(int argc, char** argv) {
  host::RunProgram(diskmend::kProgram, argc, argv);
}
