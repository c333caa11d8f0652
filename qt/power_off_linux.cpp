#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include "platform/power_off.h"

namespace hakarin::platform {
namespace {

// logind answers at once: it either starts the shut-down or refuses (polkit).
constexpr int kReplyTimeoutMs = 10000;

}  // namespace

Status RequestPowerOff() {
  // The system bus; DBUS_SYSTEM_BUS_ADDRESS, when set, names another one.
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    return Status::Error("システムバスに接続できません: " +
                         bus.lastError().message().toStdString());
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
  // interactive = false: no authentication dialog; the request is allowed or refused.
  call << false;
  const QDBusMessage reply = bus.call(call, QDBus::Block, kReplyTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    return Status::Error("logind が電源を切る要求を断りました (" + reply.errorName().toStdString() +
                         "): " + reply.errorMessage().toStdString());
  }
  return Status::Ok();
}

}  // namespace hakarin::platform
