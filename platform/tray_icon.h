// The notification-area icon.
//
// The program describes its icon with the shell's icon record (NOTIFYICONDATA: size, owner
// window, id, flags, callback message, icon, tip) and hands it to NotifyIcon, the
// counterpart of Shell_NotifyIconA. Underneath, QSystemTrayIcon puts the icon on the
// desktop; its activations come back as the shell would report them, the callback message
// of the record carrying a mouse message (WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, ...).
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <array>
#include <cstdint>

namespace hakarin::platform {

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

// The mouse message the shell would report for a QSystemTrayIcon activation: a double
// click is WM_LBUTTONDBLCLK, the context request (right button pressed) WM_RBUTTONDOWN,
// a single click WM_LBUTTONUP, the middle button WM_MBUTTONUP, anything else WM_MOUSEMOVE.
std::uint32_t MouseMessageForActivation(QSystemTrayIcon::ActivationReason reason);

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;

  // kAdd puts the icon described by `record` into the notification area and keeps it
  // there, also when the area itself appears only later; kDelete takes it out again.
  void NotifyIcon(NotifyIconMessage message, const NotifyIconData& record);

  // Whether the icon has been added and not deleted.
  bool isAdded() const { return added_; }
  // Whether a notification area exists now, so that the added icon can be seen.
  static bool IsAreaAvailable();

 signals:
  // The shell's notification: the record's callback message with a mouse message.
  void callback(std::uint32_t callbackMessage, std::uint32_t mouseMessage);

 private:
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  QPointer<QSystemTrayIcon> icon_;
  std::uint32_t callbackMessage_ = 0;
  bool added_ = false;
};

}  // namespace hakarin::platform
