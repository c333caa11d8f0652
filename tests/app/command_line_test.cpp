// The command line of the tray program and the commands a later start hands over.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace hakarin {
namespace {

// One command line and what parsing it must give. The cases fill the members by position, so a
// case that sets a late member also has to spell out the ones before it: an alive interval needs
// sleepRecords written first. The views in args point at string literals, which outlive the copies
// GoogleTest keeps of the cases.
struct ParseCase {
  const char* name;
  std::vector<std::string_view> args;
  std::optional<forms::InstanceCommand> show;
  bool help;
  const char* errorPart;  // nullptr: understood
  // From here on the defaults stand for an option that was not given, so a case without these
  // options can stop at errorPart.
  bool sleepRecords = true;
  std::optional<std::chrono::seconds> aliveInterval = std::nullopt;
  bool awayInSeconds = false;
  bool idleInSeconds = false;
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ArgumentsGiveTheCommandOrSayWhatIsWrong) {
  const ParseCase& c = GetParam();
  const CommandLine out = ParseCommandLine(c.args);
  // errorPart decides which half of the case counts. With nullptr the error must be empty and all
  // the other results must match.
  if (c.errorPart == nullptr) {
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.show, c.show);
    EXPECT_EQ(out.help, c.help);
    EXPECT_EQ(out.sleepRecords, c.sleepRecords);
    EXPECT_EQ(out.aliveInterval, c.aliveInterval);
    EXPECT_EQ(out.awayInSeconds, c.awayInSeconds);
    EXPECT_EQ(out.idleInSeconds, c.idleInSeconds);
  } else {
    // For a refused command line the message alone is compared; the show and help values of such a
    // case are not looked at. A part is enough to match, and where it ends in the argument, as in
    // "です: Report", it also pins that the message quotes what was typed. The whole message is
    // printed on a mismatch.
    EXPECT_NE(out.error.find(c.errorPart), std::string::npos) << out.error;
  }
}

// The cases cover both spellings of an option with a value, "--show about" and "--show=about", and
// the limits of the alive interval: 86400 passes, while 0 and 86401 are refused. "Report" is
// refused because the case of a word matters. A wrong argument is reported even after -h.
// GoogleTest builds the test names from the name member, so each must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{"none", {}, std::nullopt, false, nullptr},
        ParseCase{"report", {"--show", "report"}, forms::InstanceCommand::kReport, false, nullptr},
        ParseCase{
            "options", {"--show", "options"}, forms::InstanceCommand::kOptions, false, nullptr},
        ParseCase{"about", {"--show", "about"}, forms::InstanceCommand::kAbout, false, nullptr},
        ParseCase{"quit", {"--show", "quit"}, forms::InstanceCommand::kQuit, false, nullptr},
        ParseCase{"joined", {"--show=about"}, forms::InstanceCommand::kAbout, false, nullptr},
        ParseCase{"help", {"--help"}, std::nullopt, true, nullptr},
        ParseCase{"short_help", {"-h"}, std::nullopt, true, nullptr},
        ParseCase{"help_beside_show",
                  {"--show", "quit", "-h"},
                  forms::InstanceCommand::kQuit,
                  true,
                  nullptr},
        ParseCase{"word_missing", {"--show"}, std::nullopt, false, "--show の後に"},
        ParseCase{"empty_joined_word", {"--show="}, std::nullopt, false, "です: "},
        ParseCase{"unknown_word", {"--show", "Report"}, std::nullopt, false, "です: Report"},
        ParseCase{"unknown_option",
                  {"--shwo", "report"},
                  std::nullopt,
                  false,
                  "この引数は使えません: --shwo"},
        ParseCase{"stray_word", {"report"}, std::nullopt, false, "この引数は使えません: report"},
        ParseCase{"twice", {"--show", "report", "--show=about"}, std::nullopt, false, "一度しか"},
        ParseCase{"no_sleep_records", {"--no-sleep-records"}, std::nullopt, false, nullptr, false},
        ParseCase{"no_sleep_records_with_show",
                  {"--show", "report", "--no-sleep-records"},
                  forms::InstanceCommand::kReport,
                  false,
                  nullptr,
                  false},
        ParseCase{"alive_interval",
                  {"--alive-interval", "2"},
                  std::nullopt,
                  false,
                  nullptr,
                  true,
                  std::chrono::seconds(2)},
        ParseCase{"alive_interval_joined",
                  {"--alive-interval=86400"},
                  std::nullopt,
                  false,
                  nullptr,
                  true,
                  std::chrono::seconds(86400)},
        ParseCase{"alive_interval_zero", {"--alive-interval", "0"}, std::nullopt, false, "秒数"},
        ParseCase{"alive_interval_past_a_day",
                  {"--alive-interval", "86401"},
                  std::nullopt,
                  false,
                  "秒数"},
        ParseCase{"alive_interval_not_a_number",
                  {"--alive-interval", "5s"},
                  std::nullopt,
                  false,
                  "秒数を指定してください: 5s"},
        ParseCase{"away_in_seconds",
                  {"--away-in-seconds", "--alive-interval=1"},
                  std::nullopt,
                  false,
                  nullptr,
                  true,
                  std::chrono::seconds(1),
                  true},
        ParseCase{"idle_in_seconds",
                  {"--idle-in-seconds"},
                  std::nullopt,
                  false,
                  nullptr,
                  true,
                  std::nullopt,
                  false,
                  true},
        ParseCase{"alive_interval_missing", {"--alive-interval"}, std::nullopt, false, "秒数"},
        ParseCase{"help_beside_a_wrong_argument",
                  {"-h", "--bogus"},
                  std::nullopt,
                  false,
                  "この引数は使えません: --bogus"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties three things together for each command: its word, the command parsed back from that word,
// and the handler it runs.
TEST(InstanceCommand, EveryCommandHasItsWordAndRunsItsOwnHandler) {
  std::vector<std::string> ran;
  // The handlers are given by position, and each notes the word of the command it belongs to. Two
  // handlers in swapped places would therefore show up as a wrong word below.
  const forms::InstanceCommandHandlers handlers{
      [&] { ran.push_back("report"); }, [&] { ran.push_back("options"); },
      [&] { ran.push_back("about"); },  [&] { ran.push_back("quit"); },
      [&] { ran.push_back("days"); },
  };
  // The list is written out by hand: a new command is tested only once it is added here, with its
  // handler above.
  for (const auto command : {forms::InstanceCommand::kReport, forms::InstanceCommand::kOptions,
                             forms::InstanceCommand::kAbout, forms::InstanceCommand::kQuit,
                             forms::InstanceCommand::kDays}) {
    const std::string_view word = forms::InstanceCommandWord(command);
    EXPECT_EQ(forms::ParseInstanceCommand(word), command) << word;
    // Without this the words of the earlier commands would still be in the list, and the
    // comparison with a single word would fail from the second command on.
    ran.clear();
    forms::RunInstanceCommand(command, handlers);
    // Comparing the whole list catches a command that runs no handler or more than one, as well as
    // the wrong one.
    EXPECT_EQ(ran, std::vector<std::string>{std::string(word)});
  }
  EXPECT_EQ(forms::ParseInstanceCommand(""), std::nullopt);
  // The word must match exactly; a trailing space is not trimmed away.
  EXPECT_EQ(forms::ParseInstanceCommand("report "), std::nullopt);
  // A handler left out does nothing.
  forms::RunInstanceCommand(forms::InstanceCommand::kQuit, forms::InstanceCommandHandlers{});
}

}  // namespace
}  // namespace hakarin
