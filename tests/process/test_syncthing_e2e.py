#!/usr/bin/env python3
"""Two PCs whose logs a real sync engine carries: two Syncthing instances (Debian's
syncthing), each with its own home and a fixed device identity (syncthing/NAME), each
sharing its PC's Hakarin directory as a send-only folder that the other receives into a
folder of its own. The real hakarin writes START and END on each; once both received
folders hold the other's log, hakarin-report over the two gives the merged month, and
nothing of the engine was touched.

The engines reach nothing but loopback: the whole test runs in a network namespace of its
own that has only the loopback interface (unshare -rn), and the engines are set to listen
and dial on 127.0.0.1 only, with discovery, relays, the global announce, NAT traversal,
usage reporting, crash reporting and upgrade checks off. Where no such namespace can be
made, or the engine cannot start, the test is skipped and says why.

The keys under syncthing/ are test identities, made for this test and nothing else."""
import fcntl
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from deadlines import scaled  # noqa: E402
from desktop import end_all  # noqa: E402
from fake_clock import fake_clock_env  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
REPORT = os.environ["HAKARIN_REPORT_EXE"]
SYNCTHING = shutil.which("syncthing")
IDENTITIES = os.path.join(HERE, "syncthing")
NETNS_MARK = "HAKARIN_TEST_PRIVATE_NETNS"
API_KEY = "hakarin-test-api-key"
# Everything from the first engine's start to the merged report.
BUDGET_S = scaled(60)


