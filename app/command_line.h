// The program's command line, and the commands a later start hands to the running
// instance (hakarin --show report|options|about|quit). Standard library and CLI11 only:
// the way a command travels between the two processes is the platform layer's
// (InstanceChannel).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hakarin {

// What `--show` asks for: a window of the running instance, or its end.
enum class InstanceCommand { kReport, kOptions, kAbout, kQuit };

// The command a word names ("report", "options", "about", "quit"); nothing for any other.
std::optional<InstanceCommand> ParseInstanceCommand(std::string_view word);
// The word that names `command`.
std::string_view InstanceCommandWord(InstanceCommand command);

struct CommandLine {
  std::optional<InstanceCommand> show;
  bool help = false;
  // END when the computer goes to sleep, START when it wakes; --no-sleep-records: neither.
  bool sleepRecords = true;
  // How often the alive note is rewritten, when --alive-interval gives it (for measuring
  // the program's cost over a few intervals; not in --help).
  std::optional<std::chrono::seconds> aliveInterval;
  // --away-in-seconds: away_after_minutes counts seconds (for measurements and tests only;
  // not in --help).
  bool awayInSeconds = false;
  // Why the arguments were refused (Japanese, for stderr); empty when they were understood.
  std::string error;
};

// The arguments after the program's name: `--show WORD` (or `--show=WORD`),
// `--no-sleep-records`, `-h` / `--help`, or nothing.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args);
// The usage text of --help.
std::string UsageText();

// What the running instance does for each command.
struct InstanceCommandHandlers {
  std::function<void()> report;
  std::function<void()> options;
  std::function<void()> about;
  std::function<void()> quit;
};
void RunInstanceCommand(InstanceCommand command, const InstanceCommandHandlers& handlers);

}  // namespace hakarin
