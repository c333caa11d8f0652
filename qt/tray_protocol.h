// Which protocol a new notification-area icon speaks.
#pragma once

namespace hakarin::qt {

enum class TrayProtocol {
  // The area reports the mouse on the icon, double-clicks included, and the program pops
  // its menu itself: XEmbed trays on X11.
  kMouseEvents,
  // StatusNotifierItem over D-Bus: the host shows the menu the icon exports, and a left
  // click is an activation; there is no double-click.
  kStatusNotifierItem,
};

// The protocol Qt gives a tray icon made now. Qt decides it once per process, at its first
// icon, by the same test; ask before making the first icon.
TrayProtocol ProtocolOfNewIcon();

}  // namespace hakarin::qt
