#include "app/command_line.h"

#include <array>
#include <utility>

namespace hakarin {
namespace {

constexpr std::array<std::pair<InstanceCommand, std::string_view>, 4> kWords = {{
    {InstanceCommand::kReport, "report"},
    {InstanceCommand::kOptions, "options"},
    {InstanceCommand::kAbout, "about"},
    {InstanceCommand::kQuit, "quit"},
}};

constexpr std::string_view kShow = "--show";

std::string WordsAllowed() {
  return "report、options、about、quit";
}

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

CommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
  CommandLine out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      out.help = true;
      continue;
    }
    std::optional<std::string_view> word;
    if (arg == kShow) {
      if (i + 1 >= args.size()) {
        out.error = "--show の後に " + WordsAllowed() + " のどれかを指定してください";
        return out;
      }
      word = args[++i];
    } else if (arg.size() > kShow.size() && arg.substr(0, kShow.size() + 1) == "--show=") {
      word = arg.substr(kShow.size() + 1);
    } else {
      out.error = "この引数は使えません: " + std::string(arg);
      return out;
    }
    if (out.show) {
      out.error = "--show は一度しか指定できません";
      return out;
    }
    out.show = ParseInstanceCommand(*word);
    if (!out.show) {
      out.error = "--show に指定できるのは " + WordsAllowed() + " です: " + std::string(*word);
      return out;
    }
  }
  return out;
}

std::string UsageText() {
  return "使い方: hakarin [--show report|options|about|quit]\n"
         "\n"
         "通知領域にアイコンを置き、起動で START を、終了で END を記録します。\n"
         "すでに起動しているときは、次のコマンドをそちらに渡して終わります。\n"
         "起動していないときは、普通に起動してからそのコマンドを実行します。\n"
         "\n"
         "  --show report   時間情報表示を開く\n"
         "  --show options  オプションを開く\n"
         "  --show about    ＨＫＲについてを開く\n"
         "  --show quit     起動しているＨＫＲを終了する（起動していなければ何もしない）\n"
         "  -h, --help      この説明を表示する\n";
}

void RunInstanceCommand(InstanceCommand command, const InstanceCommandHandlers& handlers) {
  // In the order of InstanceCommand.
  static constexpr std::array kHandlers = {
      &InstanceCommandHandlers::report, &InstanceCommandHandlers::options,
      &InstanceCommandHandlers::about, &InstanceCommandHandlers::quit};
  const std::function<void()>& handler = handlers.*kHandlers[static_cast<std::size_t>(command)];
  if (handler)
    handler();
}

}  // namespace hakarin
