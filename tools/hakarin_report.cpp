// hakarin-report: prints a month's report pages as text, CSV or JSON.
#include <filesystem>
#include <iostream>
#include <string>

#include "core/clock.h"
#include "core/main_module.h"
#include "platform/console.h"
#include "platform/os.h"
#include "tools/report_cli.h"

int main(int argc, char** argv) {
  using namespace hakarin;
  using namespace hakarin::report_tool;

  // The output goes through the stream's own buffer, not through stdio's one call at a time.
  std::ios::sync_with_stdio(false);
  platform::WriteStandardStreamsAsBytes();

  const ParsedArguments parsed = ParseArguments(platform::CommandLineArguments(argc, argv));
  if (!parsed.error.empty()) {
    std::cerr << parsed.error;
    return kExitBadArguments;
  }
  if (!parsed.help.empty()) {
    std::cout << parsed.help;
    return kExitOk;
  }

  Request request = parsed.request;
  platform::SystemClock clock;
  platform::OsFileSystem fs;
  const LocalDateTime now = clock.Now();
  if (request.month.empty())
    request.month = MonthKeyOf(now);
  const std::filesystem::path dir =
      request.dir.empty()
          ? platform::ProgramDirectory()
          : std::filesystem::path(std::u8string(request.dir.begin(), request.dir.end()));
  MainModule module(dir, clock, fs);
  return RunReport(module, request, now.year, std::cout, std::cerr);
}
