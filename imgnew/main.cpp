/*
 * Passes the command line to the host runner with imgnew::kProgram.
 */
#include "imgnew/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgnew::kProgram, argc, argv);
}
