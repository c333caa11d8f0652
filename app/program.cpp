#include "app/program.h"

#include <QApplication>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>

#include "core/main_module.h"
#include "platform/os.h"
#include "platform/stop_signals.h"
#include "windows/forminitform.h"

namespace hakarin {
namespace {

// The tray window, while it is loaded. exit() can be called from inside Qt (the display
// connection broke) without returning from the event loop; the exit handler then unloads
// the window so that END is still recorded.
FormInitForm* g_trayWindow = nullptr;

void UnloadOnExit() {
  if (g_trayWindow != nullptr) g_trayWindow->FormUnload();
}

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int RunProgram(int argc, char** argv) {
  platform::StopSignals::Install();

  const auto dir = platform::ProgramDirectory();
  auto lock = platform::InstanceLock::TryAcquire(dir, FormInitForm::kTitle);
  if (lock.outcome == platform::InstanceLock::Outcome::kHeldByOther) return 0;
  if (lock.outcome == platform::InstanceLock::Outcome::kUnavailable) {
    std::fprintf(stderr, "hakarin: %s\n", lock.error.c_str());
  }

  platform::SystemClock clock;
  platform::OsFileSystem fs;
  MainModule module(dir, clock, fs);

  const Status started = module.RecordUsageEvent(kStart);

  const bool headless = !HasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("HKR"));
  QApplication::setQuitOnLastWindowClosed(false);

  FormInitForm tray(module);
  if (!started) tray.ReportRecordFailure(started);
  g_trayWindow = &tray;
  std::atexit(UnloadOnExit);
  tray.FormLoad();

  if (headless) {
    std::fprintf(stderr, "hakarin: 表示環境がないため、通知領域のアイコンは表示されません\n");
  }

  platform::StopSignals stopSignals;
  QObject::connect(&stopSignals, &platform::StopSignals::stopRequested, &app, &QApplication::quit);
  // The desktop session is ending: record END while the session still waits for us.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &tray, [&tray](QSessionManager&) {
    tray.FormUnload();
  });

  const int rc = QApplication::exec();
  tray.FormUnload();
  g_trayWindow = nullptr;
  return rc;
}

}  // namespace hakarin
