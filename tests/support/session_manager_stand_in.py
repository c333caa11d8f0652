"""A stand-in for gnome-session's inhibitors on a test's session bus: it owns
org.gnome.SessionManager and answers IsInhibited(flags) as gnome-session does, with whether
the flags given meet those held (8: another program holds the session from being idle; none
at first). The test sets what is held with the stand-in's own Hold(flags), on which it
sends InhibitorAdded or InhibitorRemoved as gnome-session does. Each IsInhibited is written
as a line to CALLS.

    python3 session_manager_stand_in.py CALLS
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"


class SessionManager(dbus.service.Object):
    def __init__(self, bus, calls):
        super().__init__(bus, PATH)
        self.calls = calls
        self.held = 0

    @dbus.service.method(NAME, in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        with open(self.calls, "a") as f:
            f.write(f"IsInhibited {int(flags)} -> {bool(self.held & flags)}\n")
        return bool(self.held & flags)

    @dbus.service.method(NAME, in_signature="u")
    def Hold(self, flags):
        added = flags != 0
        self.held = int(flags)
        inhibitor = dbus.ObjectPath(PATH + "/Inhibitor1")
        if added:
            self.InhibitorAdded(inhibitor)
        else:
            self.InhibitorRemoved(inhibitor)

    @dbus.service.signal(NAME, signature="o")
    def InhibitorAdded(self, inhibitor):
        pass

    @dbus.service.signal(NAME, signature="o")
    def InhibitorRemoved(self, inhibitor):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = SessionManager(bus, sys.argv[1])
    name = dbus.service.BusName(NAME, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del manager, name


if __name__ == "__main__":
    main()
