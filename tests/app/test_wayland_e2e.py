#!/usr/bin/env python3
"""The real hakarin on Wayland: sway on its headless backend (run as an unprivileged user,
since sway refuses root) with swaybar or waybar as the notification area, and weston, a
Wayland desktop without any notification area.

- swaybar: the icon registers as a StatusNotifierItem; the exported menu's commands and
  the activation work over D-Bus as the bar sends them; a right click reaches the program
  as a context request (swaybar shows no exported menu), and the program's own menu,
  floating, ends the program from the keyboard. Screenshots of the bar with the menu go to
  HAKARIN_SCREENSHOT_DIR as wayland-bar.png.
- A bar started after the program: the program says once that it waits for a
  notification area, and its icon appears when waybar comes, and again when it restarts.
- Time without input on sway, told by its org_kde_kwin_idle on the program's own Wayland
  connection (sway 1.7 offers no ext-idle-notify-v1): with idle_after_minutes=2 counted in
  seconds, input from wtype, two seconds without input end the period at the last input and
  the next input starts one; ten seconds of typing wake the program no more than its alive
  note does; with Qt on an X server beside sway, the idle time is still sway's.
- weston: `hakarin --show` opens the windows of the running program and ends it; the
  windows are read as a screen reader reads them (AT-SPI). weston has neither idle protocol:
  the program says so once on stderr.
"""
import json
import math
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from deadlines import scaled  # noqa: E402
from desktop import (Desktop, StatusNotifierItems, note_seen, record_kinds, run,  # noqa: E402
                     wait_for)
from test_idle_x11_e2e import records, wake_ups  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
SHOTS = os.environ.get("HAKARIN_SCREENSHOT_DIR")
WAITING = "hakarin: 通知領域がないため、アイコンは表示されません（通知領域が現れると表示されます）\n"
NO_IDLE = ("hakarin: 操作のない時間を知ることができないため、操作がないことによる離席は記録されません:"
           " Wayland のコンポジターが操作のない時間を知らせません（ext-idle-notify-v1 も"
           " org_kde_kwin_idle もありません）\n")


def cpu_seconds(pid):
    """The CPU time the process has used so far (all its threads)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def nodes(tree):
    yield tree
    for child in tree.get("nodes", []) + tree.get("floating_nodes", []):
        yield from nodes(child)


class WaylandDesktop(unittest.TestCase):
    def start_desktop(self, unprivileged=True):
        self.desktop = Desktop(unprivileged=unprivileged)
        self.addCleanup(self.desktop.close)
        self.bus = self.desktop.start_session_bus()
        # logind, as on the desktops people use: the program takes its sleep lock there.
        self.desktop.start_logind()
        self.items = StatusNotifierItems(self.bus)

    def start_program(self, *args, env=None, ini=None, name="app"):
        self.exe = self.desktop.install_program(HAKARIN, name)
        self.dir = os.path.dirname(self.exe)
        if ini:
            with open(os.path.join(self.dir, "hakarin.ini"), "wb") as f:
                f.write(ini.encode())
        p = self.desktop.start_program(self.exe, *args, env=env)
        self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1]), "START was not recorded")
        return p

    def end(self, p):
        self.assertEqual(self.desktop.ended(p), 0, self.desktop.output(p))
        self.assertEqual(record_kinds(self.dir), [1, 2])

    # --- sway ---

    def sway_windows(self):
        """The program's windows as sway holds them: title -> (floating, rect)."""
        tree = json.loads(run(["swaymsg", "-t", "get_tree"], self.desktop.env))
        out = {}
        for node in nodes(tree):
            if node.get("app_id") == "hakarin":
                out[node.get("name")] = (node.get("type") == "floating_con", node.get("rect"))
        return out

    def type_keys(self, *keys):
        args = ["wtype", "-d", "30"]
        for k in keys:
            args += ["-k", k]
        run(self.desktop.command(args), self.desktop.env)

