/*
 * Turns shell-style icon records into calls on a QSystemTrayIcon, and its activations back into
 * mouse messages. NotifyIcon makes the icon on the first add and applies the fields that the
 * record's flags name; OnActivated then emits the callback message kept from the latest record. On
 * platforms that draw nothing the add is still noted, but no icon is made.
 */
#include "platform/tray_icon.h"

#include <QGuiApplication>
#include <algorithm>

namespace hakarin::platform {
namespace {

// Platforms that draw nothing on a screen never get a notification area.
bool PlatformCanShowIcons() {
  const QString name = QGuiApplication::platformName();
  return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

}  // namespace

QString NotifyIconData::Tip() const {
  // With no NUL in the field, all 64 bytes count.
  const auto end = std::find(szTip.begin(), szTip.end(), '\0');
  return QString::fromLocal8Bit(szTip.data(), static_cast<qsizetype>(end - szTip.begin()));
}

void NotifyIconData::SetTip(const QString& text) {
  szTip.fill('\0');
  const QByteArray bytes = text.toLocal8Bit();
  // A text of 70 bytes is cut to 63, so the zero fill leaves a NUL in the last place.
  const auto n = std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(szTip.size()) - 1);
  std::copy_n(bytes.constData(), n, szTip.begin());
}

std::uint32_t MouseMessageForActivation(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick:
      return kWmLButtonDblClk;
    case QSystemTrayIcon::Context:
      return kWmRButtonDown;
    case QSystemTrayIcon::Trigger:
      return kWmLButtonUp;
    case QSystemTrayIcon::MiddleClick:
      return kWmMButtonUp;
    case QSystemTrayIcon::Unknown:
      break;
  }
  return kWmMouseMove;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() {
  delete icon_;
}

bool TrayIcon::IsAreaAvailable() {
  return PlatformCanShowIcons() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::NotifyIcon(NotifyIconMessage message, const NotifyIconData& record) {
  if (message == NotifyIconMessage::kDelete) {
    added_ = false;
    // icon_ is a QPointer and turns null here, so the next add makes a new icon and connects it
    // afresh.
    delete icon_;
    return;
  }
  added_ = true;
  // A record without kNifMessage stores 0, which keeps OnActivated silent.
  callbackMessage_ = (record.uFlags & kNifMessage) != 0 ? record.uCallbackMessage : 0;
  if (!PlatformCanShowIcons())
    return;
  if (icon_ == nullptr) {
    icon_ = new QSystemTrayIcon(this);
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
  }
  if ((record.uFlags & kNifIcon) != 0)
    icon_->setIcon(record.hIcon);
  if ((record.uFlags & kNifTip) != 0)
    icon_->setToolTip(record.Tip());
  // Shown even when no notification area exists yet: Qt embeds the icon as soon as one
  // appears.
  icon_->show();
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  if (!added_ || callbackMessage_ == 0)
    return;
  emit callback(callbackMessage_, MouseMessageForActivation(reason));
}

}  // namespace hakarin::platform
