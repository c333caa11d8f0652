// Turns the operating system's requests to stop the program (SIGTERM, SIGINT, SIGHUP) into
// a Qt signal on the main thread. The Win32 program hears of the end of the session through
// its hidden window's messages (win32/tray_window.h).
#pragma once

#include <QObject>

class QSocketNotifier;

namespace hakarin::platform {

class StopSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers. Call once, as early as possible: a request that arrives before
  // the event loop runs is kept and delivered when it starts.
  static void Install();

  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;

 signals:
  void stopRequested(int signalNumber);

 private:
  void Drain();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace hakarin::platform
