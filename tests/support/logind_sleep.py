"""python3-dbusmock template: logind as python3-dbusmock's own template has it, with one
change for the sleep tests. The lock that Inhibit hands out keeps, at the moment it is let
go, what the program directory given as the parameter "dir" held then: the logs and
whether the alive note was there. GetReleases (on the mock's own interface) gives them, one
text per lock let go, so a test can see what was on the disk before the system would have
slept.

    python3 -m dbusmock --template tests/support/logind_sleep.py -p '{"dir": "/path"}'
"""
import glob
import os

import dbus
from dbusmock import MOCK_IFACE, mockobject
from dbusmock.templates.logind import *  # noqa: F401,F403 (the rest of the template)
from dbusmock.templates.logind import MAIN_IFACE
from dbusmock.templates.logind import load as logind_load
from gi.repository import GLib

SETTINGS = {}


def load(mock, parameters):
    logind_load(mock, parameters)
    SETTINGS["dir"] = parameters.get("dir", "")
    mockobject.releases = []


def snapshot():
    parts = []
    for name in sorted(glob.glob(os.path.join(SETTINGS["dir"], "HK*.dat"))):
        with open(name, "rb") as f:
            parts.append(os.path.basename(name) + "\n" + f.read().decode("ascii", "replace"))
    note = os.path.exists(os.path.join(SETTINGS["dir"], ".hakarin-alive"))
    parts.append("note: %s" % ("yes" if note else "no"))
    return "\n".join(parts)


@dbus.service.method(MAIN_IFACE, in_signature="ssss", out_signature="h")
def Inhibit(_, what, who, why, mode):
    if not hasattr(mockobject, "inhibitors"):
        mockobject.inhibitors = []
    fd_r, fd_w = os.pipe()
    inhibitor = (what, who, why, mode, 1000, 123456)
    mockobject.inhibitors.append(inhibitor)

    def dropped(fd, _condition):
        mockobject.releases.append(snapshot())
        os.close(fd)
        mockobject.inhibitors.remove(inhibitor)
        return False

    GLib.unix_fd_add_full(GLib.PRIORITY_HIGH, fd_r, GLib.IO_HUP, dropped)
    GLib.idle_add(os.close, fd_w)
    return fd_w


@dbus.service.method(MOCK_IFACE, in_signature="", out_signature="as")
def GetReleases(_):
    return dbus.Array(mockobject.releases, signature="s")
