// The notification-area icon.
//
// The program describes its icon with the shell's icon record (NOTIFYICONDATA: size, owner
// window, id, flags, callback message, icon, tip) and hands it to NotifyIcon, the
// counterpart of Shell_NotifyIconW. Underneath, QSystemTrayIcon puts the icon on the
// desktop; its activations come back as the shell would report them, the callback message
// of the record carrying a mouse message (WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, ...).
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
#include <cstdint>
#include <optional>

#include "forms/forminitform.h"
#include "qt/tray_protocol.h"

class QMenu;
class QPoint;

namespace hakarin::qt {

class StatusNotifierHostWatch;

// The mouse message the shell would report for a QSystemTrayIcon activation on an icon of
// `protocol`. Where the area reports the mouse: a double click is WM_LBUTTONDBLCLK, the
// context request (right button pressed) WM_RBUTTONDOWN, a single click WM_LBUTTONUP, the
// middle button WM_MBUTTONUP, anything else WM_MOUSEMOVE. A StatusNotifierItem host has
// no double-click: its activation (a left click) stands for one, and a host that shows no
// menu of its own asks for the program's with the context request.
std::uint32_t MouseMessageForActivation(QSystemTrayIcon::ActivationReason reason,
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

  // kAdd puts the icon described by `record` into the notification area and keeps it
  // there, also when the area itself appears only later; kDelete takes it out again.
  // `icon` is the picture of the record's icon handle.
  void NotifyIcon(forms::NotifyIconMessage message, const forms::NotifyIconRecord& record,
                  const QIcon& icon);

  // The menu a StatusNotifierItem host shows for the icon. Areas that report the mouse
  // get no menu: the program pops its own on the right button.
  void setHostMenu(QMenu* menu);

  // Whether the icon has been added and not deleted.
  bool isAdded() const { return added_; }
  // Whether the added icon can be seen now: a notification area exists.
  bool isAreaAvailable() const;
  // The protocol the icon speaks, once it has been made (an added icon that waits for a
  // host has none yet).
  std::optional<TrayProtocol> protocol() const { return protocol_; }

 signals:
  // The shell's notification: the record's callback message with a mouse message.
  void callback(std::uint32_t callbackMessage, std::uint32_t mouseMessage);

 private:
  void MakeIcon(TrayProtocol protocol);
  void ShowRecord();
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  QPointer<QSystemTrayIcon> icon_;
  QPointer<QMenu> hostMenu_;
  StatusNotifierHostWatch* hostWatch_ = nullptr;
  std::optional<TrayProtocol> protocol_;
  forms::NotifyIconRecord record_;
  QIcon picture_;
  bool added_ = false;
};

}  // namespace hakarin::qt
