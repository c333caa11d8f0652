#include "qt/window_registry.h"

#include <QDialog>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "qt/idle_memory.h"
#include "qt/message_box.h"

namespace hakarin::qt {
namespace {

// The platforms of a start without a display keep windows off any screen: nothing lies
// above or below them, and asking them to raise one only makes Qt warn on stderr.
bool WindowsCanBeRaised() {
  const QString name = QGuiApplication::platformName();
  return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

}  // namespace

WindowRegistry::~WindowRegistry() {
  CloseAll();
  for (QPointer<QWidget>& w : closing_)
    delete w.data();
}

QWidget* WindowRegistry::Show(const QString& name, const Factory& factory) {
  QWidget* w = Find(name);
  if (w == nullptr) {
    if (!factory || !loading_.insert(name).second)
      return nullptr;
    const int closings = closings_;
    w = factory();
    loading_.erase(name);
    if (w == nullptr)
      return nullptr;
    if (closings != closings_) {
      // Every window was closed while this one loaded (its load step waited in a box).
      Close(w);
      return nullptr;
    }
    // Closing the window unloads it; the next Show loads it afresh.
    w->setAttribute(Qt::WA_DeleteOnClose);
    windows_[name] = w;
    QObject::connect(w, &QObject::destroyed, &signals_, [this](QObject* gone) {
      GiveBackTopmost(gone);
      // The program idles in the tray once its last window has closed: what the windows
      // used goes back, after the window's own deferred deletions.
      QTimer::singleShot(0, &signals_, [this] {
        if (!AnyOpen())
          GiveBackWindowsMemory();
      });
    });
  }
  const bool onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  KeepAboveTopmostWindows(*w);
  if (!onTop && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    lent_.insert(w);
  if (w->isMinimized())
    w->showNormal();
  w->show();
  if (WindowsCanBeRaised())
    w->raise();
  if (!w->testAttribute(Qt::WA_ShowWithoutActivating))
    w->activateWindow();
  return w;
}

bool WindowRegistry::AnyOpen() const {
  for (const auto& [name, w] : windows_) {
    if (w)
      return true;
  }
  return !loading_.empty();
}

QWidget* WindowRegistry::Find(const QString& name) const {
  const auto it = windows_.find(name);
  return it == windows_.end() ? nullptr : it->second.data();
}

void WindowRegistry::GiveBackTopmost(const QObject* gone) {
  lent_.erase(static_cast<const QWidget*>(gone));
  if (lent_.empty())
    return;
  for (const auto& [name, w] : windows_) {
    QWidget* other = w.data();
    if (other != nullptr && other != gone && lent_.count(other) == 0 && other->isVisible() &&
        other->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      return;  // still one to stay above
    }
  }
  for (const auto& [name, w] : windows_) {
    QWidget* other = w.data();
    if (other == nullptr || other == gone || lent_.count(other) == 0)
      continue;
    // As the flag was set: on the window the window system has, without making it anew.
    const Qt::WindowFlags flags = other->windowFlags() & ~Qt::WindowStaysOnTopHint;
    other->overrideWindowFlags(flags);
    if (QWindow* handle = other->windowHandle())
      handle->setFlags(flags);
  }
  lent_.clear();
}

void WindowRegistry::CloseAll() {
  ++closings_;
  auto windows = std::move(windows_);
  windows_.clear();
  lent_.clear();
  for (auto& [name, w] : windows) {
    if (w)
      Close(w.data());
  }
}

void WindowRegistry::Close(QWidget* w) {
  // A box of the window's own, open: a handler of the window waits in it.
  bool boxOpen = false;
  for (QDialog* box : w->findChildren<QDialog*>()) {
    if (box->isVisible()) {
      boxOpen = true;
      box->reject();
    }
  }
  if (!boxOpen) {
    delete w;
    return;
  }
  w->hide();
  closing_.emplace_back(w);
}

}  // namespace hakarin::qt