def run_in_private_network():
    """Runs this file again inside a user and network namespace of its own, where the only
    interface is loopback; returns False when no such namespace can be made."""
    if os.environ.get(NETNS_MARK) == "1":
        return True
    unshare = shutil.which("unshare")
    if not unshare or subprocess.run([unshare, "-rn", "true"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL).returncode != 0:
        return False
    env = dict(os.environ, **{NETNS_MARK: "1"})
    os.execve(unshare, [unshare, "-rn", sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
              env)
    return False  # not reached


def loopback_up():
    """Brings up the loopback interface of the namespace (it starts down)."""
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sh", b"lo", 0)
        flags = struct.unpack("16sh", fcntl.ioctl(s, siocgifflags, request))[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sh", b"lo", flags | iff_up))


def only_loopback():
    """The interfaces of this namespace: nothing but lo."""
    return sorted(name for _, name in socket.if_nameindex()) == ["lo"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def device_id(home):
    out = subprocess.run([SYNCTHING, "serve", "--home=" + home, "--device-id"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=scaled(20),
                         text=True)
    return out.stdout.strip()


FOLDER = """  <folder id="{id}" label="{id}" path="{path}" type="{type}" rescanIntervalS="3600"
          fsWatcherEnabled="false" ignorePerms="false" autoNormalize="true">
    <filesystemType>basic</filesystemType>
    <device id="{me}"></device>
    <device id="{other}"></device>
    <minDiskFree unit="%">0</minDiskFree>
    <markerName>.stfolder</markerName>
  </folder>
"""

DEVICE = """  <device id="{id}" name="{name}" compression="metadata" introducer="false">
    <address>tcp://127.0.0.1:{port}</address>
    <autoAcceptFolders>false</autoAcceptFolders>
  </device>
"""

# Every option that could make the engine reach beyond loopback is off.
OPTIONS = """  <gui enabled="true" tls="false">
    <address>127.0.0.1:{gui}</address>
    <apikey>{key}</apikey>
  </gui>
  <options>
    <listenAddress>tcp://127.0.0.1:{port}</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <urAccepted>-1</urAccepted>
    <urSeen>3</urSeen>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <crashReportingEnabled>false</crashReportingEnabled>
    <announceLANAddresses>false</announceLANAddresses>
    <stunKeepaliveStartS>0</stunKeepaliveStartS>
    <stunKeepaliveMinS>0</stunKeepaliveMinS>
    <startBrowser>false</startBrowser>
    <minHomeDiskFree unit="%">0</minHomeDiskFree>
  </options>
"""

# Only the logs and the settings are shared: not the program, its lock or its alive note.
STIGNORE = "!/HK??????.dat\n!/HK.ini\n*\n"


class Pc:
    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, name, "syncthing")
        self.data = os.path.join(root, name, "hakarin")
        self.received = os.path.join(root, name, "received")
        os.makedirs(self.home)
        for f in ("cert.pem", "key.pem"):
            shutil.copy(os.path.join(IDENTITIES, name, f), self.home)
        os.makedirs(os.path.join(self.data, ".stfolder"))
        with open(os.path.join(self.data, ".stignore"), "w") as f:
            f.write(STIGNORE)
        self.exe = os.path.join(self.data, "hakarin")
        shutil.copy2(HAKARIN, self.exe)
        self.id = device_id(self.home)
        self.port = free_port()
        self.gui = free_port()
        self.engine = None

    def received_from(self, other):
        return os.path.join(self.received, other.name)

    def write_config(self, other):
        os.makedirs(os.path.join(self.received_from(other), ".stfolder"))
        text = '<configuration version="36">\n'
        text += FOLDER.format(id="hakarin-" + self.name, path=self.data, type="sendonly",
                              me=self.id, other=other.id)
        text += FOLDER.format(id="hakarin-" + other.name, path=self.received_from(other),
                              type="receiveonly", me=self.id, other=other.id)
        text += DEVICE.format(id=self.id, name=self.name, port=self.port)
        text += DEVICE.format(id=other.id, name=other.name, port=other.port)
        text += OPTIONS.format(gui=self.gui, key=API_KEY, port=self.port)
        text += "</configuration>\n"
        with open(os.path.join(self.home, "config.xml"), "w") as f:
            f.write(text)

    def start_engine(self, procs):
        env = {k: v for k, v in os.environ.items() if not k.startswith("ST")}
        env.update(HOME=self.home, STNOUPGRADE="1", STNORESTART="1", STNODEFAULTFOLDER="1",
                   all_proxy="", http_proxy="", https_proxy="")
        self.log = open(os.path.join(self.home, "engine.log"), "w")
        self.engine = subprocess.Popen(
            [SYNCTHING, "serve", "--home=" + self.home, "--no-browser", "--no-restart",
             "--no-upgrade", "--skip-port-probing", "--no-default-folder",
             "--gui-address=http://127.0.0.1:%d" % self.gui, "--gui-apikey=" + API_KEY],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, cwd=self.home)
        procs.append(self.engine)

    def rest(self, method, path):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui, path),
                                         method=method, headers={"X-API-Key": API_KEY})
        with urllib.request.urlopen(request, timeout=scaled(5)) as response:
            body = response.read()
            return json.loads(body) if body.strip() else None

    def engine_log(self):
        with open(os.path.join(self.home, "engine.log"), errors="replace") as f:
            return f.read()[-4000:]


def wait_for(pred, deadline, what):
    while time.monotonic() < deadline:
        try:
            if pred():
                return
        except (OSError, urllib.error.URLError, ValueError):
            pass
        time.sleep(0.1)
    raise AssertionError("not within the budget: " + what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SyncthingCarriesTheLogs(unittest.TestCase):
    def setUp(self):
        if SYNCTHING is None or subprocess.run(
                [SYNCTHING, "--version"], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("the sync engine cannot start here: syncthing (Debian's package) "
                          "is not installed or does not run")
        if os.environ.get(NETNS_MARK) != "1":
            self.skipTest("no network namespace of its own can be made (unshare -rn): the sync "
                          "engine is not started, so that it can reach nothing but loopback")
        loopback_up()
        self.assertTrue(only_loopback(), socket.if_nameindex())
        self.root = tempfile.mkdtemp(prefix="hakarin-sync-")
        self.procs = []
        self.logs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        deadline = time.monotonic() + scaled(10)
        for p in self.procs:
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
        end_all(self.procs)
        for log in self.logs:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def record_period(self, pc, start, end):
        """Runs the real hakarin in the PC's directory from `start` to `end` (faked clock)."""
        clock = os.path.join(self.root, pc.name + "-clock")
        with open(clock, "w") as f:
            f.write(start)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(TZ="UTC", DBUS_SYSTEM_BUS_ADDRESS="disabled:",
                   **fake_clock_env(clock_file=clock))
        p = subprocess.Popen([pc.exe], cwd="/", env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.procs.append(p)
        log = os.path.join(pc.data, "HK202601.dat")
        before = read(log) if os.path.exists(log) else b""
        wait_for(lambda: os.path.exists(log) and read(log) != before,
                 time.monotonic() + scaled(10), pc.name + "'s START")
        time.sleep(0.2)  # the event loop runs
        with open(clock, "w") as f:
            f.write(end)
        time.sleep(0.05)
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=scaled(10))
        self.assertEqual(p.returncode, 0)

    def test_two_pcs_one_month(self):
        desk, laptop = Pc(self.root, "desk"), Pc(self.root, "laptop")
        self.assertNotEqual(desk.id, laptop.id)
        desk.write_config(laptop)
        laptop.write_config(desk)
        began = time.monotonic()
        deadline = began + BUDGET_S
        for pc in (desk, laptop):
            pc.start_engine(self.procs)
            self.logs.append(pc.log)
        wait_for(lambda: all(pc.rest("GET", "/rest/system/ping") for pc in (desk, laptop)),
                 began + scaled(20), "both engines answer:\n" + desk.engine_log())
        wait_for(lambda: desk.rest("GET", "/rest/system/connections")["connections"]
                 [laptop.id]["connected"], deadline, "the engines connect")

        # A morning on the desk PC and a late morning on the laptop, overlapping by an hour.
        self.record_period(desk, "2026-01-05 08:07:00", "2026-01-05 12:00:00")
        self.record_period(laptop, "2026-01-05 11:00:00", "2026-01-05 13:10:00")
        self.record_period(desk, "2026-01-06 22:00:00", "2026-01-07 01:30:00")
        engine_files = {}
        for pc in (desk, laptop):
            for name in (".stfolder", ".stignore"):
                engine_files[os.path.join(pc.data, name)] = os.path.isdir(
                    os.path.join(pc.data, name)) or read(os.path.join(pc.data, name))

        # The scans are asked for, not waited for.
        desk.rest("POST", "/rest/db/scan?folder=hakarin-desk")
        laptop.rest("POST", "/rest/db/scan?folder=hakarin-laptop")
        for here, there in ((desk, laptop), (laptop, desk)):
            got = os.path.join(here.received_from(there), "HK202601.dat")
            sent = os.path.join(there.data, "HK202601.dat")
            wait_for(lambda: read(got) == read(sent), deadline,
                     "%s receives %s's log:\n%s" % (here.name, there.name, here.engine_log()))
            # Only the log came: not the program, its lock or its alive note.
            self.assertEqual(sorted(os.listdir(here.received_from(there))),
                             [".stfolder", "HK202601.dat"])

        # From either PC, the same month: rows by PC, the overlap counted once.
        expected = (
            "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed,"
            "end_recovered,pc\r\n"
            "2026-01-05,月,08:07,2026-01-05,月,12:00,04:00,0,desk\r\n"
            "2026-01-05,月,11:00,2026-01-05,月,13:10,02:00,0,laptop\r\n"
            "2026-01-06,火,22:00,2026-01-07,水,01:30,03:30,0,desk\r\n").encode()
        for here, there in ((desk, laptop), (laptop, desk)):
            args = [REPORT, "--dir", here.name + "=" + here.data,
                    "--dir", there.name + "=" + here.received_from(there)]
            csv = subprocess.run(args + ["--all", "--format", "csv", "202601"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=scaled(10))
            self.assertEqual(csv.returncode, 0, csv.stderr)
            self.assertEqual(csv.stdout, expected, here.name)
            days = subprocess.run(args + ["--days", "--format", "json", "202601"],
                                  stdout=subprocess.PIPE, timeout=scaled(10))
            month = json.loads(days.stdout)
            self.assertEqual(month["totalMinutes"], 300 + 210)  # the rows add up to 570
            self.assertEqual([d["minutes"] for d in month["days"][4:7]], [300, 210, 0])
        self.assertLess(time.monotonic() - began, BUDGET_S)

        # The engine's own files in the PCs' directories are as the engine left them, and
        # the report wrote nothing into a directory it read.
        for path, what in engine_files.items():
            self.assertEqual(os.path.isdir(path) or read(path), what, path)
        for pc in (desk, laptop):
            self.assertFalse(os.path.exists(os.path.join(pc.data, "HK.ini")))
            self.assertEqual(sorted(os.listdir(pc.received)),
                             sorted(other.name for other in (desk, laptop) if other is not pc))


if __name__ == "__main__":
    run_in_private_network()
    unittest.main()
