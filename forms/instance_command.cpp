#include "forms/instance_command.h"

#include <array>
#include <cstddef>
#include <utility>

namespace hakarin::forms {
namespace {

constexpr std::array<std::pair<InstanceCommand, std::string_view>, 5> kWords = {{
    {InstanceCommand::kReport, "report"},
    {InstanceCommand::kDays, "days"},
    {InstanceCommand::kOptions, "options"},
    {InstanceCommand::kAbout, "about"},
    {InstanceCommand::kQuit, "quit"},
}};

}  // namespace

std::optional<InstanceCommand> ParseInstanceCommand(std::string_view word) {
  for (const auto& [command, w] : kWords) {
    if (w == word)
      return command;
  }
  return std::nullopt;
}

std::string_view InstanceCommandWord(InstanceCommand command) {
  for (const auto& [c, w] : kWords) {
    if (c == command)
      return w;
  }
  return {};
}

void RunInstanceCommand(InstanceCommand command, const InstanceCommandHandlers& handlers) {
  // In the order of InstanceCommand.
  static constexpr std::array kHandlers = {
      &InstanceCommandHandlers::report, &InstanceCommandHandlers::options,
      &InstanceCommandHandlers::about, &InstanceCommandHandlers::quit,
      &InstanceCommandHandlers::days};
  // The enumerator's value is the index: kDays is 4 and picks the last entry. An enumerator
  // inserted without its entry at the same place would run another command's handler.
  const std::function<void()>& handler = handlers.*kHandlers[static_cast<std::size_t>(command)];
  // Calling an empty std::function throws, so a command without a handler does nothing.
  if (handler)
    handler();
}

}  // namespace hakarin::forms
