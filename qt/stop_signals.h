// Turns the operating system's requests to stop the program (SIGTERM, SIGINT, SIGHUP) into
// a Qt signal on the main thread. The Win32 program hears of the end of the session through
// its hidden window's messages (win32/tray_window.h).
#pragma once

#include <QObject>

class QSocketNotifier;

namespace hakarin::qt {

class StopSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers. Call once, as early as possible: a request that arrives before
  // the event loop runs is kept and delivered when it starts.
  static void Install();

  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;

  // Emits stopRequested now for a request that has arrived and not been delivered yet
  // (the event loop comes to it only after what it is running); true when there was one.
  bool DeliverArrived();

 signals:
  void stopRequested(int signalNumber);

 private:
  // Delivers the requests that have arrived; true when there were any.
  bool Drain();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace hakarin::qt
