// Test support for the tests of hakarin-report: the program the build made
// (HAKARIN_REPORT_EXE), one run of it, its JSON output read back, and the record lines of
// the month their logs are made of.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/clock.h"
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

// A record line of January 2026 as the program writes it: the day, "hh:mm" (seconds 00)
// and the kind.
inline std::string RecordLine(int day, const char* hhmm, int kind) {
  char line[64];
  std::snprintf(line, sizeof line, "\"2026/01/%02d\",%d,\"%s:00\",%d\r\n", day,
                WeekdayOf(2026, 1, day), hhmm, kind);
  return line;
}

}  // namespace hakarin::test
