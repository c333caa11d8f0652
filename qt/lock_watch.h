// Tells the program when the screen is locked and unlocked.
//
// Two sources, on Linux:
//  - logind on the system bus: the LockedHint of the program's session (the session named
//    by XDG_SESSION_ID, else the one logind finds for the process), followed through the
//    session's PropertiesChanged. Screen lockers of most desktops set it.
//  - the screen saver on the session bus: ActiveChanged of org.freedesktop.ScreenSaver (the
//    lockers of Xfce and KDE) and of org.gnome.ScreenSaver. On some desktops it also means
//    a blanked screen that is not locked, so it counts only while the session's LockedHint
//    has never changed during the run.
// The screen is locked while either counting source says so: a lock seen through both
// counts once, and so does a source telling the same thing twice.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <string>

namespace hakarin::qt {

class LockWatch final : public QObject {
  Q_OBJECT
 public:
  struct Handlers {
    std::function<void()> locked;
    std::function<void()> unlocked;
    // Told once, when it is clear that neither source can be had, why (in Japanese).
    std::function<void(const std::string&)> unseen;
  };

  explicit LockWatch(Handlers handlers, QObject* parent = nullptr);

  // Begins watching. The session is looked up without waiting: what it finds comes through
  // the event loop.
  void Start();

  bool locked() const { return locked_; }

 private slots:
  void OnSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);
  void OnScreenSaverActiveChanged(bool active);

 private:
  void FollowSession(const QString& path);
  void OnLockedHint(bool hint);
  // The screen is locked while a counting source says so; the handlers run on a change.
  void Update();
  // A source is known to be missing; with both missing, `unseen` is told.
  void SourceMissing(std::string why);

  Handlers handlers_;
  QString sessionPath_;
  bool hintKnown_ = false;    // LockedHint has been read once
  bool hint_ = false;         // the session's LockedHint
  bool hintChanged_ = false;  // LockedHint has changed during the run
  bool saverActive_ = false;  // the screen saver's last ActiveChanged
  bool locked_ = false;
  int missing_ = 0;  // sources known to be missing, of two
  std::string why_;
};

}  // namespace hakarin::qt
