// The program's command line (hakarin [--show report|days|options|about|quit] ...), read with
// CLI11. The commands it names are the forms' (forms/instance_command.h).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/instance_command.h"

namespace hakarin {

struct CommandLine {
  std::optional<forms::InstanceCommand> show;
  bool help = false;
  // END when the computer goes to sleep, START when it wakes; --no-sleep-records: neither.
  bool sleepRecords = true;
  // How often the alive note is rewritten, when --alive-interval gives it (for measuring
  // the program's cost over a few intervals; not in --help).
  std::optional<std::chrono::seconds> aliveInterval;
  // --away-in-seconds: away_after_minutes counts seconds (for measurements and tests only;
  // not in --help).
  bool awayInSeconds = false;
  // --idle-in-seconds: idle_after_minutes counts seconds (the same).
  bool idleInSeconds = false;
  // Why the arguments were refused (Japanese, for stderr); empty when they were understood.
  std::string error;
};

// The arguments after the program's name: `--show WORD` (or `--show=WORD`),
// `--no-sleep-records`, `-h` / `--help`, or nothing.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args);
// The usage text of --help.
std::string UsageText();

}  // namespace hakarin