class WaylandTest(WaylandDesktop):
    def test_swaybar_menu_activation_and_context_request(self):
        self.start_desktop()
        self.desktop.start_sway()
        # The headless seat has a keyboard only while a virtual one exists: keep one for
        # the whole test, so the program's windows have one from the start.
        self.desktop.start(["wtype", "-s", "300000", ""])
        self.assertTrue(wait_for(self.items.host_registered), "swaybar's host did not register")
        p = self.start_program()
        item = wait_for(self.items.find)
        self.assertIsNotNone(item, "the icon did not register with swaybar")
        self.assertEqual(self.desktop.output(p), "")  # a host was there: nothing to say

        item.click("情報表示")
        self.assertTrue(wait_for(lambda: "時間情報表示" in self.sway_windows()), "no report")
        item.click("ＨＫＲについて")
        self.assertTrue(wait_for(lambda: "ＨＫＲについて" in self.sway_windows()), "no about")
        item.activate()  # a left click on the icon: the report, already open, stays one
        time.sleep(0.3)
        self.assertEqual(list(self.sway_windows()).count("時間情報表示"), 1)

        # A right click on the icon: swaybar asks for the program's menu, which floats.
        item.context_menu(1000, 10)
        menu = wait_for(lambda: self.sway_windows().get("HKR"))
        self.assertIsNotNone(menu, "no menu")
        floating, rect = menu
        self.assertTrue(floating, "the menu fills the screen instead of floating")
        self.assertLess(rect["width"], 400)
        time.sleep(0.3)  # let it paint
        if SHOTS:
            # grim runs as the desktop's user, into a directory of the desktop's.
            shot = os.path.join(self.desktop.mkdir("shots"), "wayland-bar.png")
            run(self.desktop.command(["grim", shot]), self.desktop.env)
            os.makedirs(SHOTS, exist_ok=True)
            shutil.copyfile(shot, os.path.join(SHOTS, "wayland-bar.png"))
        self.type_keys("Down", "Down", "Down", "Down", "Return")  # ＨＫＲの終了
        self.end(p)
        self.assertTrue(wait_for(lambda: self.items.find() is None), "the icon stayed")

    def test_bar_started_after_the_program_or_restarted_gets_the_icon(self):
        self.start_desktop()
        self.desktop.start_sway(bar=False)
        p = self.start_program()
        self.assertTrue(wait_for(lambda: self.desktop.output(p) == WAITING),
                        self.desktop.output(p))
        time.sleep(1)  # no icon meanwhile, and nothing more said
        self.assertEqual(self.items.registered(), [])

        bar = self.desktop.start_waybar()
        self.assertIsNotNone(wait_for(self.items.find), "the icon did not come when the bar did")
        # The bar restarted: the icon comes back with it.
        bar.kill()
        bar.wait()
        self.assertTrue(wait_for(lambda: not self.bus.name_has_owner(self.items.WATCHER)))
        self.desktop.start_waybar()
        item = wait_for(self.items.find)
        self.assertIsNotNone(item, "the icon did not come back with the bar")
        self.assertEqual([label for _, label in item.menu_entries() if label is not None],
                         ["情報表示", "日ごとの使用時間", "オプション", "ＨＫＲの終了",
                          "Windowsの終了", "ＨＫＲについて"])
        item.activate()
        self.assertTrue(wait_for(lambda: "時間情報表示" in self.sway_windows()), "no report")
        item.click("ＨＫＲの終了")
        self.end(p)
        self.assertEqual(self.desktop.output(p), WAITING)  # said once, no Qt warnings

    # --- weston: no notification area at all ---

    def test_without_a_notification_area_show_opens_the_windows(self):
        self.start_desktop(unprivileged=False)
        self.desktop.start_weston()
        self.desktop.start_accessibility()
        env = self.desktop.accessible_env()
        p = self.start_program("--show", "report", env=env, ini="idle_after_minutes=5\r\n")
        self.assertTrue(wait_for(lambda: "時間情報表示" in self.desktop.shown_windows()),
                        "no report")
        for word, title in (("options", "オプション"), ("about", "ＨＫＲについて")):
            later = self.desktop.start_program(self.exe, "--show", word, env=env)
            self.assertEqual(self.desktop.ended(later), 0, self.desktop.output(later))
            self.assertTrue(wait_for(lambda: title in self.desktop.shown_windows()), title)
        self.assertEqual(sorted(self.desktop.shown_windows()),
                         sorted(["時間情報表示", "オプション", "ＨＫＲについて"]))
        later = self.desktop.start_program(self.exe, "--show", "quit", env=env)
        self.assertEqual(self.desktop.ended(later), 0)
        self.end(p)
        # Each said once: no notification area, and no idle protocol in weston.
        self.assertEqual(sorted(self.desktop.output(p).splitlines(keepends=True)),
                         sorted([WAITING, NO_IDLE]))


