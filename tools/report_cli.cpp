#include "tools/report_cli.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <ostream>
#include <sstream>

namespace hakarin::report_tool {
namespace {

constexpr const char* kProgram = "hakarin-report";

// A bad argument that the checks after parsing find; its text is the message as it is.
CLI::ValidationError Bad(const std::string& message) {
  return CLI::ValidationError(message);
}

// A page number: a whole number from 1 on, in decimal digits.
bool ParsePage(const std::string& text, std::int32_t& page) {
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, page);
  return ec == std::errc() && at == end && page >= 1;
}

// The parser's own failures in Japanese. The checks after parsing give theirs ready-made.
std::string Reason(const CLI::App& app, const CLI::Error& e, const std::string& month) {
  switch (static_cast<CLI::ExitCodes>(e.get_exit_code())) {
    case CLI::ExitCodes::ValidationError:
      return e.what();
    case CLI::ExitCodes::ExtrasError: {
      // What no option or the month took: an unknown option, or a second month.
      const std::vector<std::string> extras = app.remaining();
      if (!extras.empty() && extras.front().size() > 1 && extras.front()[0] == '-')
        return "不明なオプションです: " + extras.front();
      std::string months = month;
      for (const std::string& extra : extras)
        months += " " + extra;
      return "月は1つだけ指定してください: " + months;
    }
    default:
      return std::string("引数を読み取れません: ") + e.what();
  }
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const std::string& defaultDir) {
  CLI::App app("月ごとの使用時間を、時間情報表示の画面と同じページで表示します。", kProgram);
  const auto formatter = app.get_formatter();
  formatter->label("Usage", "使い方");
  formatter->label("OPTIONS", "オプション");
  formatter->label("Positionals", "引数");
  app.option_defaults()->group("オプション");
  app.set_help_flag("-h,--help", "この説明を表示します");

  // Every option takes its last value. One given without a value reads as an empty one,
  // which the checks below refuse with a message of their own.
  std::string dir;
  std::string page;
  std::string format = "text";
  std::string month;
  bool all = false;
  CLI::Option* dirOption =
      app.add_option("--dir", dir, "ログと HK.ini のあるディレクトリ（既定: " + defaultDir + "）");
  CLI::Option* pageOption = app.add_option("--page", page, "表示するページ（既定: 1）");
  app.add_flag("--all", all, "月のすべてのページと合計を表示します")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* formatOption =
      app.add_option("--format", format, "出力の形式: text、csv、json（既定: text）");
  for (const auto& [option, type] :
       {std::pair{dirOption, "DIR"}, {pageOption, "N"}, {formatOption, "FORMAT"}}) {
    option->type_name(type)->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  app.add_option("YYYYMM", month, "表示する月、6桁の数字（既定: 今月）")->type_name("");
  app.failure_message([&month](const CLI::App* failed, const CLI::Error& e) {
    return std::string(kProgram) + ": " + Reason(*failed, e, month) + "\n（使い方は " + kProgram +
           " --help で表示します）\n";
  });

  ParsedArguments parsed;
  Request& r = parsed.request;
  try {
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);

    if (dirOption->count() > 0 && dir.empty())
      throw Bad("--dir にディレクトリを指定してください");
    r.dir = dir;

    if (format == "text") {
      r.format = Format::kText;
    } else if (format == "csv") {
      r.format = Format::kCsv;
    } else if (format == "json") {
      r.format = Format::kJson;
    } else {
      throw Bad("--format は text、csv、json のいずれかです: " + format);
    }

    r.all = all;
    if (pageOption->count() > 0) {
      if (all)
        throw Bad("--page と --all は同時に指定できません");
      if (!ParsePage(page, r.page))
        throw Bad("--page には1以上の整数を指定してください: " + page);
    }

    if (!month.empty() && !IsMonthKey(month))
      throw Bad("月は YYYYMM の6桁の数字で指定してください: " + month);
    r.month = month;
  } catch (const CLI::ParseError& e) {
    std::ostringstream out;
    std::ostringstream err;
    static_cast<void>(app.exit(e, out, err));  // the status follows from which text is set
    parsed.help = out.str();
    parsed.error = err.str();
  }
  return parsed;
}

int RunReport(MainModule& module, const Request& request, int currentYear, std::ostream& out,
              std::ostream& err) {
  // As the report window before each page: the log first, then the settings.
  const MainModule::MonthLoad loaded = module.LoadMonthForReport(request.month);
  if (loaded.log == ReadOutcome::kNotFound) {
    err << kNoDataMessage << '\n';
    return kExitNoData;
  }
  if (loaded.log == ReadOutcome::kUnreadable) {
    err << kProgram << ": " << loaded.logError << '\n';
    return kExitUnreadableLog;
  }
  if (!loaded.settings) {
    err << kProgram << ": 設定ファイルを保存できません: " << loaded.settings.message() << '\n';
  }

  ReportWriter writer(out, request.format, request.month, module.settings, request.all);
  WalkPages(module.loadedLog, module.settings, currentYear, request.page, request.all,
            [&writer](const NumberedPage& page) { writer.Add(page); });
  writer.Finish();
  // A full disk or a closed pipe: the output is not all there, and the caller must know.
  if (!out.flush()) {
    err << kProgram << ": 出力を書き込めません\n";
    return kExitOutputFailed;
  }
  return kExitOk;
}

}  // namespace hakarin::report_tool
