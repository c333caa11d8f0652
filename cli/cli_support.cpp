/*
 * Wraps CLI11 so that a program can parse its arguments, word a failure in Japanese and read a
 * number strictly. Parse comes before FailureReason, which takes the leftover arguments from the
 * same app.
 */
#include "cli/cli_support.h"

#include <charconv>

namespace hakarin::cli {

void UseJapaneseTexts(CLI::App& app) {
  const auto formatter = app.get_formatter();
  formatter->label("Usage", "使い方");
  formatter->label("OPTIONS", "オプション");
  formatter->label("Positionals", "引数");
  // Defaults reach only options added later, the help flag below among them, so this runs before a
  // program adds its own.
  app.option_defaults()->group("オプション");
  app.set_help_flag("-h,--help", "この説明を表示します");
}

std::string FailureReason(const CLI::App& app, const CLI::Error& e, const ExtrasReason& extras) {
  switch (static_cast<CLI::ExitCodes>(e.get_exit_code())) {
    case CLI::ExitCodes::ValidationError:
      return e.what();
    case CLI::ExitCodes::ExtrasError:
      return extras(app.remaining());
    default:
      return std::string("引数を読み取れません: ") + e.what();
  }
}

void Parse(CLI::App& app, const std::vector<std::string>& arguments) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  app.parse(reversed);
}

std::optional<std::int32_t> WholeNumberIn(const std::string& text, std::int32_t lo,
                                          std::int32_t hi) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  // Empty text sets ec, so the check below stops before front(); 10s leaves at short of end.
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes a leading minus sign; a number here is digits alone.
  if (ec != std::errc() || at != end || text.front() == '-' || value < lo || value > hi)
    return std::nullopt;
  return value;
}

}  // namespace hakarin::cli
