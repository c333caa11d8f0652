#include "tools/report_cli.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <utility>

namespace hakarin::report_tool {
namespace {

ParsedArguments Bad(QString message) {
  ParsedArguments parsed;
  parsed.error = std::move(message);
  return parsed;
}

}  // namespace

ParsedArguments ParseArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("月ごとの使用時間を、時間情報表示の画面と同じページで表示します。"));
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption dirOption(
      QStringLiteral("dir"),
      QStringLiteral("ログと HK.ini のあるディレクトリ（既定: 実行ファイルのディレクトリ）"),
      QStringLiteral("DIR"));
  const QCommandLineOption pageOption(
      QStringLiteral("page"), QStringLiteral("表示するページ（既定: 1）"), QStringLiteral("N"));
  const QCommandLineOption allOption(QStringLiteral("all"),
                                     QStringLiteral("月のすべてのページと合計を表示します"));
  const QCommandLineOption formatOption(QStringLiteral("format"),
                                        QStringLiteral("出力の形式: text、csv、json（既定: text）"),
                                        QStringLiteral("FORMAT"), QStringLiteral("text"));
  parser.addOptions({dirOption, pageOption, allOption, formatOption});
  parser.addPositionalArgument(QStringLiteral("YYYYMM"),
                               QStringLiteral("表示する月、6桁の数字（既定: 今月）"));

  if (!parser.parse(arguments)) {
    if (!parser.unknownOptionNames().isEmpty()) {
      const QString name = parser.unknownOptionNames().first();
      return Bad(QStringLiteral("不明なオプションです: ") +
                 (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    return Bad(parser.errorText());
  }
  ParsedArguments parsed;
  if (parser.isSet(helpOption)) {
    parsed.help = true;
    parsed.helpText = parser.helpText();
    return parsed;
  }
  Request& r = parsed.request;
  r.dir = parser.value(dirOption);
  if (parser.isSet(dirOption) && r.dir.isEmpty()) {
    return Bad(QStringLiteral("--dir にディレクトリを指定してください"));
  }

  const QString format = parser.value(formatOption);
  if (format == QLatin1String("text")) {
    r.format = Format::kText;
  } else if (format == QLatin1String("csv")) {
    r.format = Format::kCsv;
  } else if (format == QLatin1String("json")) {
    r.format = Format::kJson;
  } else {
    return Bad(QStringLiteral("--format は text、csv、json のいずれかです: ") + format);
  }

  r.all = parser.isSet(allOption);
  if (parser.isSet(pageOption)) {
    if (r.all)
      return Bad(QStringLiteral("--page と --all は同時に指定できません"));
    bool ok = false;
    const int page = parser.value(pageOption).toInt(&ok);
    if (!ok || page < 1) {
      return Bad(QStringLiteral("--page には1以上の整数を指定してください: ") +
                 parser.value(pageOption));
    }
    r.page = page;
  }

  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    return Bad(QStringLiteral("月は1つだけ指定してください: ") + positional.join(QLatin1Char(' ')));
  }
  if (positional.size() == 1) {
    if (!IsMonthKey(positional.first().toStdString())) {
      return Bad(QStringLiteral("月は YYYYMM の6桁の数字で指定してください: ") +
                 positional.first());
    }
    r.month = positional.first().toStdString();
  }
  return parsed;
}

Outcome RunReport(MainModule& module, const Request& request, int currentYear) {
  Outcome outcome;
  // As the report window before each page: the log first, then the settings.
  const MainModule::MonthLoad loaded = module.LoadMonthForReport(request.month);
  if (loaded.log != ReadOutcome::kOk) {
    outcome.exitCode = kExitNoData;
    outcome.err = std::string(kNoDataMessage) + "\n";
    return outcome;
  }
  const Status& settingsSaved = loaded.settings;
  if (!settingsSaved) {
    outcome.err = "hakarin-report: 設定ファイルを保存できません: " + settingsSaved.message() + "\n";
  }

  ReportWriter writer(request.format, request.month, module.settings, request.all);
  writer.ReservePages(request.all ? MaxPages(module.loadedLog) : 1);
  WalkPages(module.loadedLog, module.settings, currentYear, request.page, request.all,
            [&writer](const NumberedPage& page) { writer.Add(page); });
  outcome.out = writer.Finish();
  return outcome;
}

}  // namespace hakarin::report_tool
