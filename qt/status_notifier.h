// StatusNotifierItem hosts on the session bus: the notification areas of KDE Plasma, GNOME's
// AppIndicator extension, Xfce and LXQt panels and every Wayland bar. A host registers with
// the org.kde.StatusNotifierWatcher service, which says whether any host is registered.
#pragma once

#include <QObject>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace hakarin::qt {

// Whether the session bus has a StatusNotifierWatcher whose IsStatusNotifierHostRegistered
// property is true now. Qt asks the same once per process, when it creates its first tray
// icon, and then shows every icon as a StatusNotifierItem if so.
bool IsStatusNotifierHostRegistered();

// Waits for a StatusNotifierItem host, however late it comes: the watcher service
// appearing on the session bus, and a host registering with it. Without a session bus it
// waits for ever.
class StatusNotifierHostWatch : public QObject {
  Q_OBJECT
 public:
  explicit StatusNotifierHostWatch(QObject* parent = nullptr);
  ~StatusNotifierHostWatch() override;

  // Starts watching; emits hostRegistered (from the event loop) when a host is there, at
  // once when one is there already, and again whenever the watcher tells of one.
  void Start();

 signals:
  void hostRegistered();

 private slots:
  void OnHostRegistered();

 private:
  void AskWatcher();
  void OnAnswer(QDBusPendingCallWatcher* call);

  QDBusServiceWatcher* serviceWatch_ = nullptr;
};

}  // namespace hakarin::qt
