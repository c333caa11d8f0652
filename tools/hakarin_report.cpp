// hakarin-report: prints a month's report pages as text, CSV or JSON.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "tools/report_cli.h"

namespace {

void Write(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hakarin;
  using namespace hakarin::report_tool;

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("hakarin-report"));

  const ParsedArguments parsed = ParseArguments(QCoreApplication::arguments());
  if (!parsed.error.isEmpty()) {
    Write(stderr, "hakarin-report: " + parsed.error.toStdString() +
                      "\n（使い方は hakarin-report --help で表示します）\n");
    return kExitBadArguments;
  }
  if (parsed.help) {
    Write(stdout, parsed.helpText.toStdString());
    return kExitOk;
  }

  Request request = parsed.request;
  platform::SystemClock clock;
  platform::OsFileSystem fs;
  const LocalDateTime now = clock.Now();
  if (request.month.empty()) {
    const std::string today = FormatDate(now);
    request.month = today.substr(0, 4) + today.substr(5, 2);
  }
  const std::filesystem::path dir =
      request.dir.isEmpty() ? platform::ProgramDirectory()
                            : std::filesystem::path(QFile::encodeName(request.dir).toStdString());
  MainModule module(dir, clock, fs);

  const Outcome outcome = RunReport(module, request, now.year);
  Write(stdout, outcome.out);
  Write(stderr, outcome.err);
  return outcome.exitCode;
}
