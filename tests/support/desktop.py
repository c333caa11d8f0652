"""Real desktops for the end-to-end tests of the tray program.

A `Desktop` is one test's private world: a temporary home and runtime directory, the
processes it started (each ended by its PID when the desktop closes), and the environment
they share. On it a test starts the pieces it needs: an X display (Xvfb), a session bus,
a logind stand-in on a private system bus, a notification-area host (trayer, the Xfce or
LXQt panel, sway with swaybar or waybar), a window manager, a bare Wayland compositor
(weston) and the program itself. `X11` reads the window tree and drives the mouse and
keyboard with xdotool; `StatusNotifierItems` reads and clicks the icons a host shows over
D-Bus, as the host does.

Everything polls with `wait_for` under a time limit; nothing sleeps for a fixed time to
wait for something that can be asked for.
"""
import glob
import json
import os
import pwd
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from deadlines import scaled

WAIT = scaled(30.0)  # seconds; nothing here takes more than a fraction of that

# The services a test's session bus starts when asked for them.
SERVICES = ("/usr/share/dbus-1/services/org.xfce.Xfconf.service",)

# Variables of the caller's desktop that must not leak into a test's.
FOREIGN = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
           "DBUS_SYSTEM_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
           "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "SWAYSOCK", "I3SOCK", "XAUTHORITY")


def wait_for(pred, timeout=WAIT, interval=0.05):
    """Polls `pred` until it gives a true value or `timeout` seconds have passed; returns
    its last value."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = pred()
        if value:
            return value
        time.sleep(interval)
    return pred()


def end_all(procs):
    """Kills the processes of `procs` that still run and reaps every one of them."""
    for p in procs:
        if p.poll() is None:
            p.kill()
        p.communicate()


def run(args, env, check=True, timeout=WAIT):
    """Runs a command to its end; its stdout as text."""
    r = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=timeout)
    if check and r.returncode != 0:
        raise AssertionError(f"{args}: {r.stderr.decode(errors='replace')}")
    return r.stdout.decode(errors="replace")


def debian_python():
    """Debian's own python3, which has dbus, dbusmock and pyatspi."""
    return os.environ.get("HAKARIN_TEST_PYTHON", "/usr/bin/python3")


