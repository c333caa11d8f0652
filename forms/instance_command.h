// The commands a later start hands to the running instance (hakarin --show
// report|days|options|about|quit): their words and what the instance does for each. How the
// command line is read is app/command_line.h; how a command travels between the two
// processes is the back end's (qt/instance_channel.h, win32/instance_command.h).
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace hakarin::forms {

// What `--show` asks for: a window of the running instance, or its end.
enum class InstanceCommand { kReport, kOptions, kAbout, kQuit, kDays };

// The command a word names ("report", "options", "about", "quit", "days"); nothing for any
// other.
std::optional<InstanceCommand> ParseInstanceCommand(std::string_view word);
// The word that names `command`.
std::string_view InstanceCommandWord(InstanceCommand command);

// What the running instance does for each command.
struct InstanceCommandHandlers {
  std::function<void()> report;
  std::function<void()> options;
  std::function<void()> about;
  std::function<void()> quit;
  std::function<void()> days;
};
void RunInstanceCommand(InstanceCommand command, const InstanceCommandHandlers& handlers);

}  // namespace hakarin::forms
