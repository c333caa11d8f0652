// A Wayland compositor for tests of the time without input: no outputs and no input devices,
// only a seat and both idle protocols, ext-idle-notify-v1 and KDE's org_kde_kwin_idle (as
// KWin offers them). Each watch a client asks for fires once its time has passed since the
// last input; the input is a line "input" on stdin, which also tells "resumed" to every watch
// that fired. What the clients do is told on stdout, one line each:
//   socket NAME            the Wayland socket, in XDG_RUNTIME_DIR (first)
//   watch PROTOCOL MS      a watch asked for (PROTOCOL: ext-idle-notify-v1 or org_kde_kwin_idle)
//   idled PROTOCOL         a watch fired
//   resumed PROTOCOL       the first input after it, told
//   dropped PROTOCOL       a watch let go of by its client
// It ends when stdin ends.
#include <unistd.h>
#include <wayland-server.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "ext-idle-notify-v1-server.h"
#include "kde-idle-server.h"

namespace {

struct Watch {
  wl_resource* resource = nullptr;
  const char* protocol = "";
  uint32_t timeout = 0;
  bool idle = false;
  wl_event_source* timer = nullptr;
};

wl_display* display = nullptr;
std::list<Watch> watches;
std::string input;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

bool Kde(const Watch& w) {
  return std::strcmp(w.protocol, "org_kde_kwin_idle") == 0;
}

int Fire(void* data) {
  auto* w = static_cast<Watch*>(data);
  if (w->idle)
    return 0;
  w->idle = true;
  if (Kde(*w))
    org_kde_kwin_idle_timeout_send_idle(w->resource);
  else
    ext_idle_notification_v1_send_idled(w->resource);
  Say(std::string("idled ") + w->protocol);
  return 0;
}

void Arm(Watch& w) {
  wl_event_source_timer_update(w.timer, w.timeout == 0 ? 1 : w.timeout);
}

void Input() {
  for (Watch& w : watches) {
    if (w.idle) {
      w.idle = false;
      if (Kde(w))
        org_kde_kwin_idle_timeout_send_resumed(w.resource);
      else
        ext_idle_notification_v1_send_resumed(w.resource);
      Say(std::string("resumed ") + w.protocol);
    }
    Arm(w);
  }
}

void WatchGone(wl_resource* resource) {
  for (auto it = watches.begin(); it != watches.end(); ++it) {
    if (it->resource == resource) {
      Say(std::string("dropped ") + it->protocol);
      wl_event_source_remove(it->timer);
      watches.erase(it);
      return;
    }
  }
}

void DestroyResource(wl_client*, wl_resource* resource) {
  wl_resource_destroy(resource);
}
void NoRequest(wl_client*, wl_resource*) {}

void AddWatch(wl_client* client, const wl_interface& what, int version, uint32_t id,
              uint32_t timeout, const char* protocol, const void* implementation) {
  wl_resource* resource = wl_resource_create(client, &what, version, id);
  if (resource == nullptr) {
    wl_client_post_no_memory(client);
    return;
  }
  Watch& w = watches.emplace_back();
  w.resource = resource;
  w.protocol = protocol;
  w.timeout = timeout;
  w.timer = wl_event_loop_add_timer(wl_display_get_event_loop(display), Fire, &w);
  wl_resource_set_implementation(resource, implementation, nullptr, WatchGone);
  Arm(w);
  Say(std::string("watch ") + protocol + " " + std::to_string(timeout));
}

const struct ext_idle_notification_v1_interface kNotification { DestroyResource };
void GetIdleNotification(wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout,
                         wl_resource*) {
  AddWatch(client, ext_idle_notification_v1_interface, wl_resource_get_version(notifier), id,
           timeout, "ext-idle-notify-v1", &kNotification);
}
const struct ext_idle_notifier_v1_interface kNotifier { DestroyResource, GetIdleNotification };

const struct org_kde_kwin_idle_timeout_interface kTimeout { DestroyResource, NoRequest };
void GetIdleTimeout(wl_client* client, wl_resource* idle, uint32_t id, wl_resource*,
                    uint32_t timeout) {
  AddWatch(client, org_kde_kwin_idle_timeout_interface, wl_resource_get_version(idle), id, timeout,
           "org_kde_kwin_idle", &kTimeout);
}
const struct org_kde_kwin_idle_interface kKdeIdle { GetIdleTimeout };

void NoDevice(wl_client*, wl_resource*, uint32_t) {}
const struct wl_seat_interface kSeat { NoDevice, NoDevice, NoDevice, DestroyResource };

struct Global {
  const wl_interface* what;
  const void* implementation;
};
const Global kSeatGlobal{&wl_seat_interface, &kSeat};
const Global kNotifierGlobal{&ext_idle_notifier_v1_interface, &kNotifier};
const Global kKdeIdleGlobal{&org_kde_kwin_idle_interface, &kKdeIdle};

void Bind(wl_client* client, void* data, uint32_t version, uint32_t id) {
  const auto* global = static_cast<const Global*>(data);
  wl_resource* resource = wl_resource_create(client, global->what, static_cast<int>(version), id);
  if (resource == nullptr) {
    wl_client_post_no_memory(client);
    return;
  }
  wl_resource_set_implementation(resource, global->implementation, nullptr, nullptr);
  if (global == &kSeatGlobal)
    wl_seat_send_capabilities(resource, 0);
}

int ReadStdin(int fd, uint32_t, void*) {
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) {
    wl_display_terminate(display);
    return 0;
  }
  input.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
    if (input.compare(0, end, "input") == 0)
      Input();
    input.erase(0, end + 1);
  }
  return 0;
}

}  // namespace

int main() {
  display = wl_display_create();
  const char* socket = display == nullptr ? nullptr : wl_display_add_socket_auto(display);
  if (socket == nullptr) {
    std::fputs("idle_compositor: no Wayland socket (is XDG_RUNTIME_DIR set?)\n", stderr);
    return 1;
  }
  for (const Global* global : {&kSeatGlobal, &kNotifierGlobal, &kKdeIdleGlobal})
    wl_global_create(display, global->what, 1, const_cast<Global*>(global), Bind);
  wl_event_loop_add_fd(wl_display_get_event_loop(display), STDIN_FILENO, WL_EVENT_READABLE,
                       ReadStdin, nullptr);
  Say(std::string("socket ") + socket);
  wl_display_run(display);
  wl_display_destroy_clients(display);
  wl_display_destroy(display);
  return 0;
}