class Desktop:
    """One test's processes and environment.

    With `unprivileged`, the processes run as the user `nobody` when the test runs as
    root (sway refuses to run as root); the desktop's directories are theirs."""

    def __init__(self, unprivileged=False):
        self.procs = []
        self.user = None
        if unprivileged and os.geteuid() == 0:
            self.user = pwd.getpwnam("nobody")
        self.root = tempfile.mkdtemp(prefix="hakarin-desktop-")
        os.chmod(self.root, 0o755)
        self.home = self.mkdir("home")
        self.runtime = self.mkdir("runtime", 0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in FOREIGN}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                        # No session bus unless the test starts one, and never the
                        # computer's own system bus (its logind would be asked for locks).
                        DBUS_SESSION_BUS_ADDRESS="disabled:",
                        DBUS_SYSTEM_BUS_ADDRESS="disabled:")

    def mkdir(self, name, mode=0o755):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        self.own(path)
        return path

    def own(self, path):
        """Hands `path` to the desktop's user."""
        if self.user:
            os.chown(path, self.user.pw_uid, self.user.pw_gid)

    def close(self):
        for p in reversed(self.procs):
            # Each process leads a process group of its own, with what it started itself
            # (the services a bus starts, the bus an accessibility launcher starts): the
            # whole group goes.
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                p.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                pass
            for stream in (p.stdout, getattr(p, "log", None)):
                if stream:
                    stream.close()
        self.procs = []
        shutil.rmtree(self.root, ignore_errors=True)

    # --- Processes ---

    def command(self, args):
        if not self.user:
            return list(args)
        return ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}",
                "--clear-groups", "--"] + list(args)

    def start(self, args, env=None, log=None, stdout=subprocess.DEVNULL, **kw):
        """Starts a process of the desktop. With `log` (a name), its stderr goes to a file
        that `output` reads back."""
        stderr = subprocess.DEVNULL
        log_file = None
        if log:
            log_file = open(os.path.join(self.root, f"{log}-{len(self.procs)}.txt"), "w+b")
            stderr = log_file
        p = subprocess.Popen(self.command(args), env=env or self.env, stdout=stdout,
                             stderr=stderr, start_new_session=True, **kw)
        p.log = log_file
        self.procs.append(p)
        return p

    @staticmethod
    def output(p):
        """What a process started with `log` has written to stderr so far."""
        p.log.seek(0)
        return p.log.read().decode(errors="replace")

    @staticmethod
    def ended(p, timeout=WAIT):
        """The exit status of `p`, or None when it is still running after `timeout`."""
        try:
            return p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, p, sig=signal.SIGTERM):
        """Sends `sig` to a process of the desktop and waits for its end."""
        if p.poll() is None:
            p.send_signal(sig)
        return self.ended(p)

    # --- Displays ---

    def start_xvfb(self, width=1024, height=768):
        """Xvfb on a display number it picks itself; sets DISPLAY."""
        r, w = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                                 f"{width}x{height}x24", "-nolisten", "tcp"],
                                pass_fds=(w,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        proc.log = None
        self.procs.append(proc)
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
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + data.decode().strip()
        self.xvfb = proc
        return proc

    def start_sway(self, config="", bar=True):
        """sway on the headless backend, 1024 x 768; with `bar`, swaybar showing the tray.
        Sets WAYLAND_DISPLAY and SWAYSOCK."""
        blocks = ["output HEADLESS-1 resolution 1024x768", config]
        if bar:
            blocks.append("bar {\n  position top\n  tray_output *\n}")
        path = os.path.join(self.root, "sway.conf")
        with open(path, "w") as f:
            f.write("\n".join(blocks) + "\n")
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman")
        p = self.start(["sway", "-c", path], env=env, log="sway")
        return self.wayland_socket(p, "sway"), p

    def start_weston(self):
        """weston on its headless backend: a Wayland desktop without any notification area."""
        p = self.start(["weston", "--backend=headless-backend.so", "--socket=wayland-hk",
                        "--idle-time=0"], log="weston")
        return self.wayland_socket(p, "weston", "wayland-hk"), p

    def wayland_socket(self, p, name, socket=None):
        def found():
            if p.poll() is not None:
                raise RuntimeError(f"{name} ended: {self.output(p)}")
            names = [socket] if socket else sorted(
                n for n in os.listdir(self.runtime) if re.fullmatch(r"wayland-\d+", n))
            return next((n for n in names if os.path.exists(os.path.join(self.runtime, n))),
                        None)
        sock = wait_for(found)
        if not sock:
            raise RuntimeError(f"{name} made no Wayland socket")
        self.env["WAYLAND_DISPLAY"] = sock
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        if ipc:
            self.env["SWAYSOCK"] = ipc[0]
        return sock

    # --- Buses ---

    def start_bus(self, name):
        """A private dbus-daemon that the desktop's user and the test may both use, and
        that starts the one service the desktops here need started (Xfce's settings store;
        the accessibility bus only when a test starts it); returns its address."""
        conf = os.path.join(self.root, f"{name}-bus.conf")
        socket_dir = self.mkdir(f"{name}-bus")
        services = self.mkdir(f"{name}-bus-services")
        for service in SERVICES:
            if os.path.exists(service):
                shutil.copy(service, services)
        with open(conf, "w") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={socket_dir}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={conf}", "--nofork",
                                "--print-address=1"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, start_new_session=True)
        bus.log = None
        self.procs.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        return address

    def start_session_bus(self):
        """The desktop's session bus; sets DBUS_SESSION_BUS_ADDRESS and returns a
        connection to it."""
        import dbus
        address = self.start_bus("session")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.session_bus = dbus.bus.BusConnection(address)
        return self.session_bus

    def start_logind(self, template="logind", parameters=None):
        """A private system bus with logind standing in (python3-dbusmock), so that the
        program never reaches the real one; returns the mock's object. `template` names
        another template (a path), `parameters` what it is given."""
        address = self.start_bus("system")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        self.logind_args = (template, parameters)
        return self.run_logind()

    def restart_logind(self):
        """Stops the logind stand-in and starts a new one on the same bus, as a restart of
        logind does; returns the new mock's object."""
        import dbus
        self.stop(self.logind)
        bus = dbus.bus.BusConnection(self.env["DBUS_SYSTEM_BUS_ADDRESS"])
        if not wait_for(lambda: not bus.name_has_owner("org.freedesktop.login1")):
            raise RuntimeError("the logind stand-in did not go")
        return self.run_logind()

    def run_logind(self):
        import dbus
        template, parameters = self.logind_args
        address = self.env["DBUS_SYSTEM_BUS_ADDRESS"]
        extra = ["-p", json.dumps(parameters)] if parameters else []
        self.logind = self.start([debian_python(), "-m", "dbusmock", "--template", template,
                                  *extra], env=dict(self.env, DBUS_SESSION_BUS_ADDRESS=address))
        bus = dbus.bus.BusConnection(address)
        if not wait_for(lambda: bus.name_has_owner("org.freedesktop.login1")):
            raise RuntimeError("the logind stand-in did not come up")
        return bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1")

    # --- Notification areas and window managers ---

    def start_trayer(self, x11):
        """trayer, an XEmbed tray, at the top right. On a loaded machine trayer now and
        then dies before it maps its panel; a host that never came up says nothing about
        the program, so it is tried again."""
        for _ in range(3):
            tray = self.start(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                               "request", "--height", "32", "--SetDockType", "true"])
            if wait_for(lambda: x11.trayer_panel() or tray.poll() is not None) and \
                    x11.trayer_panel():
                return tray
            if tray.poll() is None:
                tray.kill()
        raise RuntimeError("trayer did not come up")

    def start_xfce_panel(self):
        """xfwm4 and the Xfce panel with Debian's default layout (no first-run question);
        its notification area speaks StatusNotifierItem on the session bus."""
        conf = os.path.join(self.home, ".config/xfce4/xfconf/xfce-perchannel-xml")
        os.makedirs(conf, exist_ok=True)
        shutil.copy("/etc/xdg/xfce4/panel/default.xml", os.path.join(conf, "xfce4-panel.xml"))
        self.start(["xfwm4", "--compositor=off"])
        return self.start(["xfce4-panel"], log="xfce4-panel")

    def start_lxqt_panel(self):
        """openbox and the LXQt panel; its status notifier plugin is a StatusNotifierItem
        host."""
        env = dict(self.env, XDG_CONFIG_DIRS="/etc/xdg:/usr/share")
        self.start(["openbox"], env=env)
        return self.start(["lxqt-panel"], env=env, log="lxqt-panel")

    def start_openbox(self, margins=None):
        """openbox; with `margins` (top, bottom, left, right) its work area leaves that much
        of the screen's edges to bars, as a task bar does."""
        if margins is None:
            return self.start(["openbox"])
        with open("/etc/xdg/openbox/rc.xml") as f:
            rc = f.read()
        for edge, pixels in zip(("top", "bottom", "left", "right"), margins):
            rc = re.sub(r"(<margins>.*?<%s>)0(</%s>)" % (edge, edge), r"\g<1>%d\g<2>" % pixels,
                        rc, count=1, flags=re.S)
        config = os.path.join(self.root, "openbox-rc.xml")
        with open(config, "w") as f:
            f.write(rc)
        return self.start(["openbox", "--config-file", config])

    def start_kwin(self):
        """KWin, Plasma's window manager, on the X display, with its Breeze frames and
        without compositing."""
        return self.start(["kwin_x11"], env=dict(self.env, KWIN_COMPOSE="N"), log="kwin")

    def start_mutter(self):
        """mutter, GNOME's window manager, on the X display (GNOME on X11 without its
        shell); it needs the session bus."""
        return self.start(["mutter", "--x11", "--replace"], log="mutter")

    def start_waybar(self):
        """waybar with a tray module on top of the screen."""
        conf_dir = os.path.join(self.root, "waybar")
        os.makedirs(conf_dir, exist_ok=True)
        config = os.path.join(conf_dir, "config")
        with open(config, "w") as f:
            f.write('{"layer": "top", "position": "top", "height": 30,'
                    ' "modules-right": ["tray"], "tray": {"icon-size": 22, "spacing": 8}}\n')
        return self.start(["waybar", "-c", config], log="waybar")

    # --- Accessibility: the windows as a screen reader sees them ---

    def start_accessibility(self):
        """The accessibility bus on the session bus; programs started with
        `accessible_env` then show their windows to `shown_windows`."""
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        if not wait_for(lambda: self.session_bus.name_has_owner("org.a11y.Bus")):
            raise RuntimeError("the accessibility bus did not come up")

    def accessible_env(self):
        return dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    def shown_windows(self, application="HKR"):
        """The titles of the windows `application` shows now, read through AT-SPI (works
        where no window system tells, as on Wayland). Each reading is a process of its
        own: AT-SPI keeps its first bus for the rest of a process."""
        r = subprocess.run(self.command([debian_python(), "-c", SHOWN_WINDOWS, application]),
                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=WAIT)
        if r.returncode != 0:
            raise AssertionError(r.stderr.decode(errors="replace"))
        return json.loads(r.stdout)

    # --- The program ---

    def install_program(self, exe, name="app"):
        """A copy of the program in a directory of its own (where its logs go)."""
        directory = self.mkdir(name)
        target = os.path.join(directory, "hakarin")
        shutil.copy2(exe, target)
        self.own(target)
        return target

    def start_program(self, exe, *args, env=None):
        return self.start([exe, *args], env=env, cwd="/", log="hakarin")