class IdleOnSway(WaylandDesktop):
    """Time without input, told by sway's org_kde_kwin_idle (a host of its own: label host)."""

    def note_seen(self):
        return note_seen(self.dir)

    def test_idle_on_sway_ends_at_the_last_input_and_starts_at_the_next(self):
        idle, alive = 2, 1  # seconds
        self.start_desktop()
        _, sway = self.desktop.start_sway(bar=False)
        # A keyboard on the seat from the start: the typing's own virtual keyboard then
        # changes nothing the program's windows would hear of.
        self.desktop.start(["wtype", "-s", "300000", ""])
        p = self.start_program("--idle-in-seconds", f"--alive-interval={alive}",
                               ini=f"idle_after_minutes={idle}\r\n")

        def away_after_input(p, kinds, input=True):
            if input:
                self.type_keys("a")
            last = time.time()
            # Told after two seconds: the note stops at the last input's second (or the
            # inhibitor's end).
            self.assertTrue(
                wait_for(lambda: self.note_seen() is not None
                         and abs(self.note_seen() - int(last)) <= 1
                         and time.time() - last > idle + alive + 0.5,
                         timeout=scaled(idle + 10)),
                (self.note_seen(), last, self.desktop.output(p)))
            self.assertEqual(record_kinds(self.dir), kinds)
            return last

        def back(p, last, kinds):
            at = time.time()
            self.type_keys("b")
            self.assertTrue(wait_for(lambda: record_kinds(self.dir) == kinds),
                            (record_kinds(self.dir), self.desktop.output(p)))
            end, start = records(self.dir)[-2:]
            self.assertLessEqual(abs(end[1] - int(last)), 1, (end, last))
            self.assertLessEqual(abs(start[1] - int(at)), 1, (start, at))

        back(p, away_after_input(p, [1]), [1, 2, 1])

        # Ten seconds of typing, a key every 50 ms (one virtual keyboard for all of them):
        # the compositor keeps the idle time, the program hears nothing of the keys.
        seconds, keys = 10, 200
        before, began = wake_ups(p.pid), time.monotonic()
        run(self.desktop.command(["wtype", "-d", str(seconds * 1000 // keys), "a" * keys]),
            self.desktop.env, timeout=scaled(seconds + 30))
        during = wake_ups(p.pid) - before
        self.assertEqual(record_kinds(self.dir), [1, 2, 1], self.desktop.output(p))
        ticks = math.ceil((time.monotonic() - began) / alive)
        self.assertLess(during, keys // 4, f"{during} wake-ups for {keys} keys")
        self.assertLessEqual(during, 4 * (ticks + 1), f"{during} wake-ups, {ticks} alive ticks")
        print(f"wake-ups during {ticks} s of input on sway ({keys} keys): {during};"
              f" alive ticks: {ticks}", file=sys.stderr)

        # Watched again after the return.
        back(p, away_after_input(p, [1, 2, 1]), [1, 2, 1, 2, 1])

        # An idle inhibitor on a window (sway's inhibit_idle; a video player holds one on
        # its own): no time without input counts while it holds, and once it lets go, away
        # begins the minutes after that.
        later = self.desktop.start_program(self.exe, "--show", "report")
        self.assertEqual(self.desktop.ended(later), 0, self.desktop.output(later))
        self.assertTrue(wait_for(lambda: "時間情報表示" in self.sway_windows()), "no report")
        run(["swaymsg", '[app_id="hakarin"] inhibit_idle open'], self.desktop.env)
        self.type_keys("c")
        last = time.time()
        time.sleep(idle + 2 * alive + 1)
        self.assertGreaterEqual(self.note_seen(), int(last) + idle + alive,
                                "away while the inhibitor held")
        self.assertEqual(record_kinds(self.dir), [1, 2, 1, 2, 1])
        run(["swaymsg", '[app_id="hakarin"] inhibit_idle none'], self.desktop.env)
        back(p, away_after_input(p, [1, 2, 1, 2, 1], input=False), [1, 2, 1, 2, 1, 2, 1])

        self.assertEqual(self.desktop.stop(p), 0)
        self.assertEqual(record_kinds(self.dir), [1, 2, 1, 2, 1, 2, 1, 2])
        self.assertNotIn("操作のない時間を知ることができない", self.desktop.output(p))

        # Qt on an X server beside the compositor, as on XWayland, whose idle time misses
        # the Wayland clients' input (Xvfb sees none of wtype's): still the compositor's.
        self.desktop.start_xvfb()
        p = self.start_program("--idle-in-seconds", f"--alive-interval={alive}",
                               ini=f"idle_after_minutes={idle}\r\n", name="on-x",
                               env=dict(self.desktop.env, QT_QPA_PLATFORM="xcb"))
        back(p, away_after_input(p, [1]), [1, 2, 1])
        told = "操作のない時間を知ることができない"
        self.assertNotIn(told, self.desktop.output(p))

        # The compositor gone (the program lives on X): said once, and the closed connection,
        # readable for ever, does not keep the program busy.
        sway.kill()
        sway.wait()
        self.assertTrue(wait_for(lambda: told in self.desktop.output(p)),
                        self.desktop.output(p))
        before, began = cpu_seconds(p.pid), time.monotonic()
        time.sleep(2)
        used, spent = cpu_seconds(p.pid) - before, time.monotonic() - began
        self.assertLess(used, spent / 4, f"{used:.2f} s of CPU in {spent:.2f} s")
        self.assertEqual(self.desktop.stop(p), 0)
        self.assertEqual(record_kinds(self.dir), [1, 2, 1, 2])
        self.assertEqual(self.desktop.output(p).count(told), 1, self.desktop.output(p))
        self.assertIn("Wayland のコンポジターとの接続が切れました", self.desktop.output(p))


if __name__ == "__main__":
    unittest.main(verbosity=2)
