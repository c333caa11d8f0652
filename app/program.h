#pragma once

namespace hakarin {

// The whole program: one instance, START, the hidden tray window, END on every way out.
// One implementation per toolkit, chosen by CMake: qt/program.cpp on Linux,
// win32/program.cpp on Windows.
int RunProgram(int argc, char** argv);

}  // namespace hakarin