SHOWN_WINDOWS = r"""
import json, sys
import pyatspi
out = []
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != sys.argv[1]:
        continue
    for window in app:
        if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
            out.append(window.name)
print(json.dumps(out))
"""


def record_kinds(directory):
    """The kinds (1 START, 2 END) of the records in the logs of `directory`, in order."""
    kinds = []
    for name in sorted(glob.glob(os.path.join(directory, "HK*.dat"))):
        with open(name, "rb") as f:
            lines = [l for l in f.read().split(b"\r\n")[1:] if l]
        kinds += [int(l.rsplit(b",", 1)[1]) for l in lines]
    return kinds


def note_seen(directory):
    """The last moment the alive note of `directory` holds, in seconds since the epoch (local
    time); None while there is no note."""
    try:
        with open(os.path.join(directory, ".hakarin-alive")) as f:
            parts = f.read().split()
    except FileNotFoundError:
        return None
    return time.mktime(time.strptime(parts[-2] + " " + parts[-1], "%Y/%m/%d %H:%M:%S"))


def file_bytes(directory, pattern="HK*"):
    out = {}
    for name in glob.glob(os.path.join(directory, pattern)):
        with open(name, "rb") as f:
            out[name] = f.read()
    return out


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

    def __repr__(self):
        return f"<{self.id} {self.name!r} {self.width}x{self.height}+{self.x}+{self.y}>"


