#include "app/program.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/start.h"
#include "core/main_module.h"
#include "core/notice.h"
#include "platform/os.h"
#include "platform/runtime_dir.h"
#include "platform/text_encoding.h"
#include "qt/idle_watch.h"
#include "qt/instance_channel.h"
#include "qt/lock_watch.h"
#include "qt/message_box.h"
#include "qt/program_icon.h"
#include "qt/sleep_watch.h"
#include "qt/stop_signals.h"
#include "qt/tray_window.h"

// The Linux program: the tray window and the other windows in Qt.
namespace hakarin {
namespace {

using forms::TrayForm;

// The tray window, while it is loaded. Qt's X11 platform ends the process with exit()
// when the display connection breaks, without returning from the event loop; the exit
// handler then unloads the window so that END is still recorded.
TrayForm* g_trayWindow = nullptr;

void UnloadOnExit() {
  if (g_trayWindow == nullptr)
    return;
  // The display is gone: no box can be shown any more.
  g_trayWindow->SetInteractive(false);
  g_trayWindow->FormUnload();
}

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Whether an instance holds the lock on `dir` now.
bool InstanceRuns(const std::filesystem::path& dir) {
  return platform::InstanceLock::TryAcquire(dir, forms::TrayForm::kTitle).outcome ==
         platform::InstanceLock::Outcome::kHeldByOther;
}

// A later start given a command: hands it to the instance running from `dir` and ends with
// the status returned. Nothing when that instance has ended meanwhile (it was ending as it
// was found): this start then runs in its place.
std::optional<int> HandToRunningInstance(const std::filesystem::path& dir, InstanceCommand command,
                                         char* programName) {
  int argc = 1;
  char* argv[] = {programName, nullptr};
  QCoreApplication app(argc, argv);
  const Status sent = platform::InstanceChannel::Send(
      dir, InstanceCommandWord(command), kInstanceStartWait, [&dir] { return InstanceRuns(dir); });
  if (!sent) {
    if (!InstanceRuns(dir))
      return std::nullopt;
    Notice(sent.message());
    return 1;
  }
  return 0;
}

// The start cannot record: no directory for the files can be had, or no lock on it (so
// another instance could be recording beside this one unseen). Says why on stderr and, with
// a display, in a box, which a stop signal closes as well. Ends with a status that is not 0.
int RefuseToStart(char** argv, bool headless, const std::string& why) {
  const forms::BoxRequest box = forms::CannotStartMessage(why);
  Notice(box.prompt);
  if (!headless) {
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    static_cast<void>(qt::LoadToolkitTranslation());  // the box has an OK button alone
    QApplication::setApplicationName(QString::fromLatin1(forms::kAppTitle));
    QApplication::setWindowIcon(qt::ProgramIcon());
    platform::StopSignals stopSignals;
    QObject::connect(&stopSignals, &platform::StopSignals::stopRequested, &app,
                     &QApplication::quit);
    QTimer::singleShot(0, &app, [&box] {
      qt::ShowMessageBox(box);
      QApplication::quit();
    });
    QApplication::exec();
  }
  return kExitCannotRecord;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  // As early as possible: a stop request that arrives before the event loop runs is kept.
  platform::StopSignals::Install();

  Start start = PrepareStart({argv + std::min(argc, 1), argv + argc});
  switch (start.next) {
    case Start::Next::kExit:
      return start.exitCode;
    case Start::Next::kHandOver:
      if (const std::optional<int> rc =
              HandToRunningInstance(start.dir, *start.commandLine.show, argv[0]))
        return *rc;
      // The instance it was handed to has ended: this start runs in its place (or hands
      // the command to one that came first), as a start of its own, since Qt's bus
      // connection of the hand-over does not serve a second application object.
      ::execv("/proc/self/exe", argv);
      Notice(std::string("起動中のＨＫＲは終了しましたが、代わりに起動できません: ") +
             std::strerror(errno));
      return 1;
    case Start::Next::kRefuse:
    case Start::Next::kRun:
      break;
  }

  const bool chosenPlatform = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  const bool headless = !HasDisplay() && !chosenPlatform;
  if (headless) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (!chosenPlatform) {
    // A display that cannot be reached must not abort the program after START: Qt then
    // falls back to running without a screen, and the program still records END.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                   ? "xcb;offscreen"
                                   : "wayland;xcb;offscreen");
  }

  platform::ProvideRuntimeDirectory();
  if (start.next == Start::Next::kRefuse)
    return RefuseToStart(argv, headless, start.refusal);

  const CommandLine& commandLine = start.commandLine;
  const std::filesystem::path& dir = start.dir;
  platform::SystemClock clock;
  const std::unique_ptr<RunningClock> running = MakeRunningClock();
  platform::OsFileSystem fs;
  // Every file of the run in the directory that was locked, even should it be moved away.
  fs.HoldDirectory(dir, *start.lock);
  MainModule module(dir, clock, fs, running.get());
  module.setShiftJisDecoder(platform::ShiftJisToUtf8);
  // The END of a run that stopped without one, then START.
  const MainModule::RunStart run = BeginRun(module, commandLine);

  // Qt reads no options of its own from the command line.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QString::fromLatin1(forms::kAppTitle));
  // The icon of every window, message boxes included, at each of its sizes; on Wayland the
  // compositor shows the icon of the menu entry the windows name (hakarin.desktop).
  QApplication::setWindowIcon(qt::ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("hakarin"));
  QApplication::setQuitOnLastWindowClosed(false);
  if (!qt::LoadToolkitTranslation())
    Notice("Qt の日本語訳 (qtbase_ja.qm) が見つからないため、ボタンは英語で表示されます");

