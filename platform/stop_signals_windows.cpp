// Windows: the console's stop requests (Ctrl+C, Ctrl+Break, the console window closed, and
// for a program started from a console the log-off and the shut-down). A program without a
// console gets none of these; its session's end comes through the window system, which
// Qt turns into the application quitting.
//
// The system runs the handler on a thread of its own, and for the console closed, the
// log-off and the shut-down it ends the process as soon as the handler returns. The
// handler therefore hands the request to the main thread and, for those three, waits until
// the program has finished its stopping (bounded, as the system is).
#include <windows.h>

#include <QMetaObject>
#include <atomic>
#include <csignal>

#include "platform/stop_signals.h"

namespace hakarin::platform {
namespace {

// Longer than a record takes, shorter than the system's own patience (about 5 s).
constexpr DWORD kWaitForStopMs = 4500;

std::atomic<StopSignals*> g_receiver{nullptr};
std::atomic<int> g_pending{0};
HANDLE g_stopped = nullptr;  // set once the receiver is gone: the program has stopped

int SignalFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    default:
      return SIGTERM;
  }
}

void Deliver(StopSignals* receiver, int sig) {
  QMetaObject::invokeMethod(
      receiver, [receiver, sig] { emit receiver->stopRequested(sig); }, Qt::QueuedConnection);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int sig = SignalFor(event);
  g_pending.store(sig);
  if (StopSignals* receiver = g_receiver.load())
    Deliver(receiver, sig);
  const bool endsProcess =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (endsProcess && g_stopped != nullptr && g_receiver.load() != nullptr) {
    ::WaitForSingleObject(g_stopped, kWaitForStopMs);
  }
  return TRUE;
}

}  // namespace

void StopSignals::Install() {
  if (g_stopped != nullptr)
    return;
  g_stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
  Install();
  g_receiver.store(this);
  // A request that came before the event loop ran.
  if (const int sig = g_pending.load(); sig != 0)
    Deliver(this, sig);
}

StopSignals::~StopSignals() {
  g_receiver.store(nullptr);
  if (g_stopped != nullptr)
    ::SetEvent(g_stopped);
}

// Requests arrive through Deliver; there is no pipe to drain on Windows.
void StopSignals::Drain() {}

}  // namespace hakarin::platform
