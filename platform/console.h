// The command line and the standard streams of a console program. One implementation file
// per operating system (console_posix.cpp, console_windows.cpp); CMake picks one.
#pragma once

#include <string>
#include <vector>

namespace hakarin::platform {

// The arguments that follow the program's name, as UTF-8 texts. (Windows hands `argv`
// over in its ANSI code page; the arguments are taken from the wide command line there.)
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes standard output and standard error pass on the bytes written to them as they are
// (on Windows they would add a CR before every LF) and a console show them as UTF-8.
void WriteStandardStreamsAsBytes();

}  // namespace hakarin::platform
