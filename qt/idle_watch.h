// Tells the recorder when the user has given no keyboard or mouse input for a while, and the
// first input after that (core/idle_source.h), from the desktop's own count of idle time.
//
// On GNOME (Wayland or X11, wherever mutter's org.gnome.Mutter.IdleMonitor is on the session
// bus): an idle watch of mutter at the time asked for, then a watch for the first input; while
// gnome-session says another program inhibits idleness (a video, a presentation), an idle
// time it tells does not count. Elsewhere in a Wayland session (WAYLAND_DISPLAY set, even when
// Qt itself runs on XWayland): the compositor's ext-idle-notify-v1 or, without it, KDE's
// org_kde_kwin_idle, on a Wayland connection of its own; the compositor tells the time and the
// first input after it, and honours other programs' idle inhibitors. Elsewhere on X11: the X
// server's IDLETIME counter through the SYNC extension, on a connection of its own. Two alarms
// of the server do the watching: one when the counter reaches the time asked for, then one when
// it falls back (the first input). Either way the program is woken by nothing else, however
// much the user types. Elsewhere (no display, a compositor with neither protocol) it says once
// on stderr that idle time cannot be told there.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/idle_source.h"

class QSocketNotifier;

namespace hakarin::qt {

class IdleWatch final : public QObject, public IdleSource {
  Q_OBJECT
 public:
  struct Handlers {
    // No input for this long (at least the time asked for).
    std::function<void(std::chrono::seconds)> idle;
    // The first input after that.
    std::function<void()> input;
  };

  explicit IdleWatch(Handlers handlers, QObject* parent = nullptr);
  ~IdleWatch() override;

  // The desktop is reached the first time a time is asked for; never while idle is off.
  void Watch(std::chrono::seconds after) override;

 private:
  struct X11;
  struct Wayland;
  struct WaylandEnd {
    void operator()(Wayland* w) const;
  };
  // Connects to the Wayland compositor or the X server and finds what tells idle time; why
  // not, when it cannot.
  std::optional<std::string> Open();
  void ReadEvents();
  std::optional<std::string> OpenWayland();
  void WatchWayland();
  void WaylandIdled();
  void WaylandResumed();
  void ReadWayland();
  // mutter's idle monitor, when the session bus has it.
  bool OpenGnome();
  void WatchGnome();
  Q_SLOT void GnomeWatchFired(uint id);
  Q_SLOT void GnomeInhibitorRemoved();
  bool IdleInhibited() const;
  void TellGnomeIdle();

  Handlers handlers_;
  std::unique_ptr<X11> x11_;
  std::unique_ptr<Wayland, WaylandEnd> wayland_;
  bool gnome_ = false;
  uint gnomeIdleWatch_ = 0;     // mutter's watch at the time asked for
  uint gnomeActiveWatch_ = 0;   // mutter's watch for the first input
  bool inhibitedIdle_ = false;  // the time was reached while inhibited; no input since
  std::optional<UnseenIdleSource> unseen_;
  std::chrono::milliseconds after_{0};
  bool waitingForInput_ = false;  // the idle time was told; the return alarm is armed
  bool reading_ = false;
};

}  // namespace hakarin::qt
