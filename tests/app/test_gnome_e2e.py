#!/usr/bin/env python3
"""The real hakarin on GNOME Shell 43, on Wayland (`gnome-shell --headless --wayland` with a
virtual monitor) and on X11 (`gnome-shell --x11` on Xvfb), run as an unprivileged user
with its own session bus, a logind stand-in and the accessibility bus (the windows are read
as a screen reader reads them).

- With Debian's AppIndicator extension, the shell's notification area: the icon registers
  as a StatusNotifierItem and exports its menu; the activation the extension sends for a
  double-click opens the report, the menu's commands open the other windows, ＨＫＲの終了
  records END once and the icon goes, on Wayland and on X11. Screenshots go to
  HAKARIN_SCREENSHOT_DIR as gnome-wayland.png and gnome-x11.png.
- Boxes and dialogs over their window, on Wayland and on X11: the no-data box of
  時間情報表示 and the save dialog of 日ごとの使用時間 (Qt's, no portal runs) open inside
  their window and in its middle, five times in a row, have the keyboard and close on Enter
  and Esc; the user's click and keys through mutter's remote desktop (xdotool on X11), the
  windows' places from a test extension of the shell (tests/support/gnome_windows@hakarin).
- On X11 the real pointer and keys (xdotool): a single click on the icon opens the
  extension's menu (its first command opens the report; ＨＫＲの終了 ends the program), a
  double-click opens the report. A screenshot of the menu goes there as gnome-menu.png.
- On X11, away without input through mutter's IdleMonitor (idle_after_minutes=2 counted in
  seconds, xdotool input): END at the last input, START at the next; while a session-manager
  stand-in says another program inhibits idleness, no away; once it is let go of, away
  from the last input.
- Without the extension GNOME has no notification area: the program says so once and
  `hakarin --show` opens its windows and ends it.

Each shell starts once for its cases; each case runs its own program.
"""
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import (X11, Desktop, StatusNotifierItems, debian_python,  # noqa: E402
                     record_kinds, run, wait_for)
from test_idle_x11_e2e import records  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
SHOTS = os.environ.get("HAKARIN_SCREENSHOT_DIR")
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
# A test extension of ours: where the shell shows each window (org.hakarin.ShellWindows).
SHELL_WINDOWS = "gnome_windows@hakarin"
MENU = ["情報表示", "日ごとの使用時間", None, "オプション", None, "ＨＫＲの終了", None, "Windowsの終了", None,
        "ＨＫＲについて"]
WINDOWS = ["時間情報表示", "オプション", "ＨＫＲについて"]
REPORT = "時間情報表示"
SCREEN = "1280x800"  # the virtual monitor of the shell on Wayland
DAYS = "日ごとの使用時間"
BOX = "HKR"  # the title of the program's message boxes
ICON_RING = "#0000FF"  # the blue ring of the clock face, found where the top bar draws it
SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support")
SESSION_MANAGER = os.path.join(SUPPORT, "session_manager_stand_in.py")
RETURN = 0xFF0D  # the keysyms of Enter and Esc
ESCAPE = 0xFF1B

# The windows the shell shows, as the test extension tells them (JSON).
SHELL_WINDOWS_JSON = r"""
import dbus
print(dbus.SessionBus().get_object("org.hakarin.ShellWindows", "/org/hakarin/ShellWindows")
      .Windows(dbus_interface="org.hakarin.ShellWindows"))
"""

# The pointer and the keys of mutter's remote desktop, as a user's mouse and keyboard, there
# from the start like real ones (a client started before them would get no keyboard). Each
# line of stdin: "click X Y" moves the pointer to (X, Y) on the screen of the size
# sys.argv[1:3] and clicks the left button; "key K" presses and lets go of the keysym K.
# "done" answers each line.
USER_INPUT = r"""
import sys, time
import dbus
WIDTH, HEIGHT = map(int, sys.argv[1:3])
bus = dbus.SessionBus()
service = "org.gnome.Mutter.RemoteDesktop"
path = bus.get_object(service, "/org/gnome/Mutter/RemoteDesktop").CreateSession(
    dbus_interface=service)
session = dbus.Interface(bus.get_object(service, path), service + ".Session")
session.Start()
# The seat has a keyboard from its first key on: a Shift first, as a keyboard that is there.
for down in (True, False):
    session.NotifyKeyboardKeysym(dbus.UInt32(0xFFE1), down)
print("done", flush=True)
for line in sys.stdin:
    word, *args = line.split()
    if word == "click":
        # From the bottom-right corner: the top-left one opens the shell's overview.
        session.NotifyPointerMotionRelative(100000.0, 100000.0)
        session.NotifyPointerMotionRelative(float(args[0]) - WIDTH + 1,
                                            float(args[1]) - HEIGHT + 1)
        time.sleep(0.1)
        for down in (True, False):
            session.NotifyPointerButton(0x110, down)  # BTN_LEFT
    elif word == "key":
        for down in (True, False):
            session.NotifyKeyboardKeysym(dbus.UInt32(int(args[0])), down)
    print("done", flush=True)
"""