class X11:
    """The X display of a desktop: its window tree, the mouse and the keyboard."""

    def __init__(self, desktop):
        self.desktop = desktop

    @property
    def env(self):
        return self.desktop.env

    def tree(self, root="-root"):
        args = ["xwininfo", "-tree"] + (["-root"] if root == "-root" else ["-id", root])
        out = run(args, self.env, check=False)
        return [Window(m) for m in map(TREE_LINE.match, out.splitlines()) if m]

    def mapped(self, wid):
        return "IsViewable" in run(["xwininfo", "-id", wid], self.env, check=False)

    def named(self, name):
        return [w for w in self.tree() if w.name == name]

    def program_windows(self, name=None):
        """The program's mapped windows, framed by a window manager or not (an icon
        embedded in a tray is one too)."""
        return [w for w in self.tree() if w.cls == "hakarin" and w.width > 1 and
                (name is None or w.name == name) and self.mapped(w.id)]

    def top_level(self, name=None):
        """The program's mapped top-level windows where no window manager frames them
        (children of the root)."""
        def candidates():
            everything = self.tree()
            if not everything:
                return []
            top_depth = min(w.depth for w in everything)
            return [w for w in everything if w.depth == top_depth and w.cls == "hakarin" and
                    (name is None or w.name == name)]
        mapped = {w.id for w in candidates() if self.mapped(w.id)}
        # The places come from a second reading: a window read before it was mapped may
        # still be where it was made, before the program moved it into place.
        return [w for w in candidates() if w.id in mapped]

    def window_manager_running(self):
        """Whether an EWMH window manager manages the display."""
        out = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env, check=False)
        return "window id" in out

    def work_area(self):
        """The work area (x, y, width, height) the window manager gives (_NET_WORKAREA), or
        None."""
        out = run(["xprop", "-root", "_NET_WORKAREA"], self.env, check=False)
        values = re.findall(r"\d+", out.split("=", 1)[-1]) if "=" in out else []
        return tuple(int(v) for v in values[:4]) if len(values) >= 4 else None

    def active_window(self):
        """The window the window manager has focused (_NET_ACTIVE_WINDOW), or None."""
        out = run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], self.env, check=False)
        m = re.search(r"window id # (0x[0-9a-f]+)", out)
        return "0x%x" % int(m.group(1), 16) if m and int(m.group(1), 16) else None

    def stacking(self):
        """The windows a window manager manages, bottom first (_NET_CLIENT_LIST_STACKING)."""
        out = run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], self.env, check=False)
        return ["0x%x" % int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def frame_extents(self, wid):
        """left, right, top, bottom of the frame a window manager drew around `wid`."""
        out = run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], self.env, check=False)
        values = re.findall(r"\d+", out.split("=", 1)[-1]) if "=" in out else []
        return tuple(int(v) for v in values) if len(values) == 4 else None

    def icon_sizes(self, wid):
        """The sizes (width, height) of the pictures in the window's _NET_WM_ICON."""
        out = run(["xprop", "-id", wid, "_NET_WM_ICON"], self.env, check=False)
        return sorted((int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out))

    def size_hints(self, wid):
        """The smallest and largest size the window asks for in WM_NORMAL_HINTS, as
        ((width, height) or None, (width, height) or None)."""
        out = run(["xprop", "-id", wid, "WM_NORMAL_HINTS"], self.env, check=False)

        def size(which):
            m = re.search(rf"program specified {which} size: (\d+) by (\d+)", out)
            return (int(m.group(1)), int(m.group(2))) if m else None
        return size("minimum"), size("maximum")

    def allowed_actions(self, wid):
        """What the window manager lets the user do with the window
        (_NET_WM_ALLOWED_ACTIONS), without the _NET_WM_ACTION_ prefix."""
        out = run(["xprop", "-id", wid, "_NET_WM_ALLOWED_ACTIONS"], self.env, check=False)
        return set(re.findall(r"_NET_WM_ACTION_([A-Z_]+)", out))

    def managed_by_window_manager(self, wid):
        """Whether a window manager has taken `wid` into its care (it sets WM_STATE)."""
        return "window state" in run(["xprop", "-id", wid, "WM_STATE"], self.env, check=False)

    def trayer_panel(self):
        return next((w for w in self.tree() if w.name == "panel" and w.cls == "panel"), None)

    def settled(self, find, timeout=WAIT):
        """What `find` gives once it gives the same window at the same place twice in a
        row, a quarter of a second apart: a window being docked or managed moves meanwhile."""
        last = [None]

        def same_twice():
            now = find()
            key = (now.id, now.x, now.y, now.width, now.height) if now else None
            settled = now if key is not None and key == last[0] else None
            last[0] = key
            return settled
        return wait_for(same_twice, timeout=timeout, interval=0.25)

    def trayer_icon(self):
        """The program's icon embedded in trayer's panel, if it is there and on the screen
        (a panel being docked starts off it)."""
        panel = self.trayer_panel()
        if panel is None:
            return None
        return next((w for w in self.tree(panel.id) if w.cls == "hakarin" and w.width > 4 and
                     w.x >= 0 and w.y >= 0), None)

    def xdotool(self, *args):
        run(["xdotool", *map(str, args)], self.env)

    def click(self, x, y, button=1, repeat=1):
        self.xdotool("mousemove", x, y, "click", "--repeat", repeat, "--delay", 80, button)

    def new_top_level(self, before, timeout=WAIT):
        """A mapped top-level window of the program that was not among `before` (ids)."""
        return wait_for(lambda: next((w for w in self.top_level() if w.id not in before),
                                     None), timeout=timeout)

    def screenshot(self, path, window=None, crop=None):
        run(["import", "-silent", "-window", window or "root", path], self.env)
        if crop:
            run(["convert", path, "-crop", "%dx%d+%d+%d" % crop, "+repage", path], self.env)

    def find_colour(self, colour, fuzz=10):
        """Where the screen shows `colour` (e.g. "#0000FF", give or take `fuzz` per cent):
        the bounding box (x, y, width, height) of those pixels, or None. Finds an icon
        that a host draws inside its own window."""
        path = os.path.join(self.desktop.root, "find-colour.png")
        self.screenshot(path)
        out = run(["convert", path, "-fuzz", f"{fuzz}%", "-fill", "black", "+opaque", colour,
                   "-fill", "white", "-opaque", colour, "-trim", "info:-"], self.env)
        m = re.search(r" (\d+)x(\d+) \d+x\d+\+(-?\d+)\+(-?\d+) ", out)
        if not m or int(m.group(3)) < 0:
            return None  # -trim of an image without the colour leaves a 1 x 1 at -1-1
        x, y = int(m.group(3)), int(m.group(4))
        return x, y, int(m.group(1)), int(m.group(2))


