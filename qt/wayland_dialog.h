// Dialogs over their window on GNOME's Wayland compositor. mutter places a Wayland window
// that names a parent (xdg_toplevel.set_parent, which Qt sends for a dialog with a parent)
// as an ordinary window, from the screen's corner on; it centres a window over its parent
// only when the window is a modal dialog, which a client says through GNOME's own
// gtk_shell1 protocol. Qt does not speak it, so the program sends the one request itself.
#pragma once

class QWidget;

namespace hakarin::qt {

// Makes the top-level `dialog`, which has a parent window, a modal dialog of that window for
// mutter, told before the dialog is first drawn (mutter places a window when it first
// shows it): mutter then places it over its parent and gives it the keyboard. Call before
// showing it. Nothing on X11 and on Wayland compositors without gtk_shell1 (they place
// dialogs on their own).
void MarkModalForCompositor(QWidget& dialog);

}  // namespace hakarin::qt
