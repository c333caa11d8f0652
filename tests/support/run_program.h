// Test support: runs a program to its end and gives back its exit code and what it wrote.
// One implementation file per operating system (run_program_posix.cpp,
// run_program_windows.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hakarin::test {

struct ProgramRun {
  // The exit status; -1 when the program could not be started or did not end by itself.
  int exitCode = -1;
  std::string out;  // its standard output, unless it went to `stdoutTo`
  std::string err;  // its standard error; first why it did not start or end, if so
};

// Runs `program` with `args` (UTF-8 texts, passed to it unchanged) and empty standard input,
// and waits for it to end. Its standard output goes to `stdoutTo` when that is given.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& stdoutTo = {});

}  // namespace hakarin::test
