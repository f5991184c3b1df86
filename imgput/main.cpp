/*
 * Passes the command line to the host runner with imgput::kProgram.
 */
#include "imgput/run.h"

int main(int argc, char** argv) {
  host::RunProgram(imgput::kProgram, argc, argv);
}
