#pragma once

namespace hakarin {

// The whole program: one instance, START, the hidden tray window, END on every way out.
int RunProgram(int argc, char** argv);

}  // namespace hakarin
