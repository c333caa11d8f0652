// The notification-area icon.
//
// The program describes its icon with the shell's icon record (NOTIFYICONDATA: size, owner
// window, id, flags, callback message, icon, tip) and hands it to NotifyIcon, the
// counterpart of Shell_NotifyIconA. Underneath, QSystemTrayIcon puts the icon on the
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
#include <array>
#include <cstdint>
#include <optional>

#include "platform/tray_protocol.h"

class QMenu;
class QPoint;

namespace hakarin::platform {

class StatusNotifierHostWatch;

// Mouse messages, as the shell puts them into the callback's lParam.
inline constexpr std::uint32_t kWmMouseMove = 0x200;
inline constexpr std::uint32_t kWmLButtonUp = 0x202;
inline constexpr std::uint32_t kWmLButtonDblClk = 0x203;
inline constexpr std::uint32_t kWmRButtonDown = 0x204;
inline constexpr std::uint32_t kWmMButtonUp = 0x208;

// Flags of the icon record.
inline constexpr std::uint32_t kNifMessage = 1;
inline constexpr std::uint32_t kNifIcon = 2;
inline constexpr std::uint32_t kNifTip = 4;

// Size of the record as Shell_NotifyIconA receives it (the form with a 64-byte tip).
inline constexpr std::uint32_t kNotifyIconDataSize = 88;

enum class NotifyIconMessage : std::uint32_t { kAdd = 0, kDelete = 2 };

struct NotifyIconData {
  std::uint32_t cbSize = 0;
  quintptr hWnd = 0;  // native handle of the owner window
  std::uint32_t uID = 0;
  std::uint32_t uFlags = 0;
  std::uint32_t uCallbackMessage = 0;
  QIcon hIcon;
  std::array<char, 64> szTip{};  // NUL-terminated; only the bytes before the NUL count

  // The tip up to its NUL.
  QString Tip() const;
  // Sets the tip: `text` followed by NUL, cut to the field.
  void SetTip(const QString& text);
};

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
  void NotifyIcon(NotifyIconMessage message, const NotifyIconData& record);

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
  NotifyIconData record_;
  bool added_ = false;
};

}  // namespace hakarin::platform
