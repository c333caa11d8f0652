#include "win32/program.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/start.h"
#include "core/notice.h"
#include "win32/idle_watch.h"
#include "win32/instance_command.h"
#include "win32/message_box.h"
#include "win32/text.h"
#include "win32/tray_window.h"

// The Windows program: the tray window and the other windows in Win32, no Qt.
namespace hakarin::win32 {
namespace {

// How long a later start that hands over quit waits for the instance's end.
constexpr std::chrono::milliseconds kInstanceEndWait{15000};

// The run's hidden tray window. The commands of later starts, the computer's sleep and
// wake and the screen's lock come to the window itself as messages.
class Win32TrayRun final : public TrayRun {
 public:
  explicit Win32TrayRun(MainModule& module)
      : module_(module), window_(module, ::GetModuleHandleW(nullptr)) {}

  forms::FormInitForm& tray() override { return window_.form(); }

  void AnswerSaveDialogsWith(std::string path) override {
    window_.setSaveDialog(
        [path](HWND, const forms::SaveFileRequest&) { return std::optional<std::string>(path); });
  }

  // Windows ends the process only through the window's messages, which unload the form.
  void KeepEndOnAbruptExit() override {}
  // The icon comes back with a restarted shell (TaskbarCreated).
  void TellIconUnseen() override {}
  // The window takes WM_COPYDATA from its making.
  void ListenForCommands() override {}

  void RunCommandLater(forms::InstanceCommand command) override {
    window_.RunLater([this, command] { tray().RunCommand(command); });
  }

  void KeepAliveNote(std::chrono::milliseconds interval) override {
    window_.KeepAliveNote(interval);
  }

  // WM_POWERBROADCAST comes to the window unasked.
  void WatchSleep() override {}

  void WatchScreenLocks() override {
    if (!window_.WatchScreenLocks() && module_.followsLocks())
      Notice("画面のロックを知ることができないため、離席は記録されません");
  }

  // The last input's moment when the threshold would be reached, then the first input.
  IdleSource& WatchIdle() override {
    idleWatch_ = std::make_unique<IdleWatchW32>(
        window_.hwnd(),
        IdleWatchW32::Handlers{[this](std::chrono::seconds idleFor) { tray().UserIdle(idleFor); },
                               [this] { tray().UserInput(); }});
    window_.setIdleWatch(idleWatch_.get());
    return *idleWatch_;
  }

  int RunLoop() override { return window_.Run(); }

  void Unwatch() override { window_.setIdleWatch(nullptr); }

 private:
  MainModule& module_;
  TrayWindowW32 window_;
  std::unique_ptr<IdleWatchW32> idleWatch_;
};

}  // namespace

// Quit returns once the instance has ended (recorded END): the installer runs it before it
// replaces or removes the program's files.
int Win32Toolkit::HandOver(const std::filesystem::path&, forms::InstanceCommand command) {
  const Status sent = SendInstanceCommand(
      forms::InstanceCommandWord(command), kInstanceStartWait,
      command == forms::InstanceCommand::kQuit ? kInstanceEndWait : std::chrono::milliseconds{});
  if (!sent)
    Notice(sent.message());
  return sent ? 0 : 1;
}

// The desktop is always there.
bool Win32Toolkit::PrepareDisplay() {
  return true;
}

void Win32Toolkit::ShowRefusal(const forms::BoxRequest& box) {
  ShowMessageBox(nullptr, box);
}

std::optional<std::string> Win32Toolkit::SaveAnswerForTests() const {
  const DWORD n = ::GetEnvironmentVariableW(L"HAKARIN_TEST_SAVE_AS", nullptr, 0);
  if (n <= 1)
    return std::nullopt;
  std::wstring answer(n, L'\0');
  answer.resize(::GetEnvironmentVariableW(L"HAKARIN_TEST_SAVE_AS", answer.data(), n));
  return Utf8(answer);
}

std::unique_ptr<TrayRun> Win32Toolkit::MakeTray(MainModule& module, const std::filesystem::path&,
                                                const platform::InstanceLock&) {
  return std::make_unique<Win32TrayRun>(module);
}

}  // namespace hakarin::win32
