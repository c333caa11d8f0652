// Test support for the tests that run hakarin-report as a process: the program the build
// made (HAKARIN_REPORT_EXE), one run of it, and its JSON output read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace hakarin::test {

// The hakarin-report of the build; empty when the test was started without it.
inline std::filesystem::path ReportExe() {
  const char* exe = std::getenv("HAKARIN_REPORT_EXE");
  return exe ? std::filesystem::path(exe) : std::filesystem::path();
}

// hakarin-report args..., to its end.
inline ProgramRun RunReport(const std::vector<std::string>& args) {
  return RunProgram(ReportExe(), args);
}

// The JSON a run printed; a text that does not parse fails the case (and gives a discarded
// value, which compares equal to nothing).
inline nlohmann::json ParseJson(const std::string& text) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(doc.is_discarded()) << text;
  return doc;
}

}  // namespace hakarin::test
