#include "qt/wayland_dialog.h"

#include <wayland-client.h>

#include <qpa/qplatformnativeinterface.h>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstring>

namespace hakarin::qt {
namespace {

// The part of GNOME's gtk_shell1 and gtk_surface1 (version 1) the program uses: a
// gtk_surface1 for a wl_surface (gtk_shell1 request 0) and set_modal (gtk_surface1
// request 1). The events are declared as the compositor sends them, so that the client
// library can read (and drop) them; the requests after the ones used are left out.
extern const wl_interface kGtkSurface;

const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface* kGetGtkSurfaceTypes[] = {&kGtkSurface, &wl_surface_interface};

const wl_message kGtkShellRequests[] = {
    {"get_gtk_surface", "no", kGetGtkSurfaceTypes},
};
const wl_message kGtkShellEvents[] = {
    {"capabilities", "u", kNoTypes},
};
const wl_interface kGtkShell = {"gtk_shell1", 1, 1, kGtkShellRequests, 1, kGtkShellEvents};

const wl_message kGtkSurfaceRequests[] = {
    {"set_dbus_properties", "?s?s?s?s?s?s", kNoTypes},
    {"set_modal", "", kNoTypes},
};
const wl_message kGtkSurfaceEvents[] = {
    {"configure", "a", kNoTypes},
};
const wl_interface kGtkSurface = {"gtk_surface1", 1, 2, kGtkSurfaceRequests, 1, kGtkSurfaceEvents};

constexpr std::uint32_t kGetGtkSurface = 0;
constexpr std::uint32_t kSetModal = 1;

// The gtk_shell1 global of Qt's own connection, bound once on an event queue of the
// program's own (Qt's queue never sees it); null where the compositor has none.
struct GtkShell {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_proxy* shell = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
  auto* found = static_cast<GtkShell*>(data);
  if (found->shell == nullptr && std::strcmp(interface, kGtkShell.name) == 0)
    found->shell = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kGtkShell, 1));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

GtkShell BindGtkShell() {
  GtkShell found;
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))  // or wayland-egl
    return found;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native == nullptr)
    return found;
  found.display = static_cast<wl_display*>(
      native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
  if (found.display == nullptr)
    return found;
  found.queue = wl_display_create_queue(found.display);
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(found.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), found.queue);
  wl_registry* registry = wl_display_get_registry(display);
  wl_proxy_wrapper_destroy(display);
  wl_registry_add_listener(registry, &kRegistryListener, &found);
  wl_display_roundtrip_queue(found.display, found.queue);
  wl_registry_destroy(registry);
  return found;
}

GtkShell& Shell() {
  static GtkShell shell = BindGtkShell();
  return shell;
}

// Sends set_modal for the dialog's surface at its first expose, which comes after Qt has
// made the surface a toplevel with its parent and before it draws into it.
class ModalMark : public QObject {
 public:
  explicit ModalMark(QWidget& dialog) : QObject(&dialog), dialog_(&dialog) {
    dialog.installEventFilter(this);
  }
  ~ModalMark() override {
    if (gtkSurface_ != nullptr)
      wl_proxy_destroy(gtkSurface_);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::Show) {
      // The widget's window exists by now; its surface takes the role when it is shown.
      if (QWindow* window = dialog_->windowHandle(); window != nullptr && window != window_) {
        window_ = window;
        window->installEventFilter(this);
      }
    } else if (watched == window_ && event->type() == QEvent::Expose) {
      Mark(*window_);
    }
    return false;
  }

 private:
  void Mark(QWindow& window) {
    GtkShell& shell = Shell();
    auto* surface =
        static_cast<wl_proxy*>(QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
            QByteArrayLiteral("surface"), &window));
    // Once for a surface: a second gtk_surface1 of one surface is a protocol error, which
    // ends the connection.
    if (surface == nullptr || surface == markedSurface_)
      return;
    if (gtkSurface_ != nullptr)
      wl_proxy_destroy(gtkSurface_);
    markedSurface_ = surface;
    gtkSurface_ =
        wl_proxy_marshal_flags(shell.shell, kGetGtkSurface, &kGtkSurface, 1, 0, nullptr, surface);
    if (gtkSurface_ != nullptr)
      wl_proxy_marshal_flags(gtkSurface_, kSetModal, nullptr, 1, 0);
    wl_display_flush(shell.display);
    // What the compositor sent on the program's own queue meanwhile is of no use.
    wl_display_dispatch_queue_pending(shell.display, shell.queue);
  }

  QPointer<QWidget> dialog_;
  QPointer<QWindow> window_;
  wl_proxy* markedSurface_ = nullptr;
  wl_proxy* gtkSurface_ = nullptr;
};

}  // namespace

void MarkModalForCompositor(QWidget& dialog) {
  if (Shell().shell == nullptr)
    return;
  new ModalMark(dialog);
}

}  // namespace hakarin::qt
