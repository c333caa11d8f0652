#include "app/program.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "core/main_module.h"
#include "platform/os.h"
#include "platform/stop_signals.h"
#include "platform/tray_icon.h"
#include "report/formjoho.h"
#include "windows/forminitform.h"
#include "windows/message_box.h"

namespace hakarin {
namespace {

// The tray window, while it is loaded. Qt's X11 platform ends the process with exit()
// when the display connection breaks, without returning from the event loop; the exit
// handler then unloads the window so that END is still recorded.
FormInitForm* g_trayWindow = nullptr;

void UnloadOnExit() {
  if (g_trayWindow == nullptr)
    return;
  // The display is gone: no box can be shown any more.
  g_trayWindow->setInteractive(false);
  g_trayWindow->FormUnload();
}

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void Notice(const char* message) {
  std::fprintf(stderr, "hakarin: %s\n", message);
}

}  // namespace

int RunProgram(int argc, char** argv) {
  platform::StopSignals::Install();

  const auto dir = platform::ProgramDirectory();
  auto lock = platform::InstanceLock::TryAcquire(dir, FormInitForm::kTitle);
  if (lock.outcome == platform::InstanceLock::Outcome::kHeldByOther)
    return 0;
  if (lock.outcome == platform::InstanceLock::Outcome::kUnavailable) {
    std::fprintf(stderr, "hakarin: %s\n", lock.error.c_str());
  }

  platform::SystemClock clock;
  platform::OsFileSystem fs;
  MainModule module(dir, clock, fs);

  const Status started = module.RecordUsageEvent(kStart);
  // New logs that a killed run left half-written; only the lock holder may touch them.
  if (lock.outcome == platform::InstanceLock::Outcome::kAcquired)
    module.RemoveLeftoverLogTemps();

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

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
  QApplication::setQuitOnLastWindowClosed(false);

  FormInitForm tray(module);
  tray.setInteractive(!headless);
  // The report window lives in report/, above this layer, so it is plugged in here.
  tray.setReportFactory([&module](QWidget* owner) { return new FormJoho(module, owner); });
  if (!started)
    tray.ReportRecordFailure(started);
  g_trayWindow = &tray;
  std::atexit(UnloadOnExit);
  tray.FormLoad();

  if (headless) {
    Notice("表示環境がないため、通知領域のアイコンは表示されません");
  } else if (!tray.trayIcon().isAreaAvailable()) {
    Notice("通知領域がないため、アイコンは表示されません（通知領域が現れると表示されます）");
  }

  // The End command, and the accepted shut-down request.
  QObject::connect(&tray, &FormInitForm::programEnded, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  // SIGTERM, SIGINT, SIGHUP: ended from outside. Nobody is there to answer a box.
  platform::StopSignals stopSignals;
  QObject::connect(&stopSignals, &platform::StopSignals::stopRequested, &app, [&tray] {
    tray.setInteractive(false);
    QApplication::quit();
  });
  // Every way the event loop is left ends here, the desktop session's end included: Qt
  // quits the application when the session manager lets it go (on Windows inside the
  // end-of-session message, after which the system ends the process at once).
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &tray, [&tray] {
    tray.setInteractive(false);
    tray.FormUnload();
  });

  const int rc = QApplication::exec();
  tray.FormUnload();
  g_trayWindow = nullptr;
  return rc;
}

}  // namespace hakarin
