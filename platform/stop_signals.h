// Turns the operating system's requests to stop the program (SIGTERM, SIGINT, SIGHUP on
// Linux; console close and log-off events on Windows) into a Qt signal on the main thread.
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
