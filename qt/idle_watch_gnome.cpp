// The GNOME part of IdleWatch: mutter's idle monitor on the session bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>
#include <QVariantList>
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "core/notice.h"
#include "qt/idle_watch.h"

namespace hakarin::qt {
namespace {

const QString kMonitor = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kMonitorPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString kSession = QStringLiteral("org.gnome.SessionManager");
const QString kSessionPath = QStringLiteral("/org/gnome/SessionManager");
constexpr uint kInhibitIdle = 8;  // gnome-session's flag: the session is not to be marked idle
constexpr int kCallTimeoutMs = 2000;

QDBusMessage CallMonitor(const QString& method, const QVariantList& args = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(kMonitor, kMonitorPath, kMonitor, method);
  call.setArguments(args);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
}

// The id of a new watch, 0 when mutter did not give one (said on stderr).
uint NewWatch(const QString& method, const QVariantList& args = {}) {
  const QDBusReply<uint> reply = CallMonitor(method, args);
  if (!reply.isValid()) {
    Notice("GNOME の操作のない時間の監視を設定できません: " +
           reply.error().message().toStdString());
    return 0;
  }
  return reply.value();
}

void RemoveWatch(uint& id) {
  if (id == 0)
    return;
  CallMonitor(QStringLiteral("RemoveWatch"), {id});
  id = 0;
}

}  // namespace

bool IdleWatch::OpenGnome() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr ||
      !bus.interface()->isServiceRegistered(kMonitor).value())
    return false;
  if (!bus.connect(kMonitor, kMonitorPath, kMonitor, QStringLiteral("WatchFired"), this,
                   SLOT(GnomeWatchFired(uint))))
    return false;
  // An inhibitor let go of while the user has long been idle: away from the last input on, as
  // mutter counts it. No gnome-session: nothing is ever inhibited.
  bus.connect(kSession, kSessionPath, kSession, QStringLiteral("InhibitorRemoved"), this,
              SLOT(GnomeInhibitorRemoved()));
  gnome_ = true;
  return true;
}

void IdleWatch::WatchGnome() {
  RemoveWatch(gnomeIdleWatch_);
  if (after_.count() <= 0) {
    RemoveWatch(gnomeActiveWatch_);
    waitingForInput_ = false;
    inhibitedIdle_ = false;
    return;
  }
  // mutter's idle watch fires each time the user has been idle that long; while the return
  // is awaited, the new time counts from the next input on.
  gnomeIdleWatch_ =
      NewWatch(QStringLiteral("AddIdleWatch"), {static_cast<qulonglong>(after_.count())});
}

bool IdleWatch::IdleInhibited() const {
  // Asked when the idle time is reached, the one moment it matters; no gnome-session on the
  // bus: nothing inhibits.
  QDBusMessage call = QDBusMessage::createMethodCall(kSession, kSessionPath, kSession,
                                                     QStringLiteral("IsInhibited"));
  call.setArguments({kInhibitIdle});
  const QDBusReply<bool> reply =
      QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
  return reply.isValid() && reply.value();
}

void IdleWatch::TellGnomeIdle() {
  const QDBusReply<qulonglong> idle = CallMonitor(QStringLiteral("GetIdletime"));
  const std::chrono::milliseconds idleFor =
      idle.isValid() ? std::chrono::milliseconds(static_cast<std::int64_t>(idle.value())) : after_;
  waitingForInput_ = true;
  if (gnomeActiveWatch_ == 0)
    gnomeActiveWatch_ = NewWatch(QStringLiteral("AddUserActiveWatch"));
  if (handlers_.idle)
    handlers_.idle(std::chrono::duration_cast<std::chrono::seconds>(std::max(idleFor, after_)));
}

void IdleWatch::GnomeWatchFired(uint id) {
  if (id == 0 || after_.count() <= 0)
    return;
  if (id == gnomeIdleWatch_ && !waitingForInput_) {
    if (IdleInhibited()) {
      // Another program keeps the session from being idle (a video, a presentation): not
      // away while it does. The first input, or the inhibitor let go of, tells what follows.
      inhibitedIdle_ = true;
      if (gnomeActiveWatch_ == 0)
        gnomeActiveWatch_ = NewWatch(QStringLiteral("AddUserActiveWatch"));
      return;
    }
    TellGnomeIdle();
  } else if (id == gnomeActiveWatch_) {
    // A user-active watch fires once and is gone.
    gnomeActiveWatch_ = 0;
    inhibitedIdle_ = false;
    if (!waitingForInput_)
      return;
    waitingForInput_ = false;
    if (handlers_.input)
      handlers_.input();
  }
}

void IdleWatch::GnomeInhibitorRemoved() {
  if (!inhibitedIdle_ || waitingForInput_ || after_.count() <= 0 || IdleInhibited())
    return;
  inhibitedIdle_ = false;
  TellGnomeIdle();
}

}  // namespace hakarin::qt
