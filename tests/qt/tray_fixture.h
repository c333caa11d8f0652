// Test support for the Qt back end: one QApplication per suite, the tray window on a
// temporary program directory at a fixed instant, and doubles for the message boxes, the
// power-off request and the pop-up menu, so that nothing blocks and nothing is switched off.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/main_module.h"
#include "forms/boxes.h"
#include "platform/os.h"
#include "qt/tray_window.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/temp_dir.h"

namespace hakarin::test {

// The suite's application, made on first use and kept to the end of the process.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "hakarin_qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(forms::kAppTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

// Runs the event loop until `done` holds or `timeoutMs` has passed; the final answer.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

// Lets deleteLater() and queued calls happen.
inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The power-off request: accepted or refused as told.
struct ScriptedPowerOff {
  bool accept = true;
  int calls = 0;

  qt::TrayWindow::PowerOffFunction Function() {
    return [this] {
      ++calls;
      return accept ? Status::Ok() : Status::Error("refused by the test");
    };
  }
};

// First base of a fixture whose members are widgets: the application exists before them.
struct WithApp {
  WithApp() { TestApp(); }
};

class TrayFixture : public ::testing::Test, protected WithApp {
 protected:
  TrayFixture() {
    window.setMessageBox(boxes.Function());
    window.setPowerOff(powerOff.Function());
    window.setPopUp([this](QMenu& m, const QPoint&) {
      ++popUps;
      poppedUp = &m;
    });
    QObject::connect(&window, &qt::TrayWindow::programEnded, [this] { ++ended; });
  }
  ~TrayFixture() override { Settle(); }

  std::filesystem::path Log() const { return dir / "HK199802.dat"; }
  std::vector<int> Kinds() const { return RecordedKinds(Log()); }

  TempDir dir;
  FixedClock clock{{1998, 2, 3, 18, 3, 40}};
  platform::OsFileSystem fs;
  MainModule module{dir.path(), clock, fs};
  ScriptedBoxes boxes;
  ScriptedPowerOff powerOff;
  int popUps = 0;
  QMenu* poppedUp = nullptr;
  int ended = 0;
  qt::TrayWindow window{module};
  forms::TrayForm& form = window.form();
};

}  // namespace hakarin::test
