#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>

#include "qt/sleep_watch.h"

namespace hakarin::qt {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

SleepWatch::SleepWatch(Handlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {}

SleepWatch::~SleepWatch() {
  ReleaseLock();
}

std::string SleepWatch::Start() {
  // The system bus; DBUS_SYSTEM_BUS_ADDRESS, when set, names another one.
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    return "システムバスに接続できません: " + bus.lastError().message().toStdString();
  }
  if (!bus.connect(kLogind, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                   SLOT(OnPrepareForSleep(bool)))) {
    return "logind のスリープの知らせを受け取れません: " + bus.lastError().message().toStdString();
  }
  auto* watcher =
      new QDBusServiceWatcher(kLogind, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          &SleepWatch::OnLogindOwnerChanged);
  TakeLock();
  return {};
}

void SleepWatch::TakeLock() {
  if (pending_ || lockFd_ >= 0)
    return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kLogind, kPath, kManager, QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep") << QStringLiteral("Hakarin")
       << QStringLiteral("スリープの前に使用の終了を記録します") << QStringLiteral("delay");
  // Without waiting: the answer comes through the event loop, so a slow bus never holds
  // up the program.
  pending_ = true;
  const int generation = logindGeneration_;
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, generation](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            // Asked of a logind that has gone since: a new lock has been asked for of the new one.
            if (generation != logindGeneration_)
              return;
            pending_ = false;
            const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
            if (reply.isError()) {
              if (handlers_.trouble) {
                handlers_.trouble("スリープを遅らせるロックを logind から得られません (" +
                                  reply.error().name().toStdString() +
                                  "): " + reply.error().message().toStdString());
              }
              return;
            }
            // A copy of our own, closed exactly when the lock is to go.
            const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
              return;
            lockFd_ = fd;
            // Asked for while awake, given when the sleep has begun: it must not hold it back.
            if (asleep_)
              ReleaseLock();
          });
}

void SleepWatch::ReleaseLock() {
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

void SleepWatch::OnLogindOwnerChanged(const QString&, const QString&, const QString& newOwner) {
  // The lock was the old logind's: it holds nothing back any more.
  ReleaseLock();
  ++logindGeneration_;
  pending_ = false;
  if (newOwner.isEmpty())
    return;
  // A logind that starts runs on a computer that is awake, whether or not the wake was told.
  // Gone while the computer was taken to sleep, it never tells that wake: its coming back
  // is the first the program can know of it.
  const bool wakeNotTold = asleep_;
  asleep_ = false;
  TakeLock();
  if (wakeNotTold && handlers_.resumed)
    handlers_.resumed();
}

void SleepWatch::OnPrepareForSleep(bool start) {
  if (start) {
    asleep_ = true;
    if (handlers_.suspending)
      handlers_.suspending();
    // The record is on the disk: the system may sleep now.
    ReleaseLock();
  } else {
    asleep_ = false;
    TakeLock();
    if (handlers_.resumed)
      handlers_.resumed();
  }
}

}  // namespace hakarin::qt
