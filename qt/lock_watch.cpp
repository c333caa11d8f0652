/*
 * Folds what the screen savers and logind report over D-Bus into a single locked flag and calls a
 * handler each time that flag flips. Start subscribes to the savers and sends logind an
 * asynchronous query; its reply leads on to FollowSession, which subscribes to the session's
 * changes and then reads the present hint. Slots and replies store what they heard in shared
 * members and call Update, which alone decides the flag. Failures to reach a source gather in
 * SourceMissing.
 */
#include "qt/lock_watch.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <utility>

namespace hakarin::qt {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kLockedHint = QStringLiteral("LockedHint");

// Where the screen savers tell ActiveChanged: the service, its object and its interface.
struct ScreenSaver {
  // Serves both as the interface matched on the signal and as the bus name whose presence is
  // checked.
  const char* service;
  const char* path;
};
constexpr ScreenSaver kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver"},  // KDE's other object
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};

std::string Text(const QDBusError& e) {
  return e.name().toStdString() + ": " + e.message().toStdString();
}

}  // namespace

LockWatch::LockWatch(Handlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {}

void LockWatch::Start() {
  // The screen saver: its signals are taken from whoever sends them under its names.
  QDBusConnection session = QDBusConnection::sessionBus();
  bool saver = false;
  if (session.isConnected()) {
    for (const ScreenSaver& s : kScreenSavers) {
      const QString service = QString::fromLatin1(s.service);
      if (session.connect(QString(), QString::fromLatin1(s.path), service,
                          QStringLiteral("ActiveChanged"), this,
                          SLOT(OnScreenSaverActiveChanged(bool)))) {
        // Subscribing can succeed with no saver running, so presence is asked for separately. The
        // subscription stays either way, and a saver that starts later is still heard.
        saver = saver || (session.interface() != nullptr &&
                          session.interface()->isServiceRegistered(service).value());
      }
    }
  }
  if (!saver)
    SourceMissing("セッションバスにスクリーンセーバーがありません");

  // logind: the session, then its LockedHint.
  QDBusConnection system = QDBusConnection::systemBus();
  if (!system.isConnected()) {
    SourceMissing("システムバスに接続できません: " + system.lastError().message().toStdString());
    return;
  }
  const QString id = qEnvironmentVariable("XDG_SESSION_ID");
  QDBusMessage call = id.isEmpty()
                          ? QDBusMessage::createMethodCall(kLogind, kManagerPath, kManager,
                                                           QStringLiteral("GetSessionByPID"))
                          : QDBusMessage::createMethodCall(kLogind, kManagerPath, kManager,
                                                           QStringLiteral("GetSession"));
  // The argument has to fit the method chosen above: GetSessionByPID takes an unsigned 32-bit
  // number, GetSession a string.
  if (id.isEmpty())
    call << static_cast<quint32>(::getpid());
  else
    call << id;
  auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      SourceMissing("logind のセッションが見つかりません (" + Text(reply.error()) + ")");
      return;
    }
    FollowSession(reply.value().path());
  });
}

void LockWatch::FollowSession(const QString& path) {
  QDBusConnection system = QDBusConnection::systemBus();
  sessionPath_ = path;
  // Subscribed before the value is read, so that no change can slip through between the two.
  if (!system.connect(kLogind, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(OnSessionPropertiesChanged(QString, QVariantMap, QStringList)))) {
    SourceMissing("logind のセッションの変化を受け取れません: " + Text(system.lastError()));
    return;
  }
  // Its value now: a screen locked before the program started is a lock from now on.
  QDBusMessage get =
      QDBusMessage::createMethodCall(kLogind, path, kProperties, QStringLiteral("Get"));
  get << kSession << kLockedHint;
  auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(get), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *w;
    // A failed read does not count as a missing source, since the subscription stands and a later
    // change still sets the hint.
    if (reply.isError() || hintKnown_)
      return;  // a change came first; it is newer
    hintKnown_ = true;
    hint_ = reply.value().variant().toBool();
    // Locked already: a locker sets it here.
    hintChanged_ = hint_;
    Update();
  });
}

void LockWatch::OnSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
  static_cast<void>(invalidated);
  if (interface != kSession)
    return;
  const auto it = changed.find(kLockedHint);
  if (it != changed.end())
    OnLockedHint(it->toBool());
}

void LockWatch::OnLockedHint(bool hint) {
  if (hintKnown_ && hint != hint_)
    hintChanged_ = true;
  if (!hintKnown_ && hint)
    hintChanged_ = true;  // it can only have become true by a change
  hintKnown_ = true;
  hint_ = hint;
  Update();
}

void LockWatch::OnScreenSaverActiveChanged(bool active) {
  saverActive_ = active;
  Update();
}

// Example: a saver turns active while the hint has never changed, and locked runs. LockedHint then
// turns true, the result stays true and nothing runs. When the hint falls back to false,
// hintChanged_ shuts the saver out, so unlocked runs even if saverActive_ is still true.
void LockWatch::Update() {
  // Once LockedHint has changed, the screen saver's word no longer counts.
  const bool now = hint_ || (saverActive_ && !hintChanged_);
  if (now == locked_)
    return;
  // Stored before the handler runs, so that a handler asking locked() gets the new state.
  locked_ = now;
  const std::function<void()>& handler = now ? handlers_.locked : handlers_.unlocked;
  if (handler)
    handler();
}

// Counts calls, not sources. That works because Start reports the savers at most once and the
// logind path ends at its first failure, so Start should be called only once. The reasons are
// joined in the order they arrive.
void LockWatch::SourceMissing(std::string why) {
  if (!why_.empty())
    why_ += "、";
  why_ += why;
  if (++missing_ == 2 && handlers_.unseen)
    handlers_.unseen(why_);
}

}  // namespace hakarin::qt
