/*
 * Hands the program's description to the shared runner, which does not return.
 */
#include "imgcheck/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgcheck::kProgram, argc, argv);
}