class StatusNotifierItems:
    """The StatusNotifierItems registered on a session bus, seen as a host sees them."""

    WATCHER = "org.kde.StatusNotifierWatcher"
    ITEM = "org.kde.StatusNotifierItem"
    MENU = "com.canonical.dbusmenu"

    def __init__(self, bus):
        self.bus = bus

    def host_registered(self):
        """Whether a host has registered with the watcher: what Qt asks before it makes its
        icon a StatusNotifierItem."""
        import dbus
        if not self.bus.name_has_owner(self.WATCHER):
            return False
        try:
            watcher = self.bus.get_object(self.WATCHER, "/StatusNotifierWatcher")
            return bool(watcher.Get(self.WATCHER, "IsStatusNotifierHostRegistered",
                                    dbus_interface="org.freedesktop.DBus.Properties"))
        except dbus.DBusException:
            return False

    def registered(self):
        """The items the watcher knows, as (service, object path)."""
        import dbus
        if not self.bus.name_has_owner(self.WATCHER):
            return []
        try:
            watcher = self.bus.get_object(self.WATCHER, "/StatusNotifierWatcher")
            items = watcher.Get(self.WATCHER, "RegisteredStatusNotifierItems",
                                dbus_interface="org.freedesktop.DBus.Properties")
        except dbus.DBusException:
            return []
        out = []
        for item in items:
            service, _, path = str(item).partition("/")
            service = service.rstrip("@")  # GNOME's AppIndicator extension: "name@/path"
            out.append((service, "/" + path if path else "/StatusNotifierItem"))
        return out

    def find(self, title="HKR", tip="Hakarin"):
        """The program's item (by its title and tool tip), or None."""
        import dbus
        for service, path in self.registered():
            try:
                props = self.properties(service, path)
            except dbus.DBusException:
                continue
            if str(props.get("Title", "")) == title or \
                    str(props.get("ToolTip", ("", [], "", ""))[2]) == tip:
                return Item(self, service, path)
        return None

    def properties(self, service, path):
        obj = self.bus.get_object(service, path)
        return obj.GetAll(self.ITEM, dbus_interface="org.freedesktop.DBus.Properties")


