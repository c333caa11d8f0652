#include "tools/report_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/cli_support.h"
#include "core/log_file.h"
#include "core/program_settings.h"
#include "core/settings_file.h"
#include "core/sync_files.h"
#include "report/csv.h"
#include "report/several_pcs.h"

namespace hakarin::report_tool {
namespace {

constexpr const char* kProgram = "hakarin-report";

// A bad argument that the checks after parsing find; its text is the message as it is.
CLI::ValidationError Bad(const std::string& message) {
  return CLI::ValidationError(message);
}

// The arguments that neither an option nor the month took: an unknown option, or a second
// month.
std::string ExtrasReason(const std::vector<std::string>& extras, const std::string& month) {
  if (!extras.empty() && extras.front().size() > 1 && extras.front()[0] == '-')
    return "不明なオプションです: " + extras.front();
  std::string months = month;
  for (const std::string& extra : extras)
    months += " " + extra;
  return "月は1つだけ指定してください: " + months;
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A sync engine's conflict copy of the month's log is not read as the month; it may hold
// records the log lacks, so the user is told where it is.
void WarnOfConflictCopies(const std::filesystem::path& dir, std::string_view month,
                          std::ostream& err) {
  const std::optional<std::string> log = LogFile::FileNameForKey(month);
  if (!log)
    return;
  for (const std::filesystem::path& copy : ConflictCopiesOf(dir, *log)) {
    err << kProgram << ": " << *log << " の競合コピーがあります（同期ソフトが作ったもので、"
        << "読み込んでいません。" << *log << " にない記録があるかもしれません）: " << Utf8(copy)
        << '\n';
  }
}

std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Whether a directory holds a month's log.
bool HoldsLogs(const std::filesystem::path& dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8(it->path().filename());
    if (name.size() == 12 && name.starts_with("HK") && name.ends_with(".dat") &&
        IsMonthKey(std::string_view(name).substr(2, 6)))
      return true;
  }
  return false;
}

// The last component of a path, and the one before it; a path that ends in a separator
// names its directory all the same.
std::pair<std::string, std::string> LastComponents(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : path.lexically_normal()) {
    const std::string text = Utf8(part);
    if (!text.empty() && text != "/" && text != "\\")
      parts.push_back(text);
  }
  while (!parts.empty() && parts.back() == ".")
    parts.pop_back();
  if (parts.empty())
    return {Utf8(path), ""};
  return {parts.back(), parts.size() > 1 ? parts[parts.size() - 2] : ""};
}

}  // namespace

