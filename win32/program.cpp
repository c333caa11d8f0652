// The Windows program: the tray window and the other windows in Win32, no Qt.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "app/start.h"
#include "core/main_module.h"
#include "core/notice.h"
#include "forms/tray_form.h"
#include "platform/console.h"
#include "platform/os.h"
#include "platform/text_encoding.h"
#include "win32/idle_watch.h"
#include "win32/instance_command.h"
#include "win32/message_box.h"
#include "win32/text.h"
#include "win32/tray_window.h"

namespace hakarin {
namespace {

// How long a later start that hands over quit waits for the instance's end.
constexpr std::chrono::milliseconds kInstanceEndWait{15000};

// A program without a console of its own writes to the streams it was given; started from
// a console, to that console.
void ReachTheConsole() {
  if (::GetStdHandle(STD_ERROR_HANDLE) == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    static_cast<void>(std::freopen("CONOUT$", "w", stdout));  // best effort: no console, no text
    static_cast<void>(std::freopen("CONOUT$", "w", stderr));
  }
  platform::WriteStandardStreamsAsBytes();
}

// The start cannot record: no directory for the files can be had, or no lock on it (so
// another instance could be recording beside this one unseen). Says why on stderr and in a
// box.
int RefuseToStart(const std::string& why) {
  const forms::BoxRequest box = forms::CannotStartMessage(why);
  Notice(box.prompt);
  win32::ShowMessageBox(nullptr, box);
  return kExitCannotRecord;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  ReachTheConsole();
  // The windows are laid out in the screen's own pixels, the fonts drawn at its resolution.
  ::SetProcessDPIAware();

  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  Start start = PrepareStart({args.begin(), args.end()});
  switch (start.next) {
    case Start::Next::kExit:
      return start.exitCode;
    case Start::Next::kHandOver: {
      // Quit returns once the instance has ended (recorded END): the installer runs it
      // before it replaces or removes the program's files.
      const InstanceCommand command = *start.commandLine.show;
      const Status sent = win32::SendInstanceCommand(
          InstanceCommandWord(command), kInstanceStartWait,
          command == InstanceCommand::kQuit ? kInstanceEndWait : std::chrono::milliseconds{});
      if (!sent)
        Notice(sent.message());
      return sent ? 0 : 1;
    }
    case Start::Next::kRefuse:
      return RefuseToStart(start.refusal);
    case Start::Next::kRun:
      break;
  }

  platform::SystemClock clock;
  const std::unique_ptr<RunningClock> running = MakeRunningClock();
  platform::OsFileSystem fs;
  // Every file of the run in the directory that was locked, even should it be moved away.
  fs.HoldDirectory(start.dir, *start.lock);
  MainModule module(start.dir, clock, fs, running.get());
  module.setShiftJisDecoder(platform::ShiftJisToUtf8);
  // The END of a run that stopped without one, then START.
  const MainModule::RunStart run = BeginRun(module, start.commandLine);

  win32::TrayWindowW32 window(module, ::GetModuleHandleW(nullptr));
  // For the tests of the whole program, which cannot type into a file dialog reliably:
  // HAKARIN_TEST_SAVE_AS answers every save dialog with the path it names.
  if (const DWORD n = ::GetEnvironmentVariableW(L"HAKARIN_TEST_SAVE_AS", nullptr, 0); n > 1) {
    std::wstring answer(n, L'\0');
    answer.resize(::GetEnvironmentVariableW(L"HAKARIN_TEST_SAVE_AS", answer.data(), n));
    window.setSaveDialog([path = win32::Utf8(answer)](HWND, const forms::SaveFileRequest&) {
      return std::optional<std::string>(path);
    });
  }
  forms::TrayForm& tray = window.form();
  // Told on stderr at once; the box waits for the message loop, where every stop road
  // still records END while it is open.
  tray.ReportRunStartLater(run);
  tray.FormLoad();
  // The last moment the program was seen alive, for the next start should this run stop
  // without END. The computer's sleep and wake come to the hidden window itself.
  window.KeepAliveNote(AliveNoteInterval(start.commandLine));
  // The screen's lock: one long enough to count as away ends the period.
  if (!window.WatchScreenLocks() && module.followsLocks())
    Notice("画面のロックを知ることができないため、離席は記録されません");
  // Time without input: the last input's moment when the threshold would be reached, then
  // the first input.
  win32::IdleWatchW32 idleSource(window.hwnd(),
                                 {[&tray](std::chrono::seconds idleFor) { tray.UserIdle(idleFor); },
                                  [&tray] { tray.UserInput(); }});
  window.setIdleWatch(&idleSource);
  module.setIdleSource(&idleSource);
  if (start.commandLine.show) {
    const InstanceCommand command = *start.commandLine.show;
    window.RunLater([&tray, command] { tray.RunCommand(command); });
  }

  const int rc = window.Run();
  // Every way out of the loop ends here; END is recorded once.
  tray.SetInteractive(false);
  tray.FormUnload();
  module.setIdleSource(nullptr);
  window.setIdleWatch(nullptr);
  return rc;
}

}  // namespace hakarin
