#include "qt/window_registry.h"

#include "qt/message_box.h"

namespace hakarin::qt {

WindowRegistry::~WindowRegistry() {
  CloseAll();
}

QWidget* WindowRegistry::Show(const QString& name, const Factory& factory) {
  QWidget* w = Find(name);
  if (w == nullptr) {
    if (!factory || !loading_.insert(name).second)
      return nullptr;
    w = factory();
    loading_.erase(name);
    if (w == nullptr)
      return nullptr;
    // Closing the window unloads it; the next Show loads it afresh.
    w->setAttribute(Qt::WA_DeleteOnClose);
    windows_[name] = w;
  }
  KeepAboveTopmostWindows(*w);
  if (w->isMinimized())
    w->showNormal();
  w->show();
  w->raise();
  if (!w->testAttribute(Qt::WA_ShowWithoutActivating))
    w->activateWindow();
  return w;
}

QWidget* WindowRegistry::Find(const QString& name) const {
  const auto it = windows_.find(name);
  return it == windows_.end() ? nullptr : it->second.data();
}

void WindowRegistry::CloseAll() {
  auto windows = std::move(windows_);
  windows_.clear();
  for (auto& [name, w] : windows)
    delete w.data();
}

}  // namespace hakarin::qt
