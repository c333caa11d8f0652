#include "qt/program.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/start.h"
#include "core/notice.h"
#include "platform/os.h"
#include "platform/runtime_dir.h"
#include "qt/idle_watch.h"
#include "qt/instance_channel.h"
#include "qt/lock_watch.h"
#include "qt/message_box.h"
#include "qt/program_icon.h"
#include "qt/sleep_watch.h"
#include "qt/stop_signals.h"
#include "qt/tray_window.h"

// The Linux program: the tray window and the other windows in Qt.
namespace hakarin::qt {
namespace {

using forms::FormInitForm;

// The tray window, while it is loaded. Qt's X11 platform ends the process with exit()
// when the display connection breaks, without returning from the event loop; the exit
// handler then unloads the window so that END is still recorded.
FormInitForm* g_trayWindow = nullptr;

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
  return platform::InstanceLock::TryAcquire(dir, FormInitForm::kTitle).outcome ==
         platform::InstanceLock::Outcome::kHeldByOther;
}

// A later start given a command: hands it to the instance running from `dir` and ends with
// the status returned. Nothing when that instance has ended meanwhile (it was ending as it
// was found): this start then runs in its place.
std::optional<int> HandToRunningInstance(const std::filesystem::path& dir,
                                         forms::InstanceCommand command, char* programName) {
  int argc = 1;
  char* argv[] = {programName, nullptr};
  QCoreApplication app(argc, argv);
  const Status sent =
      InstanceChannel::Send(dir, forms::InstanceCommandWord(command), kInstanceStartWait,
                            [&dir] { return InstanceRuns(dir); });
  if (!sent) {
    if (!InstanceRuns(dir))
      return std::nullopt;
    Notice(sent.message());
    return 1;
  }
  return 0;
}

// The run's tray window in Qt, with the application it lives in and what is watched for it.
class QtTrayRun final : public TrayRun {
 public:
  QtTrayRun(MainModule& module, const std::filesystem::path& dir,
            const platform::InstanceLock& lock, char** argv, bool headless)
      : module_(module), dir_(dir), lock_(lock), headless_(headless), app_(qtArgc_, argv) {
    QApplication::setApplicationName(QString::fromLatin1(forms::kAppTitle));
    // The icon of every window, message boxes included, at each of its sizes; on Wayland
    // the compositor shows the icon of the menu entry the windows name (hakarin.desktop).
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("hakarin"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (!LoadToolkitTranslation())
      Notice("Qt の日本語訳 (qtbase_ja.qm) が見つからないため、ボタンは英語で表示されます");
    window_ = std::make_unique<TrayWindow>(module_);
    // SIGTERM, SIGINT, SIGHUP: ended from outside (connected as the loop starts).
    stopSignals_ = std::make_unique<StopSignals>();
  }
  ~QtTrayRun() override { g_trayWindow = nullptr; }
  QtTrayRun(const QtTrayRun&) = delete;
  QtTrayRun& operator=(const QtTrayRun&) = delete;

  FormInitForm& tray() override { return window_->form(); }

  void AnswerSaveDialogsWith(std::string path) override {
    window_->setSaveDialog(
        [path](const forms::SaveFileRequest&) -> std::optional<std::string> { return path; });
  }

  void KeepEndOnAbruptExit() override {
    g_trayWindow = &tray();
    std::atexit(UnloadOnExit);
  }

  void TellIconUnseen() override {
    if (headless_) {
      Notice("表示環境がないため、通知領域のアイコンは表示されません");
    } else if (!window_->trayIcon().isAreaAvailable()) {
      Notice("通知領域がないため、アイコンは表示されません（通知領域が現れると表示されます）");
    }
  }

  void ListenForCommands() override {
    channel_ =
        InstanceChannel::Listen(dir_, lock_.directoryHandle(), [this](std::string_view word) {
          const std::optional<forms::InstanceCommand> command = forms::ParseInstanceCommand(word);
          if (command)
            RunCommandLater(*command);
          return command.has_value();
        });
    if (!channel_.error.empty())
      Notice(channel_.error);
  }

  // Not inside the bus call that brought the command, which waits for an answer. A stop
  // that arrived first ends the program first, and the command is not run.
  void RunCommandLater(forms::InstanceCommand command) override {
    window_->RunLater([this, command] {
      if (!ending_ && !stopSignals_->DeliverArrived())
        tray().RunCommand(command);
    });
  }

  void KeepAliveNote(std::chrono::milliseconds interval) override {
    aliveTimer_ = std::make_unique<QTimer>();
    aliveTimer_->setTimerType(Qt::VeryCoarseTimer);
    aliveTimer_->setInterval(interval);
    QObject::connect(aliveTimer_.get(), &QTimer::timeout, window_.get(),
                     [this] { module_.TouchAliveNote(); });
    aliveTimer_->start();
  }

  void WatchSleep() override {
    sleepWatch_ = std::make_unique<SleepWatch>(SleepWatch::Handlers{
        [this] { tray().ComputerSuspending(); },
        [this] { tray().ComputerResumed(); },
        [](const std::string& message) { Notice(message); },
    });
    const std::string why = sleepWatch_->Start();
    if (!why.empty())
      Notice("スリープと復帰は記録されません: " + why);
  }

  void WatchScreenLocks() override {
    lockWatch_ = std::make_unique<LockWatch>(LockWatch::Handlers{
        [this] { tray().ScreenLocked(); },
        [this] { tray().ScreenUnlocked(); },
        [this](const std::string& why) {
          if (module_.followsLocks())
            Notice("画面のロックを知ることができないため、離席は記録されません: " + why);
        },
    });
    lockWatch_->Start();
  }

  // The desktop tells when the time without input has lasted the minutes set and the first
  // input after that; nothing while the user works.
  IdleSource& WatchIdle() override {
    idleWatch_ = std::make_unique<IdleWatch>(IdleWatch::Handlers{
        [this](std::chrono::seconds idleFor) { tray().UserIdle(idleFor); },
        [this] { tray().UserInput(); },
    });
    return *idleWatch_;
  }

  int RunLoop() override {
    // The End command, and the accepted shut-down request; the command `--show quit` that
    // brought it is answered first.
    QObject::connect(
        window_.get(), &TrayWindow::programEnded, &app_, [this] { StopListening(); },
        Qt::QueuedConnection);
    QObject::connect(window_.get(), &TrayWindow::programEnded, &app_, &QApplication::quit,
                     Qt::QueuedConnection);
    // A stop from outside: nobody is there to answer a box.
    QObject::connect(stopSignals_.get(), &StopSignals::stopRequested, &app_, [this] {
      StopListening();
      tray().SetInteractive(false);
      QApplication::quit();
    });
    // Every way the event loop is left ends here, the desktop session's end included: Qt
    // quits the application when the session manager lets it go.
    QObject::connect(&app_, &QCoreApplication::aboutToQuit, window_.get(), [this] {
      StopListening();
      tray().SetInteractive(false);
      tray().FormUnload();
    });
    return QApplication::exec();
  }

  void Unwatch() override { g_trayWindow = nullptr; }

 private:
  // An instance that is ending takes no more commands: the channel closes first, so that a
  // later start finds none listening and, once this one has gone, runs in its place,
  // rather than handing its command to an event loop that no longer runs.
  void StopListening() {
    ending_ = true;
    channel_.channel.reset();
  }

  MainModule& module_;
  const std::filesystem::path dir_;
  const platform::InstanceLock& lock_;
  const bool headless_;
  // Qt reads no options of its own from the command line; it keeps a reference to the count.
  int qtArgc_ = 1;
  QApplication app_;
  // Gone in the reverse order, before the application.
  std::unique_ptr<TrayWindow> window_;
  std::unique_ptr<StopSignals> stopSignals_;
  bool ending_ = false;
  InstanceChannel::Opened channel_;
  std::unique_ptr<QTimer> aliveTimer_;
  std::unique_ptr<SleepWatch> sleepWatch_;
  std::unique_ptr<LockWatch> lockWatch_;
  std::unique_ptr<IdleWatch> idleWatch_;
};

}  // namespace

int QtToolkit::HandOver(const std::filesystem::path& dir, forms::InstanceCommand command) {
  if (const std::optional<int> rc = HandToRunningInstance(dir, command, argv_[0]))
    return *rc;
  // The instance it was handed to has ended: this start runs in its place (or hands the
  // command to one that came first), as a start of its own, since Qt's bus connection of
  // the hand-over does not serve a second application object.
  ::execv("/proc/self/exe", argv_);
  Notice(std::string("起動中のＨＫＲは終了しましたが、代わりに起動できません: ") +
         std::strerror(errno));
  return 1;
}

bool QtToolkit::PrepareDisplay() {
  const bool chosenPlatform = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  headless_ = !HasDisplay() && !chosenPlatform;
  if (headless_) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (!chosenPlatform) {
    // A display that cannot be reached must not abort the program after START: Qt then
    // falls back to running without a screen, and the program still records END.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                   ? "xcb;offscreen"
                                   : "wayland;xcb;offscreen");
  }
  platform::ProvideRuntimeDirectory();
  return !headless_;
}

// A stop signal closes the box as well.
void QtToolkit::ShowRefusal(const forms::BoxRequest& box) {
  int qtArgc = 1;
  QApplication app(qtArgc, argv_);
  static_cast<void>(LoadToolkitTranslation());  // the box has an OK button alone
  QApplication::setApplicationName(QString::fromLatin1(forms::kAppTitle));
  QApplication::setWindowIcon(ProgramIcon());
  StopSignals stopSignals;
  QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, &QApplication::quit);
  QTimer::singleShot(0, &app, [&box] {
    ShowMessageBox(box);
    QApplication::quit();
  });
  QApplication::exec();
}

std::optional<std::string> QtToolkit::SaveAnswerForTests() const {
  const QString answer = qEnvironmentVariable("HAKARIN_TEST_SAVE_AS");
  if (answer.isEmpty())
    return std::nullopt;
  return answer.toStdString();
}

std::unique_ptr<TrayRun> QtToolkit::MakeTray(MainModule& module, const std::filesystem::path& dir,
                                             const platform::InstanceLock& lock) {
  return std::make_unique<QtTrayRun>(module, dir, lock, argv_, headless_);
}

}  // namespace hakarin::qt
