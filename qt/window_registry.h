// The program's windows by name: each exists at most once, is created on first use and is
// destroyed when it closes.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace hakarin::qt {

class WindowRegistry {
 public:
  // Creates a window that is not loaded yet; its own load step runs inside.
  using Factory = std::function<QWidget*()>;

  WindowRegistry() = default;
  WindowRegistry(const WindowRegistry&) = delete;
  WindowRegistry& operator=(const WindowRegistry&) = delete;
  ~WindowRegistry();

  // Shows the window `name` modeless. One that is not loaded is made by `factory` (which
  // may return nullptr: then nothing shows); one that is open only comes to the front.
  // A window that shows without activation (WA_ShowWithoutActivating) keeps the focus
  // where it was; a window shown while another stays on top comes above that one. Returns nullptr
  // while the window's factory is still running.
  QWidget* Show(const QString& name, const Factory& factory);
  // The open window `name`, or nullptr.
  QWidget* Find(const QString& name) const;
  // Closes every open window. One whose handler waits in a message box of its own (the box
  // runs an event loop inside that handler, where the program may be ended) is only hidden
  // and its box ended as Esc ends it; it is destroyed with the registry, once no handler of
  // it runs any more. The others are destroyed at once. A window whose factory is still
  // running is closed so when the factory returns.
  void CloseAll();

 private:
  void Close(QWidget* w);
  // Whether a window is open or being made.
  bool AnyOpen() const;
  // A window that stayed on top of the others by its own description is gone: the windows
  // that were lent that flag to come above it give it up unless another such window stays.
  void GiveBackTopmost(const QObject* gone);

  std::map<QString, QPointer<QWidget>> windows_;
  // Closed while a box of theirs was open: destroyed with the registry.
  std::vector<QPointer<QWidget>> closing_;
  // Counts the CloseAll calls: a factory that returns after one made a closed window.
  int closings_ = 0;
  // Windows whose factory is running: a window's load step may wait in a message box,
  // and a second Show meanwhile must not make a second window.
  std::set<QString> loading_;
  // The windows that stay on top only to come above a window that does by itself.
  std::set<const QWidget*> lent_;
  // The receiver of the windows' destroyed signals: they reach no registry that is gone.
  QObject signals_;
};

}  // namespace hakarin::qt
