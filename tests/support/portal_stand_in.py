"""A stand-in for the XDG desktop portal's file chooser on a test's session bus: it owns
org.freedesktop.portal.Desktop and answers org.freedesktop.portal.FileChooser.SaveFile as
xdg-desktop-portal does, with the path of a request object on which it then sends
org.freedesktop.portal.Request.Response. Each request is written as a line of JSON to
REQUESTS (parent window, title, options); the answer is that of ANSWER, read at each
request: a path (the file "chosen"), or "cancel".

    python3 portal_stand_in.py REQUESTS ANSWER
"""
import json
import sys
import urllib.parse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"


def plain(value):
    """A D-Bus value as JSON: byte strings as text without their final NUL."""
    if isinstance(value, dbus.Array) and value.signature == "y":
        return bytes(value).rstrip(b"\0").decode("utf-8", "replace")
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, (int, float)):
        return value
    return str(value)


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method(REQUEST)
    def Close(self):
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, requests, answer):
        super().__init__(bus, PATH)
        self.bus = bus
        self.requests = requests
        self.answer = answer

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender")
    def SaveFile(self, parent, title, options, sender=None):
        with open(self.requests, "a", encoding="utf-8") as f:
            f.write(json.dumps({"parent": str(parent), "title": str(title),
                                "options": plain(options)}, ensure_ascii=False) + "\n")
        token = str(options.get("handle_token", "t"))
        path = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        request = Request(self.bus, path)
        with open(self.answer, encoding="utf-8") as f:
            answer = f.read().strip()

        def respond():
            if answer == "cancel":
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            else:
                uri = "file://" + urllib.parse.quote(answer)
                request.Response(dbus.UInt32(0), dbus.Dictionary(
                    {"uris": dbus.Array([uri], signature="s")}, signature="sv"))
            return False

        # As a real portal: the dialog answers a while after the call has returned.
        GLib.timeout_add(200, respond)
        return dbus.ObjectPath(path)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, sys.argv[1], sys.argv[2])
    name = dbus.service.BusName(NAME, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del portal, name


if __name__ == "__main__":
    main()
