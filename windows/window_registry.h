// The program's windows by name: each exists at most once, is created on first use and is
// destroyed when it closes.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

namespace hakarin {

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
  QWidget* Show(const QString& name, const Factory& factory);
  // The open window `name`, or nullptr.
  QWidget* Find(const QString& name) const;
  // Destroys every open window.
  void CloseAll();

 private:
  std::map<QString, QPointer<QWidget>> windows_;
};

}  // namespace hakarin
