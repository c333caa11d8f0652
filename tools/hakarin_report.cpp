// hakarin-report: prints a month's report in the format that --format names (the formats
// and the other arguments: tools/report_cli.h).
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/main_module.h"
#include "platform/console.h"
#include "platform/os.h"
#include "platform/text_encoding.h"
#include "tools/report_cli.h"

int main(int argc, char** argv) {
  using namespace hakarin;
  using namespace hakarin::report_tool;

  // The output goes through the stream's own buffer, not through stdio's one call at a time.
  std::ios::sync_with_stdio(false);
  platform::WriteStandardStreamsAsBytes();

  // The help tells where this install keeps the logs.
  const std::string defaultDir = platform::BuiltInstallKind() == platform::InstallKind::kXdg
                                     ? "$XDG_DATA_HOME/hakarin、未設定なら ~/.local/share/hakarin"
                                     : "実行ファイルのディレクトリ";
  const ParsedArguments parsed =
      ParseArguments(platform::CommandLineArguments(argc, argv), defaultDir);
  if (!parsed.error.empty()) {
    std::cerr << parsed.error;
    return kExitBadArguments;
  }
  if (!parsed.help.empty())
    return WriteHelp(parsed.help, std::cout, std::cerr);

  Request request = parsed.request;
  request.decodeShiftJis = platform::ShiftJisToUtf8;
  platform::SystemClock clock;
  platform::OsFileSystem fs;
  const LocalDateTime now = clock.Now();
  if (request.month.empty())
    request.month = MonthKeyOf(now);
  // --dir and --dirs, or the directory where the tray program of this install records.
  std::vector<PcDirectory> pcs;
  if (!request.dirs.empty() || !request.dirsParent.empty()) {
    if (const int status = ListPcDirectories(request, pcs, std::cerr); status != kExitOk)
      return status;
  } else {
    const platform::DataDirectoryChoice data = platform::DataDirectory();
    if (!data.error.empty()) {
      std::cerr << "hakarin-report: " << data.error << "（--dir で指定できます）\n";
      return kExitUnreadableLog;
    }
    pcs.push_back({"", data.dir});
  }
  if (pcs.size() > 1)
    return RunSeveralReport(pcs, clock, fs, request, now.year, std::cout, std::cerr);
  MainModule module(pcs.front().path, clock, fs);
  return RunReport(module, request, now.year, std::cout, std::cerr);
}