class Item:
    def __init__(self, items, service, path):
        self.items = items
        self.service = service
        self.path = path
        self.obj = items.bus.get_object(service, path)

    def properties(self):
        return self.items.properties(self.service, self.path)

    def activate(self, x=0, y=0):
        """What a host sends on a left click."""
        self.obj.Activate(x, y, dbus_interface=StatusNotifierItems.ITEM)

    def context_menu(self, x=0, y=0):
        """What a host that shows no exported menu sends on a right click."""
        self.obj.ContextMenu(x, y, dbus_interface=StatusNotifierItems.ITEM)

    def menu(self):
        return self.items.bus.get_object(self.service, str(self.properties()["Menu"]))

    def menu_entries(self):
        """The exported menu's top-level entries as (id, label) in order; separators have
        the label None."""
        _, layout = self.menu().GetLayout(0, -1, [], dbus_interface=StatusNotifierItems.MENU)
        out = []
        for child in layout[2]:
            ident, props = int(child[0]), child[1]
            if not props.get("visible", True):
                continue
            label = None if props.get("type") == "separator" else str(props.get("label", ""))
            out.append((ident, label))
        return out

    def click(self, label):
        """Clicks the menu entry `label` as a host does."""
        import dbus
        ident = next(i for i, l in self.menu_entries() if l == label)
        self.menu().Event(ident, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                          dbus_interface=StatusNotifierItems.MENU)