int ListPcDirectories(const Request& request, std::vector<PcDirectory>& pcs, std::ostream& err) {
  struct Found {
    std::string given;  // NAME=, or empty
    std::filesystem::path path;
  };
  std::vector<Found> found;
  for (const std::string& arg : request.dirs) {
    // NAME=PATH where NAME holds no separator; a path with "=" in it can be given as ./a=b.
    const std::size_t eq = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, eq);
    if (eq != std::string::npos && eq > 0 && eq + 1 < arg.size() &&
        name.find_first_of("/\\") == std::string_view::npos) {
      found.push_back({std::string(name), PathOf(std::string_view(arg).substr(eq + 1))});
    } else {
      found.push_back({"", PathOf(arg)});
    }
  }
  if (!request.dirsParent.empty()) {
    const std::filesystem::path parent = PathOf(request.dirsParent);
    std::vector<std::filesystem::path> subdirs;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end;
         it.increment(ec)) {
      std::error_code typeError;
      if (it->is_directory(typeError) && !IsSyncEngineFileName(Utf8(it->path().filename())) &&
          HoldsLogs(it->path()))
        subdirs.push_back(it->path());
    }
    if (ec && subdirs.empty()) {
      err << kProgram << ": --dirs のディレクトリを読み込めません (" << Utf8(parent)
          << "): " << ec.message() << '\n';
      return kExitUnreadableLog;
    }
    if (subdirs.empty()) {
      err << kProgram << ": " << Utf8(parent)
          << " の下にログ (HKyyyymm.dat) のあるディレクトリがありません\n";
      return kExitNoData;
    }
    std::sort(subdirs.begin(), subdirs.end());
    for (const std::filesystem::path& dir : subdirs)
      found.push_back({"", dir});
  }

  // The same directory reached twice (a link to it, another spelling, a link inside the
  // parent of --dirs) is one PC: read once, under its first name, and said so. The same is
  // the same device and inode, as std::filesystem::equivalent compares them.
  struct Again {
    std::filesystem::path path;
    std::size_t first;  // its index among the directories kept
  };
  std::vector<Again> again;
  std::vector<Found> kept;
  for (Found& f : found) {
    std::size_t first = kept.size();
    for (std::size_t j = 0; j < kept.size() && first == kept.size(); ++j) {
      std::error_code ec;
      if (std::filesystem::equivalent(f.path, kept[j].path, ec) && !ec)
        first = j;
    }
    if (first < kept.size())
      again.push_back({f.path, first});
    else
      kept.push_back(std::move(f));
  }
  found = std::move(kept);

  // Names: the one given, else the last component; equal ones and "hakarin" take the
  // component before it too.
  std::vector<std::pair<std::string, std::string>> components;
  for (const Found& f : found)
    components.push_back(LastComponents(f.path));
  pcs.clear();
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string name = found[i].given;
    if (name.empty()) {
      const auto& [last, before] = components[i];
      bool shared = last == "hakarin";
      for (std::size_t j = 0; j < found.size(); ++j) {
        if (j != i && found[j].given.empty() && components[j].first == last)
          shared = true;
      }
      name = shared && !before.empty() ? before + "/" + last : last;
    }
    pcs.push_back({name, found[i].path});
  }
  for (const Again& a : again) {
    err << kProgram << ": " << Utf8(a.path) << " は " << Utf8(pcs[a.first].path)
        << " と同じディレクトリです。一度だけ、PC " << pcs[a.first].name << " として読みます\n";
  }
  for (std::size_t i = 0; i < pcs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (pcs[i].name == pcs[j].name) {
        err << kProgram << ": PC の名前が重なっています: " << pcs[i].name
            << "（--dir NAME=DIR で別の名前を付けてください）\n";
        return kExitBadArguments;
      }
    }
  }
  return kExitOk;
}

ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const std::string& defaultDir) {
  CLI::App app("月ごとの使用時間を、時間情報表示の画面と同じページで表示します。", kProgram);
  cli::UseJapaneseTexts(app);

  // Every option takes its last value. One given without a value reads as an empty one,
  // which the checks below refuse with a message of their own.
  std::vector<std::string> dirs;
  std::string dirsParent;
  std::string page;
  std::string format = "text";
  std::string month;
  bool all = false;
  bool days = false;
  bool bom = false;
  CLI::Option* dirOption = app.add_option(
      "--dir", dirs,
      "ログと HK.ini のあるディレクトリ（既定: " + defaultDir +
          "）。何度でも指定でき、1つが1台の PC です（NAME=DIR で PC の名前を付けられます。"
          "設定は最初のディレクトリの HK.ini）");
  CLI::Option* dirsOption = app.add_option(
      "--dirs", dirsParent,
      "PARENT の下の、ログのあるディレクトリをすべて PC として読みます（--dir の後に、名前の順）");
  CLI::Option* pageOption = app.add_option("--page", page, "表示するページ（既定: 1）");
  app.add_flag("--all", all, "月のすべてのページと合計を表示します")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--days", days, "月の日付ごとの合計を表示します（その日に始まった行の経過時間の和）")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--bom", bom,
               "CSV の前に UTF-8 のバイト順マークを付けます（表計算ソフトが日本語を正しく読むため。"
               "--format csv のときだけ）")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* formatOption = app.add_option(
      "--format", format, "出力の形式: text、csv、json、svg（月全体の図。既定: text）");
  for (const auto& [option, type] :
       {std::pair{dirsOption, "PARENT"}, {pageOption, "N"}, {formatOption, "FORMAT"}}) {
    option->type_name(type)->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  // One directory each time --dir is given; every one is kept.
  dirOption->type_name("DIR")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->expected(0, 1)
      ->allow_extra_args(false);
  app.add_option("YYYYMM", month, "表示する月、6桁の数字（既定: 今月）")->type_name("");
  app.failure_message([&month](const CLI::App* failed, const CLI::Error& e) {
    const auto extras = [&month](const std::vector<std::string>& e) {
      return ExtrasReason(e, month);
    };
    return std::string(kProgram) + ": " + cli::FailureReason(*failed, e, extras) + "\n（使い方は " +
           kProgram + " --help で表示します）\n";
  });

  ParsedArguments parsed;
  Request& r = parsed.request;
  try {
    cli::Parse(app, arguments);

    if (dirOption->count() > dirs.size() ||
        std::any_of(dirs.begin(), dirs.end(), [](const std::string& d) { return d.empty(); }))
      throw Bad("--dir にディレクトリを指定してください");
    r.dirs = dirs;
    if (dirsOption->count() > 0 && dirsParent.empty())
      throw Bad("--dirs にディレクトリを指定してください");
    r.dirsParent = dirsParent;

    if (format == "text") {
      r.format = Format::kText;
    } else if (format == "csv") {
      r.format = Format::kCsv;
    } else if (format == "json") {
      r.format = Format::kJson;
    } else if (format == "svg") {
      r.format = Format::kSvg;
    } else {
      throw Bad("--format は text、csv、json、svg のいずれかです: " + format);
    }

    r.all = all;
    r.days = days;
    if (bom && r.format != Format::kCsv)
      throw Bad("--bom は --format csv のときだけ指定できます");
    r.bom = bom;
    if (days && r.format == Format::kSvg)
      throw Bad("--days と --format svg は同時に指定できません（図には日ごとの合計があります）");
    if (pageOption->count() > 0) {
      if (all)
        throw Bad("--page と --all は同時に指定できません");
      // The totals of the dates and the picture are of the whole month.
      if (days)
        throw Bad("--page と --days は同時に指定できません");
      if (r.format == Format::kSvg)
        throw Bad("--page と --format svg は同時に指定できません");
      const auto number = cli::WholeNumberIn(page, 1, std::numeric_limits<std::int32_t>::max());
      if (!number)
        throw Bad("--page には1以上の整数を指定してください: " + page);
      r.page = *number;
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

namespace {

// A full disk or a closed pipe: the output is not all there, and the caller must know.
int Flushed(std::ostream& out, std::ostream& err) {
  if (!out.flush()) {
    err << kProgram << ": 出力を書き込めません\n";
    return kExitOutputFailed;
  }
  return kExitOk;
}

// The target of the directory's hakarin.ini with its days off, for --days; what does not
// read is told on `err`. The rule points into `holidays`.
TargetRule LoadTargetRule(FileSystem& fs, const std::filesystem::path& dir, const Clock& clock,
                          const Request& request, Holidays& holidays, std::ostream& err) {
  const ProgramSettingsFile::Loaded settings = ProgramSettingsFile(fs, dir).Load();
  for (const std::string& problem : settings.problems)
    err << kProgram << ": " << problem << '\n';
  if (settings.values.targetMinutes <= 0)
    return {};
  HolidaysLoad load = LoadHolidays(fs, dir, request.decodeShiftJis);
  for (const std::string& problem : load.problems)
    err << kProgram << ": " << problem << '\n';
  holidays = std::move(load.days);
  const LocalDateTime now = clock.Now();
  return TargetRuleOf(settings.values, &holidays, now.year, now.month, now.day);
}

}  // namespace

int RunReport(MainModule& module, const Request& request, int currentYear, std::ostream& out,
              std::ostream& err) {
  WarnOfConflictCopies(module.programDir(), request.month, err);
  // As the report window before each page: the log first, then the settings; but nothing
  // is written into the directory, which may be another PC's.
  const MainModule::MonthLoad loaded =
      module.LoadMonthForReport(request.month, MainModule::MissingSettings::kUseDefaults);
  if (loaded.outcome == ReadOutcome::kNotFound) {
    err << kNoDataMessage << '\n';
    return kExitNoData;
  }
  if (loaded.outcome == ReadOutcome::kUnreadable) {
    err << kProgram << ": " << loaded.logError << '\n';
    return kExitUnreadableLog;
  }
  if (!loaded.settingsStatus) {
    err << kProgram << ": " << loaded.settingsStatus.message() << '\n';
  }

  Holidays holidays;
  const TargetRule rule = request.days ? LoadTargetRule(module.fileSystem(), module.programDir(),
                                                        module.clock(), request, holidays, err)
                                       : TargetRule{};

  // The totals of the dates and the picture take every page of the month.
  const bool wholeMonth = request.all || request.days || request.format == Format::kSvg;
  if (request.bom)
    out << kByteOrderMark;
  const std::unique_ptr<OutputWriter> writer =
      request.days
          ? MakeDayTotalsWriter(out, request.format, request.month, loaded.settings, {}, rule)
          : MakePagesWriter(out, request.format, request.month, loaded.settings, request.all);
  WalkPages(loaded.log, loaded.settings, currentYear, request.page, wholeMonth,
            [&writer](const NumberedPage& page) { writer->Add(page); });
  writer->Finish();
  return Flushed(out, err);
}

int WriteHelp(const std::string& help, std::ostream& out, std::ostream& err) {
  out << help;
  return Flushed(out, err);
}

int RunSeveralReport(const std::vector<PcDirectory>& pcs, const Clock& clock, FileSystem& fs,
                     const Request& request, int currentYear, std::ostream& out,
                     std::ostream& err) {
  std::vector<PcRow> rows;
  std::vector<std::string> names;
  Settings settings = kDefaultSettings;
  bool anyLog = false;
  for (std::size_t i = 0; i < pcs.size(); ++i) {
    names.push_back(pcs[i].name);
    WarnOfConflictCopies(pcs[i].path, request.month, err);
    MainModule module(pcs[i].path, clock, fs);
    if (i == 0) {
      // The settings are the first directory's, whether or not it holds this month.
      const SettingsFile::Loaded first = SettingsFile(fs, pcs[i].path).LoadOrDefaults();
      if (!first.status)
        err << kProgram << ": " << first.status.message() << '\n';
      settings = first.values;
    }
    const MainModule::MonthLoad loaded =
        module.LoadMonthForReport(request.month, MainModule::MissingSettings::kUseDefaults);
    if (loaded.outcome == ReadOutcome::kUnreadable) {
      err << kProgram << ": " << loaded.logError << '\n';
      return kExitUnreadableLog;
    }
    if (loaded.outcome != ReadOutcome::kOk)
      continue;
    anyLog = true;
    AppendPcRows(rows, loaded.log, settings, currentYear, static_cast<std::int32_t>(i));
  }
  if (!anyLog) {
    err << kNoDataMessage << '\n';
    return kExitNoData;
  }
  OrderByStart(rows);
  Holidays holidays;
  const TargetRule rule = request.days
                              ? LoadTargetRule(fs, pcs.front().path, clock, request, holidays, err)
                              : TargetRule{};

  const bool wholeMonth = request.all || request.days || request.format == Format::kSvg;
  if (request.bom)
    out << kByteOrderMark;
  const std::unique_ptr<OutputWriter> writer =
      request.days
          ? MakeDayTotalsWriter(out, request.format, request.month, settings, names, rule)
          : MakePagesWriter(out, request.format, request.month, settings, request.all, names);
  WalkPcPages(rows, request.page, wholeMonth,
              [&writer](const NumberedPage& page) { writer->Add(page); });
  writer->Finish();
  return Flushed(out, err);
}

}  // namespace hakarin::report_tool
