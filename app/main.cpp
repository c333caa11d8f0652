/*
 * Hands the process's arguments to RunProgram and returns its exit status.
 */
#include "app/program.h"

int main(int argc, char** argv) {
  return hakarin::RunProgram(argc, argv);
}