# In the window sys.argv[2] of the application sys.argv[1]: the first text box gets the
# text sys.argv[3] (none for "-"), then the push button sys.argv[4] is pressed.
TYPE_AND_PRESS = r"""
import sys
import pyatspi
def walk(node, found):
    for child in node:
        if child is not None:
            found.append(child)
            walk(child, found)
    return found
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != sys.argv[1]:
        continue
    for window in app:
        if window is None or window.name != sys.argv[2]:
            continue
        nodes = walk(window, [])
        if sys.argv[3] != "-":
            text = next(n for n in nodes if n.getRoleName() == "text")
            text.queryEditableText().setTextContents(sys.argv[3])
        button = next(n for n in nodes
                      if n.getRoleName() == "push button" and n.name == sys.argv[4])
        button.queryAction().doAction(0)
        sys.exit(0)
sys.exit("no window " + sys.argv[2])
"""
IDLE_SECONDS = 2
WAITING = "hakarin: 通知領域がないため、アイコンは表示されません（通知領域が現れると表示されます）\n"


class GnomeShellCases:
    extensions = []
    x11 = False  # GNOME on Wayland, or on X11 (an Xvfb display)

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(unprivileged=True)
        try:
            cls.start_shell()
        except BaseException:
            cls.desktop.close()
            raise

    @classmethod
    def start_shell(cls):
        d = cls.desktop
        cls.bus = d.start_session_bus()
        d.start_logind()
        d.start_accessibility()
        cls.items = StatusNotifierItems(cls.bus)
        # The shell's settings in a file of the desktop's home, not in dconf.
        d.env["GSETTINGS_BACKEND"] = "keyfile"
        settings = d.home
        for part in (".config", "glib-2.0", "settings"):
            settings = os.path.join(settings, part)
            os.makedirs(settings, exist_ok=True)
            d.own(settings)
        keyfile = os.path.join(settings, "keyfile")
        with open(keyfile, "w") as f:
            f.write("[org/gnome/shell]\n"
                    f"enabled-extensions={cls.extensions!r}\n"
                    "welcome-dialog-last-shown-version='999'\n")
        d.own(keyfile)
        extensions = d.home
        for part in (".local", "share", "gnome-shell", "extensions"):
            extensions = os.path.join(extensions, part)
            os.makedirs(extensions, exist_ok=True)
            d.own(extensions)
        extension = os.path.join(extensions, SHELL_WINDOWS)
        shutil.copytree(os.path.join(SUPPORT, SHELL_WINDOWS), extension)
        for path in [extension] + [os.path.join(extension, f) for f in os.listdir(extension)]:
            d.own(path)
        if cls.x11:
            d.start_xvfb(1280, 800)
            cls.shell = d.start(["gnome-shell", "--x11", "--replace"],
                                env=dict(d.env, XDG_SESSION_TYPE="x11", XDG_CURRENT_DESKTOP="GNOME"),
                                log="gnome-shell")
            socket = None
        else:
            # XDG_CURRENT_DESKTOP as in a GNOME session, whose settings (mutter's attached
            # modal dialogs among them) then hold.
            cls.shell = d.start(["gnome-shell", "--headless", "--wayland", "--virtual-monitor",
                                 SCREEN], env=dict(d.env, XDG_SESSION_TYPE="wayland",
                                                       XDG_CURRENT_DESKTOP="GNOME"),
                                log="gnome-shell")
            socket = os.path.join(d.runtime, "wayland-0")
        if not wait_for(lambda: (socket is None or os.path.exists(socket)) and
                        cls.bus.name_has_owner("org.gnome.Shell.Screenshot")):
            raise RuntimeError("GNOME Shell did not come up: " + d.output(cls.shell)[-2000:])
        if socket:
            d.env["WAYLAND_DISPLAY"] = "wayland-0"
        d.env.pop("QT_QPA_PLATFORM", None)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def start_program(self, *args, name=""):
        self.exe = self.desktop.install_program(
            HAKARIN, name=self.id().rsplit(".", 1)[-1] + name)
        self.dir = os.path.dirname(self.exe)
        p = self.desktop.start_program(self.exe, *args, env=self.desktop.accessible_env())
        self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1]), "START was not recorded")
        return p

    def show(self, word):
        return self.desktop.start_program(self.exe, "--show", word,
                                          env=self.desktop.accessible_env())

    def shown(self, title):
        return wait_for(lambda: title in self.desktop.shown_windows())

    def screenshot(self, name):
        if not SHOTS:
            return
        time.sleep(0.5)  # let the windows paint
        # gnome-screenshot asks the shell, as the desktop's user, into a directory of its own.
        shot = os.path.join(self.desktop.mkdir("shots"), name)
        run(self.desktop.command(["gnome-screenshot", "-f", shot]), self.desktop.env)
        os.makedirs(SHOTS, exist_ok=True)
        shutil.copyfile(shot, os.path.join(SHOTS, name))

    def end(self, p):
        self.assertEqual(self.desktop.ended(p), 0, self.desktop.output(p))
        self.assertEqual(record_kinds(self.dir), [1, 2])

    def shell_windows(self):
        """The windows the shell shows: title, frame rectangle, type, focus."""
        return json.loads(run(self.desktop.command([debian_python(), "-c", SHELL_WINDOWS_JSON]),
                              self.desktop.env))

    def shell_window(self, title):
        return next((w for w in self.shell_windows() if w["title"] == title), None)

    def start_user_input(self):
        """The user's mouse and keyboard, for `user_input`: on X11 the display's own."""
        if self.x11:
            self.input = X11(self.desktop)
            return
        self.input = self.desktop.start([debian_python(), "-c", USER_INPUT, *SCREEN.split("x")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        log="user-input")
        self.assertEqual(self.input.stdout.readline(), b"done\n", self.desktop.output(self.input))

    def user_input(self, line):
        """"click X Y" or "key KEYSYM", as USER_INPUT reads them."""
        if self.x11:
            word, *args = line.split()
            if word == "click":
                self.input.click(*args)
            else:
                self.input.xdotool("key", hex(int(args[0])))
            return
        self.input.stdin.write(line.encode() + b"\n")
        self.input.stdin.flush()
        self.assertEqual(self.input.stdout.readline(), b"done\n", self.desktop.output(self.input))


class WithAppIndicatorTest(GnomeShellCases, unittest.TestCase):
    extensions = [APPINDICATOR, SHELL_WINDOWS]
    shot = "gnome-wayland.png"

    def test_icon_menu_activation_and_end(self):
        self.assertTrue(wait_for(self.items.host_registered),
                        "the AppIndicator extension did not register its host")
        p = self.start_program()
        item = wait_for(self.items.find)
        self.assertIsNotNone(item, "the icon did not register: " + self.desktop.output(p))
        self.assertNotEqual(str(item.properties()["Menu"]), "/NO_DBUSMENU")
        self.assertEqual([label for _, label in item.menu_entries()], MENU)

        item.activate()  # what the extension sends for a double-click
        self.assertTrue(self.shown("時間情報表示"), "Activate opened no report")
        item.click("オプション")
        self.assertTrue(self.shown("オプション"), "no options")
        item.click("ＨＫＲについて")
        self.assertTrue(self.shown("ＨＫＲについて"), "no about")
        self.screenshot(self.shot)
        self.assertEqual(record_kinds(self.dir), [1])

        item.click("ＨＫＲの終了")
        self.end(p)
        self.assertTrue(wait_for(lambda: self.items.find() is None), "the icon stayed")
        self.assertEqual(self.desktop.output(p), "")  # a host was there: nothing to say

    def test_boxes_and_dialogs_open_over_their_window_and_take_the_keys(self):
        """As the user does it, each window in a program of its own: a click into the window,
        then five times what opens the box or dialog and the key that closes it. No portal
        runs here: the save dialog is Qt's."""
        cases = [
            # window, `--show` word, text typed, button pressed, what opens, key closing it
            (REPORT, "report", "1999", "再表示", BOX, RETURN),  # a year without a log
            (DAYS, "days", "-", "CSVで保存", "CSVで保存", ESCAPE),
        ]
        self.start_user_input()
        for title, word, text, button, opened, key in cases:
            p = self.start_program(name="-" + word)
            later = self.show(word)
            self.assertEqual(self.desktop.ended(later), 0, self.desktop.output(later))
            window = self.settled_window(title)
            self.assertIsNotNone(window, f"no {title}")
            self.user_input(f"click {window['x'] + window['width'] // 2} "
                            f"{window['y'] + window['height'] // 2}")
            self.assertTrue(wait_for(lambda: self.shell_window(title)["focus"]),
                            f"a click gave {title} no focus")
            for attempt in range(1, 6):
                case = f"{opened} over {title}, the {attempt}. time"
                run(self.desktop.command([debian_python(), "-c", TYPE_AND_PRESS, "HKR", title,
                                          text, button]), self.desktop.env)
                box = self.settled_window(opened)
                self.assertIsNotNone(box, f"{case}: it did not open")
                window = self.shell_window(title)
                # Inside its window, and across it in the middle (which a window that mutter
                # placed on its own may be inside a large one by chance, but is not).
                self.assertTrue(window["x"] <= box["x"] and window["y"] <= box["y"] and
                                box["x"] + box["width"] <= window["x"] + window["width"] and
                                box["y"] + box["height"] <= window["y"] + window["height"],
                                f"{case}: it lies outside: {box}, {window}")
                self.assertLessEqual(abs((box["x"] + box["width"] / 2) -
                                         (window["x"] + window["width"] / 2)), 10,
                                     f"{case}: not in the middle: {box}, {window}")
                self.assertTrue(wait_for(lambda: self.shell_window(opened)["focus"]),
                                f"{case}: it has no keyboard focus")
                self.user_input(f"key {key}")
                self.assertTrue(wait_for(lambda: self.shell_window(opened) is None),
                                f"{case}: the key did not close it")
            self.assertEqual(self.desktop.stop(p), 0, self.desktop.output(p))
            self.assertEqual(record_kinds(self.dir), [1, 2])

    def settled_window(self, title):
        """The window of this title where the shell shows it, once it is in one place."""
        last = [None]

        def same_twice():
            window = self.shell_window(title)
            same = window is not None and window == last[0]
            last[0] = window
            return window if same else None
        return wait_for(same_twice, interval=0.3)


class OnX11WithAppIndicatorTest(WithAppIndicatorTest):
    x11 = True
    shot = "gnome-x11.png"

    def test_real_clicks_a_single_one_opens_the_menu_a_double_one_the_report(self):
        """The pointer and the keys of the X display, on the icon the top bar draws."""
        x11 = X11(self.desktop)
        p = self.start_program()
        icon = self.icon_in_the_top_bar(x11)

        x11.click(*icon)  # the extension's menu, nothing of the program's
        time.sleep(1)
        self.assertEqual(self.desktop.shown_windows(), [])
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            x11.screenshot(os.path.join(SHOTS, "gnome-menu.png"), crop=(360, 300, 920, 0))
        x11.click(*self.menu_entry(icon, "情報表示"))
        self.assertTrue(self.shown("時間情報表示"), "情報表示 in the menu opened no report")
        later = self.show("quit")
        self.assertEqual(self.desktop.ended(later), 0)
        self.end(p)

        p = self.start_program(name="-again")
        icon = self.icon_in_the_top_bar(x11)
        x11.click(*icon, repeat=2)
        self.assertTrue(self.shown("時間情報表示"), "a double-click opened no report")
        x11.xdotool("key", "Escape")  # what the first click of the two opened, if anything
        time.sleep(0.5)
        x11.click(*icon)
        time.sleep(1)
        x11.click(*self.menu_entry(icon, "ＨＫＲの終了"))
        self.end(p)

    def test_idle_through_mutter_and_no_away_while_inhibited(self):
        x11 = X11(self.desktop)
        calls = os.path.join(self.desktop.root, "inhibitor-calls")
        open(calls, "w").close()
        self.desktop.own(calls)  # the stand-in runs as the desktop's user
        self.desktop.start([debian_python(), SESSION_MANAGER, calls])
        self.assertTrue(wait_for(lambda: self.bus.name_has_owner("org.gnome.SessionManager")),
                        "the session-manager stand-in did not come up")

        def hold(flags):
            """Another program takes (8) or lets go of (0) its idle inhibitor."""
            run(self.desktop.command(
                ["gdbus", "call", "--session", "--dest", "org.gnome.SessionManager",
                 "--object-path", "/org/gnome/SessionManager",
                 "--method", "org.gnome.SessionManager.Hold", str(flags)]), self.desktop.env)

        def asked(answer):
            with open(calls) as f:
                return f"IsInhibited 8 -> {answer}" in f.read()

        self.exe = self.desktop.install_program(HAKARIN, name="idle")
        self.dir = os.path.dirname(self.exe)
        with open(os.path.join(self.dir, "hakarin.ini"), "wb") as f:
            f.write(f"idle_after_minutes={IDLE_SECONDS}\r\n".encode())
        x11.xdotool("mousemove", 290, 290)
        p = self.desktop.start_program(self.exe, "--idle-in-seconds",
                                       env=self.desktop.accessible_env())
        self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1]), "START was not recorded")
        # A start slower than the idle time finds the user idle already: away at once, and
        # back at this input.
        x11.xdotool("mousemove", 295, 295)
        time.sleep(0.5)
        base = record_kinds(self.dir)
        self.assertIn(base, ([1], [1, 2, 1]), self.desktop.output(p))

        def away_and_back(kinds_after, point, meanwhile=None, away=True):
            """An input, no input for longer than the idle time (`meanwhile` done at its
            end), a key: the records then, and the moments of an away."""
            x11.xdotool("mousemove", *point)
            last = time.time()
            time.sleep(IDLE_SECONDS + 1.5)
            if meanwhile:
                meanwhile()
                time.sleep(0.5)
            back = time.time()
            x11.xdotool("key", "a")
            self.assertTrue(wait_for(lambda: record_kinds(self.dir) == kinds_after),
                            (record_kinds(self.dir), self.desktop.output(p)))
            time.sleep(0.5)  # nothing more comes of the return
            self.assertEqual(record_kinds(self.dir), kinds_after, self.desktop.output(p))
            if away:
                end, start = records(self.dir)[-2:]
                # END at the second of the last input, START at the return's.
                self.assertLessEqual(abs(end[1] - int(last)), 1, (end, last))
                self.assertLessEqual(abs(start[1] - int(back)), 1, (start, back))

        away_and_back(base + [2, 1], (300, 300))
        self.assertTrue(asked(False), "the idle time was not mutter's")

        hold(8)  # a video player holds the session from being idle: no away
        away_and_back(base + [2, 1], (310, 310), away=False)
        self.assertTrue(asked(True), "the inhibitor was not asked for")
        # Let go of while the user has long been idle: away from the last input on.
        away_and_back(base + [2, 1, 2, 1], (320, 320), meanwhile=lambda: hold(0))

        self.assertEqual(self.desktop.stop(p), 0)
        self.assertEqual(record_kinds(self.dir), base + [2, 1, 2, 1, 2])
        self.assertNotIn("操作のない時間", self.desktop.output(p))

    def icon_in_the_top_bar(self, x11):
        """The centre of the program's icon, once the top bar shows it in one place (it
        fades in)."""
        self.assertIsNotNone(wait_for(self.items.find), "the icon did not register")
        last = [None]

        def settled():
            box = x11.find_colour(ICON_RING)
            same = box is not None and box == last[0]
            last[0] = box
            return box if same else None
        box = wait_for(settled, interval=0.3)
        self.assertIsNotNone(box, "the top bar does not show the icon")
        x, y, w, h = box
        return x + w // 2, y + h // 2

    @staticmethod
    def menu_entry(icon, label):
        """Where GNOME 43 draws the command of the icon's menu with this label, below the
        icon: the first 46 px down and 90 px to the left, each command 36 px below the one
        before it and a separator 13 px more."""
        y = icon[1] + 46
        for entry in MENU:
            if entry == label:
                return icon[0] - 90, y
            y += 13 if entry is None else 36
        raise AssertionError(label + " is not in the menu")


class WithoutExtensionTest(GnomeShellCases, unittest.TestCase):
    def test_no_notification_area_and_show_opens_the_windows(self):
        p = self.start_program("--show", "report")
        self.assertTrue(self.shown("時間情報表示"), "no report")
        for word, title in (("options", "オプション"), ("about", "ＨＫＲについて")):
            later = self.show(word)
            self.assertEqual(self.desktop.ended(later), 0, self.desktop.output(later))
            self.assertTrue(self.shown(title), title)
        self.assertEqual(sorted(self.desktop.shown_windows()), sorted(WINDOWS))
        self.assertFalse(self.items.host_registered())
        later = self.show("quit")
        self.assertEqual(self.desktop.ended(later), 0)
        self.end(p)
        self.assertEqual(self.desktop.output(p), WAITING)  # said once, nothing of Qt's


if __name__ == "__main__":
    unittest.main(verbosity=2)
