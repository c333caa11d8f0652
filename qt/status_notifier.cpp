/*
 * Finds out over the session bus whether a StatusNotifierItem host is there, in two ways that
 * share one query and one reading of its answer. IsStatusNotifierHostRegistered blocks and tells
 * how things stand at the moment. StatusNotifierHostWatch asks without blocking, and both a
 * positive answer and the host's own D-Bus signal end in hostRegistered.
 */
#include "qt/status_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace hakarin::qt {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kHostRegisteredProperty = QStringLiteral("IsStatusNotifierHostRegistered");

// A watcher answers at once; one that hangs must not hold the program up for long.
constexpr int kAnswerTimeoutMs = 2000;

QDBusMessage HostRegisteredQuery() {
  QDBusMessage m = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
  m << kWatcherInterface << kHostRegisteredProperty;
  return m;
}

// An error reply counts as no host, and so does a call that timed out.
bool AnswerSaysRegistered(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return false;
  // Properties.Get wraps the value in a variant, so the bool is one level down; an argument of
  // another type reads as false.
  return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

}  // namespace

bool IsStatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return false;
  // The bus is asked for the name's owner first: with no watcher the answer is false without
  // calling one.
  const auto owned = bus.interface()->isServiceRegistered(kWatcherService);
  if (!owned.isValid() || !owned.value())
    return false;
  return AnswerSaysRegistered(bus.call(HostRegisteredQuery(), QDBus::Block, kAnswerTimeoutMs));
}

StatusNotifierHostWatch::StatusNotifierHostWatch(QObject* parent) : QObject(parent) {}

StatusNotifierHostWatch::~StatusNotifierHostWatch() = default;

void StatusNotifierHostWatch::Start() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return;
  serviceWatch_ = new QDBusServiceWatcher(kWatcherService, bus,
                                          QDBusServiceWatcher::WatchForRegistration, this);
  connect(serviceWatch_, &QDBusServiceWatcher::serviceRegistered, this,
          &StatusNotifierHostWatch::AskWatcher);
  // A host that registers with a watcher already there (the watcher may be up before any
  // host, as when a panel starts its watcher first).
  bus.connect(kWatcherService, kWatcherPath, kWatcherInterface,
              QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(OnHostRegistered()));
  // Asked after both subscriptions, so a host that registers meanwhile is not missed; one seen
  // both ways is reported twice.
  AskWatcher();
}

void StatusNotifierHostWatch::AskWatcher() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  auto* call =
      new QDBusPendingCallWatcher(bus.asyncCall(HostRegisteredQuery(), kAnswerTimeoutMs), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, &StatusNotifierHostWatch::OnAnswer);
}

void StatusNotifierHostWatch::OnAnswer(QDBusPendingCallWatcher* call) {
  // Deleted later because its own finished signal is still running. A negative answer emits
  // nothing: the subscriptions go on waiting.
  call->deleteLater();
  if (AnswerSaysRegistered(call->reply()))
    OnHostRegistered();
}

void StatusNotifierHostWatch::OnHostRegistered() {
  emit hostRegistered();
}

}  // namespace hakarin::qt
