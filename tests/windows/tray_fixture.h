// Test support for the windows: one QApplication per suite, a tray window on a temporary
// program directory at a fixed instant, and doubles for the message boxes and the
// power-off request that answer what the test told them to answer next.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/main_module.h"
#include "platform/os.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"
#include "windows/forminitform.h"
#include "windows/message_box.h"

namespace hakarin::test {

// The suite's application, made on first use and kept to the end of the process.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "hakarin_windows_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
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

// The kinds of the records in the month's log, in file order (empty when there is none).
inline std::vector<int> RecordedKinds(const std::filesystem::path& log) {
  std::vector<int> kinds;
  const std::string text = ReadBytes(log);
  std::size_t pos = text.find("\r\n");  // after the count line
  while (pos != std::string::npos && pos + 2 < text.size()) {
    const std::size_t end = text.find("\r\n", pos + 2);
    const std::string line = text.substr(pos + 2, end - pos - 2);
    kinds.push_back(std::stoi(line.substr(line.rfind(',') + 1)));
    pos = end;
  }
  return kinds;
}

// Message boxes that record what they were asked and give the answers queued in `next`
// (Cancel when none is left, as Esc would).
struct ScriptedBoxes {
  std::deque<QMessageBox::StandardButton> next;
  std::vector<MessageBoxRequest> asked;

  MessageBoxFunction Function() {
    return [this](const MessageBoxRequest& r) {
      asked.push_back(r);
      if (next.empty())
        return QMessageBox::Cancel;
      const auto answer = next.front();
      next.pop_front();
      return answer;
    };
  }
};

// The power-off request: accepted or refused as told; `onCall` sees the moment of the call.
struct ScriptedPowerOff {
  bool accept = true;
  int calls = 0;
  std::function<void()> onCall;

  FormInitForm::PowerOffFunction Function() {
    return [this] {
      ++calls;
      if (onCall)
        onCall();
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
    form.setMessageBox(boxes.Function());
    form.setPowerOff(powerOff.Function());
    form.setPopUp([this](QMenu& m, const QPoint&) {
      ++popUps;
      poppedUp = &m;
    });
    QObject::connect(&form, &FormInitForm::programEnded, [this] { ++ended; });
    // A stand-in for the report window, which lives in a layer above the tray.
    form.setReportFactory([](QWidget* owner) { return new QWidget(owner, Qt::Window); });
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
  FormInitForm form{module};
};

}  // namespace hakarin::test
