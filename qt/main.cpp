// The Linux program.
#include <algorithm>

#include "app/program.h"
#include "qt/program.h"
#include "qt/stop_signals.h"

int main(int argc, char** argv) {
  // As early as possible: a stop request that arrives before the event loop runs is kept.
  hakarin::qt::StopSignals::Install();
  hakarin::qt::QtToolkit toolkit(argv);
  return hakarin::RunProgram(toolkit, {argv + std::min(argc, 1), argv + argc});
}
