#include "qt/tray_icon.h"

#include <QGuiApplication>
#include <QMenu>
#include <algorithm>

#include "qt/status_notifier.h"

namespace hakarin::qt {
namespace {

// On Wayland there is no XEmbed, so an icon reaches a notification area only as a
// StatusNotifierItem, and a menu that belongs to no window is a window of its own.
bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Platforms that draw nothing on a screen never get a notification area.
bool PlatformCanShowIcons() {
  const QString name = QGuiApplication::platformName();
  return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

}  // namespace

std::uint32_t MouseMessageForActivation(QSystemTrayIcon::ActivationReason reason,
                                        TrayProtocol protocol) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick:
      return forms::kWmLButtonDblClk;
    case QSystemTrayIcon::Context:
      return forms::kWmRButtonDown;
    case QSystemTrayIcon::Trigger:
      return protocol == TrayProtocol::kStatusNotifierItem ? forms::kWmLButtonDblClk
                                                           : forms::kWmLButtonUp;
    case QSystemTrayIcon::MiddleClick:
      return forms::kWmMButtonUp;
    case QSystemTrayIcon::Unknown:
      break;
  }
  return forms::kWmMouseMove;
}

void PopUpMenu(QMenu& menu, const QPoint& pos) {
  if (OnWayland()) {
    menu.ensurePolished();
    menu.setFixedSize(menu.sizeHint());
  }
  menu.exec(pos);
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() {
  delete icon_;
}

bool TrayIcon::isAreaAvailable() const {
  // Asked only once the icon exists: asking Qt earlier would make it choose the icon's
  // protocol before a host is there.
  return icon_ != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setHostMenu(QMenu* menu) {
  hostMenu_ = menu;
  if (icon_ != nullptr && protocol_ == TrayProtocol::kStatusNotifierItem)
    icon_->setContextMenu(menu);
}

void TrayIcon::NotifyIcon(forms::NotifyIconMessage message, const forms::NotifyIconRecord& record,
                          const QIcon& icon) {
  if (message == forms::NotifyIconMessage::kDelete) {
    added_ = false;
    delete icon_;
    delete hostWatch_;
    hostWatch_ = nullptr;
    return;
  }
  added_ = true;
  record_ = record;
  picture_ = icon;
  if (!PlatformCanShowIcons())
    return;
  if (icon_ != nullptr) {
    ShowRecord();
    return;
  }
  if (hostWatch_ != nullptr)
    return;  // made when the host comes
  // Qt chooses the protocol once per process, at the first icon, by the same test.
  const TrayProtocol protocol = protocol_.value_or(ProtocolOfNewIcon());
  // An icon made before a host is there would never be seen on Wayland: it waits.
  if (protocol == TrayProtocol::kStatusNotifierItem || !OnWayland()) {
    MakeIcon(protocol);
    return;
  }
  hostWatch_ = new StatusNotifierHostWatch(this);
  connect(hostWatch_, &StatusNotifierHostWatch::hostRegistered, this, [this] {
    // Made only as a StatusNotifierItem: a host that is gone again by now is waited for
    // once more.
    if (hostWatch_ == nullptr || ProtocolOfNewIcon() != TrayProtocol::kStatusNotifierItem)
      return;
    hostWatch_->deleteLater();
    hostWatch_ = nullptr;
    MakeIcon(TrayProtocol::kStatusNotifierItem);
  });
  hostWatch_->Start();
}

void TrayIcon::MakeIcon(TrayProtocol protocol) {
  protocol_ = protocol;
  icon_ = new QSystemTrayIcon(this);
  connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
  // A context menu set on an icon that reports the mouse would be popped by Qt on the
  // right button as well as by the program: only StatusNotifierItem hosts get it.
  if (protocol_ == TrayProtocol::kStatusNotifierItem && hostMenu_ != nullptr)
    icon_->setContextMenu(hostMenu_);
  ShowRecord();
}

void TrayIcon::ShowRecord() {
  if ((record_.uFlags & forms::kNifIcon) != 0)
    icon_->setIcon(picture_);
  if ((record_.uFlags & forms::kNifTip) != 0)
    icon_->setToolTip(QString::fromStdString(record_.Tip()));
  // Shown even when no notification area exists yet: Qt embeds the icon as soon as one
  // appears.
  icon_->show();
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  const std::uint32_t callbackMessage =
      (record_.uFlags & forms::kNifMessage) != 0 ? record_.uCallbackMessage : 0;
  if (!added_ || callbackMessage == 0 || !protocol_)
    return;
  emit callback(callbackMessage, MouseMessageForActivation(reason, *protocol_));
}

}  // namespace hakarin::qt
