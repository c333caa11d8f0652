/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal: the handler only writes the signal number to
 * a process-wide socket pair, and the read end wakes a notifier that drains it on the event loop.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "qt/stop_signals.h"

namespace hakarin::qt {
namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int sig) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
  errno = saved;
}

}  // namespace

void StopSignals::Install() {
  if (g_pipe[0] >= 0)
    return;
  // Non-blocking, so that Drain's loop ends once the socket is empty and the handler cannot hang
  // on a full one.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
    return;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &sa, nullptr);
}

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
  Install();
  if (g_pipe[0] < 0)
    return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::Drain);
}

StopSignals::~StopSignals() = default;

bool StopSignals::DeliverArrived() {
  return g_pipe[0] >= 0 && Drain();
}

bool StopSignals::Drain() {
  unsigned char buf[16];
  ssize_t n;
  int last = 0;
  // Signals that piled up give one stopRequested, with the last: bytes 15, 2 emit 2.
  while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0)
    last = buf[n - 1];
  if (last != 0)
    emit stopRequested(last);
  return last != 0;
}

}  // namespace hakarin::qt
