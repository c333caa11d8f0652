#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QThread>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "qt/window_frame.h"

namespace hakarin::qt {
namespace {

// A window manager answers at once; one that says it does but never does costs this much.
constexpr int kAnswerWaitMs = 200;
constexpr unsigned long kPollMs = 2;

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property of type `type`.
Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                         xcb_atom_t type, std::uint32_t length) {
  return Reply<xcb_get_property_reply_t>(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, length), nullptr));
}

bool WindowManagerOffers(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature) {
  const auto supported = Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
  if (!supported || supported->format != 32)
    return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
  const int n = xcb_get_property_value_length(supported.get()) / 4;
  for (int i = 0; i < n; ++i) {
    if (atoms[i] == feature)
      return true;
  }
  return false;
}

std::optional<QMargins> Extents(xcb_connection_t* c, xcb_window_t w, xcb_atom_t extents) {
  const auto p = Property(c, w, extents, XCB_ATOM_CARDINAL, 4);
  if (!p || p->format != 32 || xcb_get_property_value_length(p.get()) != 16)
    return std::nullopt;
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(p.get()));
  // left, right, top, bottom
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                  static_cast<int>(v[3]));
}

// The Motif hints' flag that the decorations field counts, and the decorations of a title
// bar without buttons.
constexpr std::uint32_t kMotifDecorationsGiven = 1U << 1;
constexpr std::uint32_t kMotifBorderAndTitle = (1U << 1) | (1U << 3);

// Qt leaves the decorations out of the Motif hints of a window with a title bar and no
// buttons, which leaves them to the window manager; mutter then frames the window as any
// other but answers _NET_REQUEST_FRAME_EXTENTS from the decorations field alone, with no
// frame. The field is given what the hints mean: a border and a title bar.
void GiveMotifDecorations(xcb_connection_t* c, xcb_window_t w) {
  const xcb_atom_t motif = Atom(c, "_MOTIF_WM_HINTS");
  if (motif == XCB_ATOM_NONE)
    return;
  const auto p = Property(c, w, motif, motif, 5);
  if (!p || p->format != 32 || xcb_get_property_value_length(p.get()) != 20)
    return;
  std::array<std::uint32_t, 5> hints{};  // flags, functions, decorations, input, status
  std::memcpy(hints.data(), xcb_get_property_value(p.get()), sizeof hints);
  if ((hints[0] & kMotifDecorationsGiven) != 0)
    return;
  hints[0] |= kMotifDecorationsGiven;
  hints[2] = kMotifBorderAndTitle;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, hints.data());
}

// Sees the X server's PropertyNotify events of the windows' _NET_FRAME_EXTENTS as they pass
// on their way to Qt (which selects property changes on every window it makes), and calls
// `changed` from the event loop once Qt has seen the event as well.
class FrameChangeFilter final : public QObject, public QAbstractNativeEventFilter {
 public:
  FrameChangeFilter(xcb_atom_t extents, std::function<void()> changed)
      : extents_(extents), changed_(std::move(changed)) {
    qGuiApp->installNativeEventFilter(this);
  }
  FrameChangeFilter(const FrameChangeFilter&) = delete;
  FrameChangeFilter& operator=(const FrameChangeFilter&) = delete;
  ~FrameChangeFilter() override { qGuiApp->removeNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (type != "xcb_generic_event_t")
      return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
      return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->atom == extents_)
      QMetaObject::invokeMethod(
          this, [this] { changed_(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  xcb_atom_t extents_;
  std::function<void()> changed_;
};

}  // namespace

std::optional<QMargins> FrameBeforeShowing(QWindow& window) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr)
    return std::nullopt;
  xcb_connection_t* c = x11->connection();
  const auto w = static_cast<xcb_window_t>(window.winId());
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (screen == nullptr || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
      !WindowManagerOffers(c, screen->root, request))
    return std::nullopt;
  if (auto known = Extents(c, w, extents))
    return known;

  GiveMotifDecorations(c, w);

  // The window manager sets _NET_FRAME_EXTENTS on the window in answer to the request.
  xcb_client_message_event_t ask{};
  ask.response_type = XCB_CLIENT_MESSAGE;
  ask.format = 32;
  ask.window = w;
  ask.type = request;
  xcb_send_event(c, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ask));
  xcb_flush(c);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kAnswerWaitMs) {
    if (auto answer = Extents(c, w, extents))
      return answer;
    QThread::msleep(kPollMs);
  }
  return std::nullopt;
}

std::optional<QMargins> FrameNow(QWindow& window) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr)
    return std::nullopt;
  xcb_connection_t* c = x11->connection();
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (extents == XCB_ATOM_NONE)
    return std::nullopt;
  return Extents(c, static_cast<xcb_window_t>(window.winId()), extents);
}

std::unique_ptr<QObject> WatchFrameChanges(std::function<void()> changed) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr)
    return nullptr;
  const xcb_atom_t extents = Atom(x11->connection(), "_NET_FRAME_EXTENTS");
  if (extents == XCB_ATOM_NONE)
    return nullptr;
  return std::make_unique<FrameChangeFilter>(extents, std::move(changed));
}

}  // namespace hakarin::qt
