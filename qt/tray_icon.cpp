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

std::optional<forms::TrayIconEvent> IconEventForActivation(QSystemTrayIcon::ActivationReason reason,
                                                           TrayProtocol protocol) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick:
      return forms::TrayIconEvent::kDoubleClicked;
    case QSystemTrayIcon::Context:
      return forms::TrayIconEvent::kMenuAsked;
    case QSystemTrayIcon::Trigger:
      if (protocol == TrayProtocol::kStatusNotifierItem)
        return forms::TrayIconEvent::kDoubleClicked;
      break;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
      break;
  }
  return std::nullopt;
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

void TrayIcon::Remove() {
  added_ = false;
  delete icon_;
  delete hostWatch_;
  hostWatch_ = nullptr;
}

void TrayIcon::Add(const QIcon& icon, const QString& tip) {
  added_ = true;
  picture_ = icon;
  tip_ = tip;
  if (!PlatformCanShowIcons())
    return;
  if (icon_ != nullptr) {
    ShowPicture();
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
  ShowPicture();
}

void TrayIcon::ShowPicture() {
  icon_->setIcon(picture_);
  icon_->setToolTip(tip_);
  // Shown even when no notification area exists yet: Qt embeds the icon as soon as one
  // appears.
  icon_->show();
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  if (!added_ || !protocol_)
    return;
  if (const std::optional<forms::TrayIconEvent> event = IconEventForActivation(reason, *protocol_))
    emit iconEvent(*event);
}

}  // namespace hakarin::qt
