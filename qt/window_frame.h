// The frame that the window manager draws around a top-level window (title bar and
// borders), known before the window is first shown where the window system can tell it.
// On X11 and Wayland: window_frame_unix.cpp. The Windows program sizes its windows with
// their frames itself (win32/form_window.cpp).
#pragma once

#include <QMargins>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWindow;

namespace hakarin::qt {

// The frame `window` (created, not shown yet) will get. On X11 the window manager is
// asked for it (_NET_REQUEST_FRAME_EXTENTS), when it offers that. Nothing where it cannot
// be known: no window manager, one that does not tell, Wayland (where the compositor
// places windows).
std::optional<QMargins> FrameBeforeShowing(QWindow& window);

// The frame the window manager has drawn around `window` as it tells it now
// (_NET_FRAME_EXTENTS on X11), also where Qt has not read it: nothing before the window
// manager has set it, and nowhere else.
std::optional<QMargins> FrameNow(QWindow& window);

// Calls `changed` on the event loop each time the window manager sets or changes the frame
// of one of the program's windows (on X11 a window's _NET_FRAME_EXTENTS, as the X server
// tells it), until the object returned is destroyed; nothing is polled meanwhile. Null
// where no frame can be watched (no X11 connection).
std::unique_ptr<QObject> WatchFrameChanges(std::function<void()> changed);

}  // namespace hakarin::qt
