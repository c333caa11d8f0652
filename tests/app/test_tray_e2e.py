#!/usr/bin/env python3
"""The real hakarin on a real X display: Xvfb as the display server, trayer as the
notification area, xdotool as the user's mouse and keyboard, a logind stand-in
(python3-dbusmock) on a private bus as the system's power-off service.

Each case starts its own display, tray, bus and program directory, polls for what it
waits on with a time limit, and leaves screenshots of the menu, the about window and the
shut-down question in HAKARIN_SCREENSHOT_DIR.
"""
import glob
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import dbus

HAKARIN = os.environ["HAKARIN_EXE"]
SHOTS = os.environ.get("HAKARIN_SCREENSHOT_DIR")
WAIT = 30.0  # seconds; nothing here takes more than a fraction of that


def wait_for(pred, timeout=WAIT, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = pred()
        if value:
            return value
        time.sleep(interval)
    return pred()


def run(args, env, check=True):
    r = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=WAIT)
    if check and r.returncode != 0:
        raise AssertionError(f"{args}: {r.stderr.decode(errors='replace')}")
    return r.stdout.decode(errors="replace")


def start_xvfb(width=1024, height=768):
    """Xvfb on a display number it picks itself; returns (process, ':N')."""
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                             f"{width}x{height}x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    data = b""
    deadline = time.monotonic() + WAIT
    while not data.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([r], [], [], 0.5)
        if ready:
            chunk = os.read(r, 64)
            if not chunk:
                break
            data += chunk
    os.close(r)
    if not data.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + data.decode().strip()


# A line of `xwininfo -tree`: id, name, optional class, size, relative and absolute place.
TREE_LINE = re.compile(r'^(\s*)(0x[0-9a-f]+) (?:"(.*?)"|\(has no name\)): '
                       r'\((?:"([^"]*)" "[^"]*")?\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)'
                       r'\s+\+(-?\d+)\+(-?\d+)')


class Window:
    def __init__(self, m):
        self.id = m.group(2)
        self.name = m.group(3)
        self.cls = m.group(4)
        self.width, self.height = int(m.group(5)), int(m.group(6))
        self.x, self.y = int(m.group(9)), int(m.group(10))  # absolute
        self.depth = len(m.group(1))

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


class TrayProgramTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="hakarin-e2e-")
        self.exe = os.path.join(self.dir, "hakarin")
        shutil.copy2(HAKARIN, self.exe)
        self.runtime = tempfile.mkdtemp(prefix="hakarin-xdg-")
        self.procs = []
        self.xvfb, display = start_xvfb()
        self.procs.append(self.xvfb)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.runtime,
                        # No desktop session bus: the icon goes the X11 way, into trayer.
                        DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        self.start_system_bus()

    def tearDown(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.kill()
            p.wait(timeout=WAIT)
            for stream in (p.stdout, getattr(p, "stderr_file", None)):
                if stream:
                    stream.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)

    # --- The system bus, with logind standing in: the program never reaches a real one. ---

    def start_system_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.procs.append(bus)
        address = bus.stdout.readline().decode().strip()
        self.assertTrue(address, "dbus-daemon gave no address")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        mock = subprocess.Popen(["python3", "-m", "dbusmock", "--template", "logind"],
                                env=dict(self.env, PATH=os.environ.get("PATH", "")),
                                executable=os.environ.get("HAKARIN_TEST_PYTHON", "python3"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(mock)
        self.bus = dbus.bus.BusConnection(address)
        self.assertTrue(wait_for(lambda: self.bus.name_has_owner("org.freedesktop.login1")),
                        "the logind stand-in did not come up")
        self.logind = self.bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1")

    def power_off_calls(self):
        calls = self.logind.GetMethodCalls("PowerOff", dbus_interface="org.freedesktop.DBus.Mock")
        return [bool(args[0]) for _, args in calls]

    # --- Processes ---

    def start_tray(self):
        # On a loaded machine trayer now and then dies before it maps its panel; a tray
        # host that never came up says nothing about the program, so try it again.
        for attempt in range(3):
            tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right",
                                     "--widthtype", "request", "--height", "32",
                                     "--SetDockType", "true"],
                                    env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            self.procs.append(tray)
            if wait_for(lambda: self.panel() or tray.poll() is not None) and self.panel():
                return tray
            if tray.poll() is None:
                tray.kill()
        self.fail("trayer did not come up")

    def start_program(self):
        err = open(os.path.join(self.runtime, f"stderr-{len(self.procs)}.txt"), "w+b")
        p = subprocess.Popen([self.exe], cwd="/", env=self.env, stdout=subprocess.DEVNULL,
                             stderr=err)
        p.stderr_file = err
        self.procs.append(p)
        return p

    def stderr_of(self, p):
        p.stderr_file.seek(0)
        return p.stderr_file.read().decode(errors="replace")

    def ended(self, p, timeout=WAIT):
        try:
            return p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")

    # --- The log ---

    def kinds(self):
        kinds = []
        for name in sorted(glob.glob(os.path.join(self.dir, "HK*.dat"))):
            with open(name, "rb") as f:
                lines = [l for l in f.read().split(b"\r\n")[1:] if l]
            kinds += [int(l.rsplit(b",", 1)[1]) for l in lines]
        return kinds

    def log_bytes(self):
        out = {}
        for name in glob.glob(os.path.join(self.dir, "HK*")):
            with open(name, "rb") as f:
                out[name] = f.read()
        return out

    # --- The X display ---

    def tree(self, root="-root"):
        args = ["xwininfo", "-tree"] + (["-root"] if root == "-root" else ["-id", root])
        out = run(args, self.env, check=False)
        return [Window(m) for m in map(TREE_LINE.match, out.splitlines()) if m]

    def mapped(self, wid):
        return "IsViewable" in run(["xwininfo", "-id", wid], self.env, check=False)

    def panel(self):
        return next((w for w in self.tree() if w.name == "panel" and w.cls == "panel"), None)

    def icon(self):
        """The program's icon embedded in trayer's panel, if it is there."""
        panel = self.panel()
        if panel is None:
            return None
        return next((w for w in self.tree(panel.id) if w.cls == "hakarin" and w.width > 4), None)

    def top_level(self, name=None):
        """The program's mapped top-level windows (children of the root)."""
        everything = self.tree()
        if not everything:
            return []
        top_depth = min(w.depth for w in everything)
        tops = [w for w in everything if w.depth == top_depth]
        return [w for w in tops if w.cls == "hakarin" and (name is None or w.name == name)
                and self.mapped(w.id)]

    def windows_named(self, name):
        return [w for w in self.tree() if w.name == name]

    def xdotool(self, *args):
        run(["xdotool", *args], self.env)

    def right_click_menu(self, icon):
        before = {w.id for w in self.top_level()}
        menu = None
        # A click that reaches a just-embedded icon before the tray host passes events on
        # is lost (seen under ASan on a loaded machine); click again rather than fail.
        for attempt in range(3):
            self.xdotool("mousemove", *map(str, icon.centre()), "click", "3")
            menu = wait_for(lambda: next((w for w in self.top_level() if w.id not in before),
                                         None), timeout=WAIT / 3)
            if menu:
                break
        self.assertIsNotNone(menu, "no menu popped up")
        time.sleep(0.1)  # the menu takes the keyboard as it maps
        return menu

    def choose(self, icon, downs):
        menu = self.right_click_menu(icon)
        self.xdotool("key", *(["Down"] * downs), "Return")
        self.assertTrue(wait_for(lambda: not self.mapped(menu.id)), "the menu stayed open")

    def screenshot(self, name, window=None, crop=None):
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name)
        run(["import", "-silent", "-window", window or "root", path], self.env)
        if crop:
            run(["convert", path, "-crop", "%dx%d+%d+%d" % crop, "+repage", path], self.env)

    def running_with_icon(self):
        p = self.start_program()
        self.assertTrue(wait_for(lambda: self.kinds() == [1]), "START was not recorded")
        icon = wait_for(self.icon)
        self.assertIsNotNone(icon, "the icon did not appear in the notification area")
        return p, icon

    # --- The cases ---

    def test_icon_and_menu_end_records_start_and_end(self):
        self.start_tray()
        p, icon = self.running_with_icon()
        # Exactly one window titled "forminitform", never shown.
        hidden = self.windows_named("forminitform")
        self.assertEqual(len(hidden), 1)
        self.assertFalse(self.mapped(hidden[0].id))

        menu = self.right_click_menu(icon)
        panel = self.panel()
        left = min(menu.x, panel.x) - 8
        right = max(menu.x + menu.width, panel.x + panel.width) + 8
        bottom = max(menu.y + menu.height, panel.y + panel.height) + 8
        self.screenshot("menu.png", crop=(right - left, bottom, left, 0))
        self.xdotool("key", "Down", "Down", "Down", "Return")  # ＨＫＲの終了
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.kinds(), [1, 2])
        self.assertTrue(wait_for(lambda: self.icon() is None), "the icon stayed")

    def test_double_click_report_and_about_window(self):
        self.start_tray()
        p, icon = self.running_with_icon()
        before = {w.id for w in self.top_level()}
        self.xdotool("mousemove", *map(str, icon.centre()), "click", "--repeat", "2",
                     "--delay", "80", "1")
        report = wait_for(lambda: [w for w in self.top_level() if w.id not in before])
        self.assertTrue(report, "no report window")
        self.assertEqual(len(report), 1, [w.name for w in report])

        self.choose(icon, 5)  # ＨＫＲについて
        about = wait_for(lambda: self.top_level("ＨＫＲについて"))
        self.assertTrue(about, "no about window")
        about = about[0]
        # 5160 x 3120 twips, centred on a 1024 x 768 screen (no window manager, no frame).
        self.assertEqual((about.width, about.height), (344, 208))
        self.assertEqual((about.x, about.y), (340, 280))
        time.sleep(0.2)  # let it paint
        self.screenshot("about.png", window=about.id)

        # About again while it is open: the same window, where it was.
        self.choose(icon, 5)
        again = self.windows_named("ＨＫＲについて")
        self.assertEqual([(w.id, w.x, w.y) for w in again], [(about.id, 340, 280)])

        # OK (1800, 2520 twips: 120, 168 pixels; 97 x 25) unloads it; the program runs on.
        self.xdotool("mousemove", str(about.x + 120 + 48), str(about.y + 168 + 12), "click", "1")
        self.assertTrue(wait_for(lambda: not self.windows_named("ＨＫＲについて")),
                        "OK did not close the about window")
        self.assertIsNone(p.poll())
        self.assertEqual(self.kinds(), [1])

        p.send_signal(signal.SIGTERM)
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.kinds(), [1, 2])

    def test_second_start_is_refused(self):
        self.start_tray()
        first, _ = self.running_with_icon()
        before = self.log_bytes()
        second = self.start_program()
        self.assertEqual(self.ended(second), 0)
        self.assertEqual(self.log_bytes(), before)
        self.assertEqual(len(self.windows_named("forminitform")), 1)
        self.assertIsNone(first.poll())
        first.send_signal(signal.SIGTERM)
        self.assertEqual(self.ended(first), 0)
        self.assertEqual(self.kinds(), [1, 2])

    def test_stop_signals_record_end_once(self):
        self.start_tray()
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                before = self.kinds()
                p = self.start_program()
                self.assertTrue(wait_for(lambda: self.kinds() == before + [1]))
                self.assertTrue(wait_for(self.icon))  # the event loop runs
                p.send_signal(sig)
                self.assertEqual(self.ended(p), 0)
                self.assertEqual(self.kinds(), before + [1, 2])

    def test_display_server_killed_records_end_once(self):
        self.start_tray()
        p, _ = self.running_with_icon()
        self.xvfb.kill()
        self.ended(p)  # Qt ends the process itself when the display connection breaks
        self.assertIn("X11 connection broke", self.stderr_of(p))
        self.assertEqual(self.kinds(), [1, 2])

    def test_icon_appears_when_a_tray_starts_later(self):
        p = self.start_program()
        self.assertTrue(wait_for(lambda: self.kinds() == [1]))
        self.assertTrue(wait_for(lambda: "通知領域がない" in self.stderr_of(p)),
                        self.stderr_of(p))
        self.start_tray()
        icon = wait_for(self.icon)
        self.assertIsNotNone(icon, "the icon did not come when the tray did")
        self.choose(icon, 3)  # ＨＫＲの終了
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.kinds(), [1, 2])

    def question(self):
        """The shut-down question, while it is open."""
        return next((w for w in self.top_level("HKR") if w.width > 150), None)

    def test_stop_signal_while_the_menu_or_the_question_is_open(self):
        self.start_tray()
        for opened in ("menu", "question"):
            with self.subTest(opened=opened):
                before = self.kinds()
                p = self.start_program()
                try:
                    self.assertTrue(wait_for(lambda: self.kinds() == before + [1]))
                    icon = wait_for(self.icon)
                    self.assertIsNotNone(icon)
                    if opened == "menu":
                        self.right_click_menu(icon)
                    else:
                        self.choose(icon, 4)  # Windowsの終了
                        self.assertIsNotNone(wait_for(self.question))
                finally:
                    # Stopped also when a step above failed, so the next case starts alone.
                    p.send_signal(signal.SIGTERM)
                    try:
                        p.wait(timeout=WAIT)
                    except subprocess.TimeoutExpired:
                        pass
                self.assertEqual(self.ended(p), 0)
                self.assertEqual(self.kinds(), before + [1, 2])
                self.assertEqual(self.power_off_calls(), [])

    def test_shut_down_asks_then_powers_off_through_logind(self):
        self.start_tray()
        p, icon = self.running_with_icon()
        question = self.question

        # Enter (on the default button, Cancel), Esc and No: nothing happens.
        for i, key in enumerate(("Return", "Escape", "n")):
            with self.subTest(key=key):
                self.choose(icon, 4)  # Windowsの終了
                box = wait_for(question)
                self.assertIsNotNone(box, "no question")
                time.sleep(0.2)
                if i == 0:
                    self.screenshot("shutdown-question.png", window=box.id)
                self.xdotool("key", key)
                self.assertTrue(wait_for(lambda: question() is None), "the question stayed")
                self.assertIsNone(p.poll())
                self.assertEqual(self.power_off_calls(), [])
                self.assertEqual(self.kinds(), [1])

        # Yes: END, one PowerOff call (not interactive), and the program is gone.
        self.choose(icon, 4)
        self.assertIsNotNone(wait_for(question))
        time.sleep(0.2)
        self.xdotool("key", "y")
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.power_off_calls(), [False])
        self.assertEqual(self.kinds(), [1, 2])


if __name__ == "__main__":
    unittest.main(verbosity=2)
