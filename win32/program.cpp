// The Windows program: the tray window and the other windows in Win32, no Qt.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "core/main_module.h"
#include "forms/forminitform.h"
#include "platform/console.h"
#include "platform/os.h"
#include "win32/instance_command.h"
#include "win32/text.h"
#include "win32/tray_window.h"

namespace hakarin {
namespace {

// The exit status of a start that records nothing: no directory for the files, or no lock.
constexpr int kExitCannotRecord = 2;

// How long a later start waits for a running instance that is still starting to take its
// command.
constexpr std::chrono::milliseconds kInstanceStartWait{10000};

// A program without a console of its own writes to the streams it was given; started from
// a console, to that console.
void ReachTheConsole() {
  if (::GetStdHandle(STD_ERROR_HANDLE) == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    static_cast<void>(std::freopen("CONOUT$", "w", stdout));  // best effort: no console, no text
    static_cast<void>(std::freopen("CONOUT$", "w", stderr));
  }
  platform::WriteStandardStreamsAsBytes();
}

void Notice(const std::string& message) {
  std::fprintf(stderr, "hakarin: %s\n", message.c_str());
  std::fflush(stderr);
}

// The start cannot record: no directory for the files can be had, or no lock on it (so
// another instance could be recording beside this one unseen). Says why on stderr and in a
// box.
int RefuseToStart(const std::string& why) {
  const forms::BoxRequest box = forms::CannotStartMessage(why);
  Notice(box.prompt);
  ::MessageBoxW(nullptr, win32::Wide(box.prompt).c_str(), win32::Wide(forms::kAppTitle).c_str(),
                box.flags);
  return kExitCannotRecord;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  ReachTheConsole();
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  const CommandLine commandLine = ParseCommandLine({args.begin(), args.end()});
  if (!commandLine.error.empty()) {
    Notice(commandLine.error + "（使い方は hakarin --help）");
    return 2;
  }
  if (commandLine.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }

  // The windows are laid out in the screen's own pixels, the fonts drawn at its resolution.
  ::SetProcessDPIAware();

  // The logs, HK.ini and the lock live in the program's directory (a portable install).
  const platform::DataDirectoryChoice data = platform::DataDirectory();
  const Status dirReady =
      data.error.empty() ? platform::MakeDataDirectory(data.dir) : Status::Error(data.error);
  if (!dirReady)
    return RefuseToStart(dirReady.message());
  const std::filesystem::path& dir = data.dir;
  auto lock = platform::InstanceLock::TryAcquire(dir, forms::FormInitForm::kTitle);
  if (lock.outcome == platform::InstanceLock::Outcome::kHeldByOther) {
    // A plain second start ends at once and touches nothing; one given a command hands
    // it over first.
    if (!commandLine.show)
      return 0;
    const Status sent =
        win32::SendInstanceCommand(InstanceCommandWord(*commandLine.show), kInstanceStartWait);
    if (!sent) {
      Notice(sent.message());
      return 1;
    }
    return 0;
  }
  if (lock.outcome == platform::InstanceLock::Outcome::kUnavailable)
    return RefuseToStart(forms::NoLockReason(lock.error));
  if (commandLine.show == InstanceCommand::kQuit) {
    // Nothing runs that could be ended; starting only to end would record an empty period.
    Notice("起動中のＨＫＲはありません");
    return 0;
  }

  platform::SystemClock clock;
  platform::OsFileSystem fs;
  MainModule module(dir, clock, fs);

  const Status started = module.RecordUsageEvent(kStart);
  // New files that a killed run left half-written; only the lock holder may touch them.
  module.RemoveLeftoverTempFiles();

  win32::TrayWindowW32 window(module, ::GetModuleHandleW(nullptr));
  forms::FormInitForm& tray = window.form();
  // Told on stderr at once; the box waits for the message loop, where every stop road
  // still records END while it is open.
  if (!started)
    tray.ReportRecordFailureLater(started);
  tray.FormLoad();
  if (commandLine.show) {
    const InstanceCommand command = *commandLine.show;
    window.RunLater([&tray, command] { tray.RunCommand(command); });
  }

  const int rc = window.Run();
  // Every way out of the loop ends here; END is recorded once.
  tray.SetInteractive(false);
  tray.FormUnload();
  return rc;
}

}  // namespace hakarin
