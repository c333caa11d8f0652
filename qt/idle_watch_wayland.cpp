// The Wayland part of IdleWatch: the compositor's own count of idle time, on a connection of
// the program's own (Qt's may be XWayland's, whose X server misses the input of native
// Wayland windows). ext-idle-notify-v1 where the compositor offers it, else KDE's
// org_kde_kwin_idle (sway, wlroots); either gives one event once the seat has had no input
// for the time asked for, and one at the first input after that. The compositor keeps the
// time, and honours the idle inhibitors of other programs (a video, a presentation) itself.
#include <QSocketNotifier>
#include <QtGlobal>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/notice.h"
#include "qt/idle_watch.h"

// wayland-client's own headers and the ones wayland-scanner made: C, after the Qt ones.
#include <wayland-client.h>

#include "ext-idle-notify-v1-client.h"
#include "kde-idle-client.h"

namespace hakarin::qt {

struct IdleWatch::Wayland {
  IdleWatch* owner = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  org_kde_kwin_idle* kdeIdle = nullptr;
  // The watch at `watching`: one of the two, after the protocol the compositor offers.
  ext_idle_notification_v1* notification = nullptr;
  org_kde_kwin_idle_timeout* timeout = nullptr;
  std::chrono::milliseconds watching{0};
  std::unique_ptr<QSocketNotifier> reader;

  ~Wayland() {
    reader.reset();
    if (display == nullptr)
      return;
    Drop();
    if (notifier != nullptr)
      ext_idle_notifier_v1_destroy(notifier);
    if (kdeIdle != nullptr)
      org_kde_kwin_idle_destroy(kdeIdle);
    if (seat != nullptr)
      wl_seat_destroy(seat);
    if (registry != nullptr)
      wl_registry_destroy(registry);
    wl_display_disconnect(display);
  }

  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t /*version*/) {
    auto* w = static_cast<Wayland*>(data);
    const auto bind = [&](const wl_interface& what) {
      return wl_registry_bind(registry, name, &what, 1);
    };
    if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && w->notifier == nullptr)
      w->notifier = static_cast<ext_idle_notifier_v1*>(bind(ext_idle_notifier_v1_interface));
    else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && w->kdeIdle == nullptr)
      w->kdeIdle = static_cast<org_kde_kwin_idle*>(bind(org_kde_kwin_idle_interface));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && w->seat == nullptr)
      w->seat = static_cast<wl_seat*>(bind(wl_seat_interface));  // the first seat: the user's
  }
  static void GlobalRemoved(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistry{Global, GlobalRemoved};

  static void Idled(void* data) { static_cast<Wayland*>(data)->owner->WaylandIdled(); }
  static void Resumed(void* data) { static_cast<Wayland*>(data)->owner->WaylandResumed(); }
  static void ExtIdled(void* data, ext_idle_notification_v1*) { Idled(data); }
  static void ExtResumed(void* data, ext_idle_notification_v1*) { Resumed(data); }
  static void KdeIdled(void* data, org_kde_kwin_idle_timeout*) { Idled(data); }
  static void KdeResumed(void* data, org_kde_kwin_idle_timeout*) { Resumed(data); }
  static constexpr ext_idle_notification_v1_listener kExt{ExtIdled, ExtResumed};
  static constexpr org_kde_kwin_idle_timeout_listener kKde{KdeIdled, KdeResumed};

  // A watch for `after` without input on the seat, in place of the one before.
  void Set(std::chrono::milliseconds after) {
    Drop();
    watching = after;
    const auto ms = static_cast<uint32_t>(after.count());
    if (notifier != nullptr) {
      notification = ext_idle_notifier_v1_get_idle_notification(notifier, ms, seat);
      ext_idle_notification_v1_add_listener(notification, &kExt, this);
    } else {
      timeout = org_kde_kwin_idle_get_idle_timeout(kdeIdle, seat, ms);
      org_kde_kwin_idle_timeout_add_listener(timeout, &kKde, this);
    }
    wl_display_flush(display);
  }

  void Drop() {
    if (notification != nullptr)
      ext_idle_notification_v1_destroy(notification);
    if (timeout != nullptr)
      org_kde_kwin_idle_timeout_release(timeout);
    notification = nullptr;
    timeout = nullptr;
    watching = std::chrono::milliseconds{0};
    wl_display_flush(display);
  }

  bool Watching() const { return notification != nullptr || timeout != nullptr; }
};

void IdleWatch::WaylandEnd::operator()(Wayland* w) const {
  delete w;
}

std::optional<std::string> IdleWatch::OpenWayland() {
  std::unique_ptr<Wayland, WaylandEnd> w(new Wayland);
  w->owner = this;
  w->display = wl_display_connect(nullptr);
  const std::string name = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
  if (w->display == nullptr)
    return "Wayland の表示 " + name + " に接続できません";
  w->registry = wl_display_get_registry(w->display);
  wl_registry_add_listener(w->registry, &Wayland::kRegistry, w.get());
  // The globals, then the answers to the binds: once, when idle time is first asked for.
  if (wl_display_roundtrip(w->display) < 0 || wl_display_roundtrip(w->display) < 0)
    return "Wayland の表示 " + name + " との接続が切れました";
  if (w->notifier == nullptr && w->kdeIdle == nullptr)
    return "Wayland のコンポジターが操作のない時間を知らせません（ext-idle-notify-v1 も "
           "org_kde_kwin_idle もありません）";
  if (w->seat == nullptr)
    return std::string("Wayland のコンポジターに入力の席（wl_seat）がありません");
  w->reader =
      std::make_unique<QSocketNotifier>(wl_display_get_fd(w->display), QSocketNotifier::Read);
  connect(w->reader.get(), &QSocketNotifier::activated, this, &IdleWatch::ReadWayland);
  wayland_ = std::move(w);
  return std::nullopt;
}

void IdleWatch::WatchWayland() {
  if (after_.count() <= 0) {
    wayland_->Drop();
    waitingForInput_ = false;
    return;
  }
  // While the return is awaited, the watch that was told tells it; the new time counts from
  // the next input on.
  if (waitingForInput_ || (wayland_->Watching() && wayland_->watching == after_))
    return;
  wayland_->Set(after_);
}

void IdleWatch::WaylandIdled() {
  if (waitingForInput_ || after_.count() <= 0)
    return;
  waitingForInput_ = true;
  if (handlers_.idle)
    handlers_.idle(std::chrono::duration_cast<std::chrono::seconds>(wayland_->watching));
}

void IdleWatch::WaylandResumed() {
  if (!waitingForInput_)
    return;
  waitingForInput_ = false;
  if (wayland_->watching != after_)
    wayland_->Set(after_);
  if (handlers_.input)
    handlers_.input();
}

void IdleWatch::ReadWayland() {
  if (!wayland_ || unseen_)
    return;
  // What the socket holds, read without waiting (a wake-up with nothing to read reads
  // nothing), then the listeners called.
  wl_display* d = wayland_->display;
  bool ok = true;
  while (ok && wl_display_prepare_read(d) != 0)
    ok = wl_display_dispatch_pending(d) >= 0;
  ok = ok && wl_display_read_events(d) >= 0 && wl_display_dispatch_pending(d) >= 0;
  if (ok) {
    wl_display_flush(d);
    return;
  }
  // The compositor has gone (or ended the connection): no more idle time from it.
  wayland_->reader->setEnabled(false);
  waitingForInput_ = false;
  unseen_.emplace("Wayland のコンポジターとの接続が切れました");
  unseen_->Watch(std::chrono::duration_cast<std::chrono::seconds>(after_));
}

}  // namespace hakarin::qt
