/*
 * Turns the program's arguments into a CommandLine and holds the text that --help prints. CLI11
 * splits the arguments first, then the values of --show and --alive-interval are checked by hand.
 * A refusal from either step is thrown as a CLI11 error and ends in one catch, so the caller gets
 * no exception for it but a filled `error`, to be tested before the other fields.
 */
#include "app/command_line.h"

#include <algorithm>

#include "cli/cli_support.h"

namespace hakarin {
namespace {

constexpr std::string_view kShow = "--show";
// The longest interval of the alive note that --alive-interval takes: a day.
constexpr int kMaxIntervalSeconds = 24 * 60 * 60;

// Wording for the two --show messages only: forms::ParseInstanceCommand decides what is accepted,
// so a new command must be added here and in UsageText as well.
std::string WordsAllowed() {
  return "report、days、options、about、quit";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
  const std::vector<std::string> arguments(args.begin(), args.end());
  CLI::App app("", "hakarin");
  // --help is an ordinary flag here: the usage text is the program's own, and a wrong
  // argument beside it is still refused.
  app.set_help_flag();
  CommandLine out;
  std::vector<std::string> words;
  std::string interval;
  // TakeAll keeps the words of a repeated --show, so that the size check after parsing can refuse
  // it with its own message.
  CLI::Option* showOption = app.add_option(std::string(kShow), words)
                                ->expected(0, 1)
                                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("-h,--help", out.help);
  bool noSleepRecords = false;
  app.add_flag("--no-sleep-records", noSleepRecords);
  CLI::Option* intervalOption = app.add_option("--alive-interval", interval)->expected(0, 1);
  app.add_flag("--away-in-seconds", out.awayInSeconds);
  app.add_flag("--idle-in-seconds", out.idleInSeconds);
  try {
    cli::Parse(app, arguments);
    if (words.size() > 1)
      throw CLI::ValidationError("--show は一度しか指定できません");
    if (showOption->count() > 0) {
      const std::string& word = words.empty() ? std::string() : words.front();
      // "--show" alone and "--show=" both leave an empty word; only the first lacks one.
      const bool joined =
          std::find(arguments.begin(), arguments.end(), "--show=") != arguments.end();
      if (word.empty() && !joined)
        throw CLI::ValidationError("--show の後に " + WordsAllowed() +
                                   " のどれかを指定してください");
      out.show = forms::ParseInstanceCommand(word);
      if (!out.show)
        throw CLI::ValidationError("--show に指定できるのは " + WordsAllowed() + " です: " + word);
    }
    out.sleepRecords = !noSleepRecords;
    // The count tells an option that was left out from one given without a value, which leaves
    // `interval` empty and must still be checked.
    if (intervalOption->count() > 0) {
      const auto seconds = cli::WholeNumberIn(interval, 1, kMaxIntervalSeconds);
      if (!seconds) {
        throw CLI::ValidationError("--alive-interval には1から" +
                                   std::to_string(kMaxIntervalSeconds) +
                                   "までの秒数を指定してください: " + interval);
      }
      out.aliveInterval = std::chrono::seconds(*seconds);
    }
  } catch (const CLI::ParseError& e) {
    // Drops what was already filled in: with "--away-in-seconds --show" the flag is set before the
    // missing word is noticed.
    out = CommandLine{};
    out.error = cli::FailureReason(app, e, [](const std::vector<std::string>& extras) {
      return "この引数は使えません: " + (extras.empty() ? std::string() : extras.front());
    });
  }
  return out;
}

// Fixed text, not built from the options registered above, so a changed option has to be changed
// here by hand.
std::string UsageText() {
  return "使い方: hakarin [--show report|days|options|about|quit] [--no-sleep-records]\n"
         "\n"
         "通知領域にアイコンを置き、起動で START を、終了で END を記録します。\n"
         "すでに起動しているときは、次のコマンドをそちらに渡して終わります。\n"
         "起動していないときは、普通に起動してからそのコマンドを実行します。\n"
         "\n"
         "  --show report   時間情報表示を開く\n"
         "  --show days     日ごとの使用時間を開く\n"
         "  --show options  オプションを開く\n"
         "  --show about    ＨＫＲについてを開く\n"
         "  --show quit     起動しているＨＫＲを終了する（起動していなければ何もしない）\n"
         "  --no-sleep-records\n"
         "                  スリープや休止状態の間も使用中として数える（スリープの前に END を、\n"
         "                  復帰の後に START を記録しない）\n"
         "  -h, --help      この説明を表示する\n";
}

}  // namespace hakarin
