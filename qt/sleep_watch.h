// Tells the program when the computer is about to sleep or hibernate and when it has woken
// up, and holds the sleep back until the program has recorded what it must.
//
// On Linux through logind on the system bus (sleep_watch_linux.cpp): a "delay" inhibitor
// lock for sleep is held while the computer is awake; at PrepareForSleep(true) the
// `suspending` handler runs and only then is the lock let go, so the system sleeps once the
// handler is done (logind waits for a delay lock a few seconds at most); at
// PrepareForSleep(false) a new lock is taken and the `resumed` handler runs. When logind
// is restarted, the lock it gave is worth nothing: a new one is asked for of the new logind
// at once (the system runs, so a wake that was not told is taken as seen: the lock is taken
// and, after a PrepareForSleep(true) with no wake since, the `resumed` handler runs). The Win32
// program needs no watch: its hidden window receives the power broadcasts itself.
#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace hakarin::qt {

class SleepWatch final : public QObject {
  Q_OBJECT
 public:
  struct Handlers {
    std::function<void()> suspending;  // must have done its work when it returns
    std::function<void()> resumed;
    // Told what goes wrong after Start (a lock that cannot be had), in Japanese.
    std::function<void(const std::string&)> trouble;
  };

  explicit SleepWatch(Handlers handlers, QObject* parent = nullptr);
  ~SleepWatch() override;

  // Starts watching and asks for the first lock (its answer comes through the event loop).
  // Returns why the computer's sleep cannot be watched (no system bus, for instance), or
  // an empty text.
  std::string Start();
  // Whether a delay lock is held now.
  bool holdsLock() const { return lockFd_ >= 0; }

 private slots:
  void OnPrepareForSleep(bool start);
  void OnLogindOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  void TakeLock();
  void ReleaseLock();

  Handlers handlers_;
  int lockFd_ = -1;
  bool asleep_ = false;   // between PrepareForSleep(true) and (false)
  bool pending_ = false;  // a lock has been asked for and not given yet
  // Counts the logind instances seen: an answer from one gone before it came is dropped.
  int logindGeneration_ = 0;
};

}  // namespace hakarin::qt