  qt::TrayWindow window(module);
  // For the tests of the whole program, which cannot type into a file dialog reliably:
  // HAKARIN_TEST_SAVE_AS answers every save dialog with the path it names.
  if (const QString answer = qEnvironmentVariable("HAKARIN_TEST_SAVE_AS"); !answer.isEmpty()) {
    window.setSaveDialog([answer](const forms::SaveFileRequest&) -> std::optional<std::string> {
      return answer.toStdString();
    });
  }
  TrayForm& tray = window.form();
  tray.SetInteractive(!headless);
  // Told on stderr at once; the box waits for the event loop, where every stop road still
  // records END while it is open.
  tray.ReportRunStartLater(run);
  g_trayWindow = &tray;
  std::atexit(UnloadOnExit);
  tray.FormLoad();

  if (headless) {
    Notice("表示環境がないため、通知領域のアイコンは表示されません");
  } else if (!window.trayIcon().isAreaAvailable()) {
    Notice("通知領域がないため、アイコンは表示されません（通知領域が現れると表示されます）");
  }

  // SIGTERM, SIGINT, SIGHUP: ended from outside (connected below).
  platform::StopSignals stopSignals;
  bool ending = false;

  // The commands of `--show`, given to this start or handed over by later ones. They run
  // from the event loop: not inside the bus call that brought them, which waits for an
  // answer, since a command may wait on the user in a message box. A stop that arrived
  // first ends the program first, and the command is not run.
  const auto runLater = [&window, &tray, &stopSignals, &ending](InstanceCommand command) {
    window.RunLater([&tray, &stopSignals, &ending, command] {
      if (!ending && !stopSignals.DeliverArrived())
        tray.RunCommand(command);
    });
  };
  platform::InstanceChannel::Opened channel = platform::InstanceChannel::Listen(
      dir, start.lock->directoryHandle(), [&runLater](std::string_view word) {
        const std::optional<InstanceCommand> command = ParseInstanceCommand(word);
        if (command)
          runLater(*command);
        return command.has_value();
      });
  if (!channel.error.empty())
    Notice(channel.error);
  if (commandLine.show)
    runLater(*commandLine.show);

  // The last moment the program was seen alive, for the next start should this run stop
  // without END: one timer, the program's only wake-up while it idles.
  QTimer aliveTimer;
  aliveTimer.setTimerType(Qt::VeryCoarseTimer);
  aliveTimer.setInterval(AliveNoteInterval(commandLine));
  QObject::connect(&aliveTimer, &QTimer::timeout, &window, [&module] { module.TouchAliveNote(); });
  aliveTimer.start();

  // END before the computer sleeps, START when it wakes.
  platform::SleepWatch sleepWatch({
      [&tray] { tray.ComputerSuspending(); },
      [&tray] { tray.ComputerResumed(); },
      [](const std::string& message) { Notice(message); },
  });
  if (commandLine.sleepRecords) {
    const std::string why = sleepWatch.Start();
    if (!why.empty())
      Notice("スリープと復帰は記録されません: " + why);
  }

  // The screen's lock: one long enough to count as away ends the period (MainModule). Watched
  // whether or not the settings follow locks now: the options may turn them on at once.
  qt::LockWatch lockWatch({
      [&tray] { tray.ScreenLocked(); },
      [&tray] { tray.ScreenUnlocked(); },
      [&module](const std::string& why) {
        if (module.followsLocks())
          Notice("画面のロックを知ることができないため、離席は記録されません: " + why);
      },
  });
  lockWatch.Start();

  // Time without input, one away with the lock: the desktop tells when it has lasted the
  // minutes set and the first input after that; nothing while the user works. Asked for
  // only while the settings follow it, and again at each change of the options.
  qt::IdleWatch idleWatch({
      [&tray](std::chrono::seconds idleFor) { tray.UserIdle(idleFor); },
      [&tray] { tray.UserInput(); },
  });
  module.setIdleSource(&idleWatch);

  // An instance that is ending takes no more commands: the channel closes first, so that a
  // later start finds none listening and, once this one has gone, runs in its place,
  // rather than handing its command to an event loop that no longer runs.
  const auto stopListening = [&channel, &ending] {
    ending = true;
    channel.channel.reset();
  };
  // The End command, and the accepted shut-down request; the command `--show quit` that
  // brought it is answered first.
  QObject::connect(&window, &qt::TrayWindow::programEnded, &app, stopListening,
                   Qt::QueuedConnection);
  QObject::connect(&window, &qt::TrayWindow::programEnded, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  // A stop from outside: nobody is there to answer a box.
  QObject::connect(&stopSignals, &platform::StopSignals::stopRequested, &app,
                   [&tray, &stopListening] {
                     stopListening();
                     tray.SetInteractive(false);
                     QApplication::quit();
                   });
  // Every way the event loop is left ends here, the desktop session's end included: Qt
  // quits the application when the session manager lets it go.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&tray, &stopListening] {
    stopListening();
    tray.SetInteractive(false);
    tray.FormUnload();
  });

  const int rc = QApplication::exec();
  tray.FormUnload();
  module.setIdleSource(nullptr);
  g_trayWindow = nullptr;
  return rc;
}

}  // namespace hakarin
