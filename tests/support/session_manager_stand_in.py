"""A stand-in for gnome-session's inhibitors on a test's session bus: it owns
org.gnome.SessionManager and answers IsInhibited(flags) as gnome-session does, with whether
the flags given meet those written in the file FLAGS (a number, read at each call: 8 is
another program holding the session from being idle, 0 none). Each call is written as a
line to CALLS.

    python3 session_manager_stand_in.py FLAGS CALLS
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"


class SessionManager(dbus.service.Object):
    def __init__(self, bus, flags, calls):
        super().__init__(bus, PATH)
        self.flags = flags
        self.calls = calls

    @dbus.service.method(NAME, in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        with open(self.flags) as f:
            held = int(f.read().strip() or "0")
        with open(self.calls, "a") as f:
            f.write(f"IsInhibited {int(flags)} -> {bool(held & flags)}\n")
        return bool(held & flags)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = SessionManager(bus, sys.argv[1], sys.argv[2])
    name = dbus.service.BusName(NAME, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del manager, name


if __name__ == "__main__":
    main()
