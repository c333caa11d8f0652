// The notification-area icon: QSystemTrayIcon puts the program's icon with its tip on the
// desktop, and its activations come back as what the tray window acts on (a double-click,
// the request for the menu).
//
// Hosts that speak StatusNotifierItem show the icon's menu themselves and report a left
// click as the only activation: there the menu given to setHostMenu is exported to the
// host, and a left click is reported as the double-click that opens the report.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <optional>

#include "forms/forminitform.h"
#include "qt/tray_protocol.h"

class QMenu;
class QPoint;

namespace hakarin::qt {

class StatusNotifierHostWatch;

// What a QSystemTrayIcon activation on an icon of `protocol` is to the tray window. Where
// the area reports the mouse: a double click is the double-click, the context request
// (right button pressed) asks for the menu, a single click, the middle button and anything
// else are nothing. A StatusNotifierItem host has no double-click: its activation (a left
// click) stands for one, and a host that shows no menu of its own asks for the program's
// with the context request.
std::optional<forms::TrayIconEvent> IconEventForActivation(QSystemTrayIcon::ActivationReason reason,
                                                           TrayProtocol protocol);

// Pops `menu` up at `pos` (the pointer) and returns when it has closed, the chosen item's
// action triggered. On Wayland a menu that belongs to no window of the program (as the
// icon's does) becomes a window of its own, placed by the compositor: it gets a fixed
// size there, which makes tiling compositors such as sway float it instead of filling
// the screen with it.
void PopUpMenu(QMenu& menu, const QPoint& pos);

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;

  // Puts `icon` with the tip `tip` into the notification area and keeps it there, also
  // when the area itself appears only later.
  void Add(const QIcon& icon, const QString& tip);
  // Takes it out again.
  void Remove();

  // The menu a StatusNotifierItem host shows for the icon. Areas that report the mouse
  // get no menu: the program pops its own on the right button.
  void setHostMenu(QMenu* menu);

  // Whether the icon has been added and not removed.
  bool isAdded() const { return added_; }
  // The tip it was added with.
  const QString& tip() const { return tip_; }
  // Whether the added icon can be seen now: a notification area exists.
  bool isAreaAvailable() const;
  // The protocol the icon speaks, once it has been made (an added icon that waits for a
  // host has none yet).
  std::optional<TrayProtocol> protocol() const { return protocol_; }

 signals:
  // The user did something with the added icon that the tray window acts on.
  void iconEvent(forms::TrayIconEvent event);

 private:
  void MakeIcon(TrayProtocol protocol);
  void ShowPicture();
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  QPointer<QSystemTrayIcon> icon_;
  QPointer<QMenu> hostMenu_;
  StatusNotifierHostWatch* hostWatch_ = nullptr;
  std::optional<TrayProtocol> protocol_;
  QIcon picture_;
  QString tip_;
  bool added_ = false;
};

}  // namespace hakarin::qt
