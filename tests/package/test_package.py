#!/usr/bin/env python3
"""The Debian package as a user gets it: scripts/package.sh builds it; its control fields,
its files and lintian's verdict are checked; unpacked into a throw-away root, the installed
hakarin runs headless as an ordinary user at a fixed time and records into that user's
~/.local/share/hakarin, which the installed hakarin-report reads; its entries, metadata and
manual pages pass their validators; installed and removed with dpkg in a throw-away root it
takes its files with it and leaves the user's logs.

With HAKARIN_CI_THROWAWAY=1, as root, it is also installed for real with apt-get and
removed again: only for a machine that is thrown away after the run (CI sets it)."""
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.environ["HAKARIN_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from deadlines import scaled  # noqa: E402
from desktop import FOREIGN, end_all, file_bytes, wait_for  # noqa: E402
from fake_clock import fake_clock_env, preloads  # noqa: E402

PACKAGE_BUILD = os.environ["HAKARIN_PACKAGE_BUILD_DIR"]
VERSION = os.environ["HAKARIN_VERSION"]
JOBS = os.environ.get("HAKARIN_PACKAGE_JOBS", "4")
THROWAWAY = os.environ.get("HAKARIN_CI_THROWAWAY") == "1" and os.geteuid() == 0

START_LINE = b'"1998/02/03",3,"08:59:12",1\r\n'
END_LINE = b'"1998/02/03",3,"18:03:40",2\r\n'
LEFTOVER = ".HK199802.dat.hakarin-0123456789abcdef"  # a new file a killed run left behind
NOBODY = 65534

ICONS = sorted(int(m.group(1)) for m in
               (re.fullmatch(r"hakarin-(\d+)\.png", n)
                for n in os.listdir(os.path.join(SOURCE, "resources", "icons"))) if m)

# Every file of the package, with its mode.
EXPECTED_FILES = {
    "usr/bin/hakarin": 0o755,
    "usr/bin/hakarin-report": 0o755,
    "usr/share/applications/hakarin.desktop": 0o644,
    "etc/xdg/autostart/hakarin.desktop": 0o644,
    "usr/share/metainfo/org.hakarin.hakarin.metainfo.xml": 0o644,
    "usr/share/man/man1/hakarin.1.gz": 0o644,
    "usr/share/man/man1/hakarin-report.1.gz": 0o644,
    "usr/share/doc/hakarin/copyright": 0o644,
    "usr/share/doc/hakarin/changelog.gz": 0o644,
    **{f"usr/share/icons/hicolor/{s}x{s}/apps/hakarin.png": 0o644 for s in ICONS},
}
# What removing the package takes away; the autostart entry is a configuration file of the
# administrator's, so only a purge takes it.
REMOVED_BY_REMOVE = [f for f in EXPECTED_FILES if not f.startswith("etc/")]


def run(args, **kw):
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(args, timeout=kw.pop("timeout", scaled(300)), **kw)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def read_entry(path):
    """A desktop entry as {group: {key: value}}."""
    groups, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = groups.setdefault(line.strip("[]"), {})
            elif "=" in line and group is not None:
                key, value = line.split("=", 1)
                group[key] = value
    return groups


def make_dpkg_root(path):
    for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers", "var/log"):
        os.makedirs(os.path.join(path, d), exist_ok=True)
    open(os.path.join(path, "var/lib/dpkg/status"), "w").close()


class User:
    """An ordinary user with a home of its own: nobody when the tests run as root, else the
    user running them."""

    def __init__(self, base):
        self.home = os.path.join(base, "home")
        os.mkdir(self.home, 0o755)
        self.runtime = os.path.join(base, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.clock = os.path.join(base, "clock")
        self.set_clock("1998-02-03 08:59:12")
        os.chmod(base, 0o755)
        if os.geteuid() == 0:
            for p in (self.home, self.runtime):
                os.chown(p, NOBODY, NOBODY)
        self.data = os.path.join(self.home, ".local", "share", "hakarin")

    def set_clock(self, value):
        with open(self.clock, "w") as f:
            f.write(value)
        os.chmod(self.clock, 0o644)

    def env(self, **changes):
        env = {k: v for k, v in os.environ.items() if k not in FOREIGN}
        env.update(HOME=self.home, TZ="UTC", XDG_RUNTIME_DIR=self.runtime)
        # The clock's variables; the library itself is preloaded by command().
        env.update((k, v) for k, v in fake_clock_env(clock_file=self.clock).items()
                   if k != "LD_PRELOAD")
        for k, v in changes.items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        return env

    @staticmethod
    def command(args, uid=NOBODY):
        # The fixed clock is preloaded into the program only, once it runs as the user.
        faked = ["env", "LD_PRELOAD=" + " ".join(preloads()), *args]
        if os.geteuid() != 0:
            return faked
        return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--", *faked]

    def popen(self, args, uid=NOBODY, **env_changes):
        return subprocess.Popen(self.command(args, uid), cwd="/", env=self.env(**env_changes),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def run(self, args, uid=NOBODY, **env_changes):
        return run(self.command(args, uid), cwd="/", env=self.env(**env_changes),
                   timeout=scaled(60))


def log_of(directory):
    path = os.path.join(directory, "HK199802.dat")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def tree(root):
    """Every file under root (relative paths), directories left out."""
    out = set()
    for d, _, files in os.walk(root):
        for name in files:
            out.add(os.path.relpath(os.path.join(d, name), root))
    return out


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        r = run([os.path.join(SOURCE, "scripts", "package.sh"), "--build-dir", PACKAGE_BUILD,
                 "--jobs", JOBS], timeout=scaled(900))
        if r.returncode != 0:
            raise AssertionError("scripts/package.sh failed:\n" + r.stderr.decode())
        debs = r.stdout.decode().split()
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.temp = tempfile.mkdtemp(prefix="hakarin-package-")
        os.chmod(cls.temp, 0o755)
        cls.root = os.path.join(cls.temp, "root")
        os.mkdir(cls.root)
        r = run(["dpkg-deb", "-x", cls.deb, cls.root])
        assert r.returncode == 0, r.stderr.decode()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="hakarin-user-")
        self.user = User(self.base)
        self.procs = []

    def tearDown(self):
        end_all(self.procs)
        shutil.rmtree(self.base, ignore_errors=True)

    def installed(self, rel, root=None):
        return os.path.join(root or self.root, rel)

    # The package itself.

    def test_control_fields(self):
        def field(name):
            return run(["dpkg-deb", "-f", self.deb, name]).stdout.decode().strip()

        arch = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
        self.assertEqual(os.path.basename(self.deb), f"hakarin_{VERSION}_{arch}.deb")
        for name, expected in {"Package": "hakarin", "Version": VERSION, "Architecture": arch,
                               "Section": "utils", "Priority": "optional"}.items():
            self.assertEqual(field(name), expected, name)
        self.assertRegex(field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        self.assertRegex(field("Homepage"), r"^https?://")
        summary, *long = field("Description").split("\n")
        self.assertTrue(summary and len(summary) < 80, summary)
        self.assertGreater(len(long), 3)
        depends = {d.split()[0] for d in field("Depends").split(", ")}
        # From the libraries the programs link, and the ones no link shows.
        for package in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                        "libqt6dbus6", "libx11-6", "libxext6", "libwayland-client0",
                        "qt6-translations-l10n", "qt6-wayland", "qt6-qpa-plugins"):
            self.assertIn(package, depends)
        with tempfile.TemporaryDirectory() as control:
            self.assertEqual(run(["dpkg-deb", "-e", self.deb, control]).returncode, 0)
            with open(os.path.join(control, "conffiles")) as f:
                self.assertEqual(f.read().split(), ["/etc/xdg/autostart/hakarin.desktop"])
            self.assertEqual(sorted(os.listdir(control)), ["conffiles", "control", "md5sums"])

    def test_files_their_modes_and_owners(self):
        listing = run(["dpkg-deb", "-c", self.deb]).stdout.decode().splitlines()
        files = {}
        for line in listing:
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            name = name[2:] if name.startswith("./") else name
            if mode.startswith("d"):
                self.assertEqual(mode, "drwxr-xr-x", line)
            else:
                self.assertEqual(mode[0], "-", line)  # no links, no devices
                files[name] = mode
        self.assertEqual(set(files), set(EXPECTED_FILES))
        for name, mode in EXPECTED_FILES.items():
            self.assertEqual(files[name], "-rwxr-xr-x" if mode == 0o755 else "-rw-r--r--", name)

        self.assertGreaterEqual(len(ICONS), 1)
        for size in ICONS:
            self.assertEqual(png_size(self.installed(
                f"usr/share/icons/hicolor/{size}x{size}/apps/hakarin.png")), (size, size))
        with gzip.open(self.installed("usr/share/doc/hakarin/changelog.gz")) as f, \
                open(os.path.join(SOURCE, "packaging", "changelog"), "rb") as source:
            changelog = f.read()
            self.assertEqual(changelog, source.read())
        self.assertTrue(changelog.startswith(f"hakarin ({VERSION}) ".encode()))
        with open(self.installed("usr/share/doc/hakarin/copyright"), encoding="utf-8") as f:
            copyright_text = f.read()
        self.assertRegex(copyright_text, r"(?m)^Copyright: \d{4} \S")
        self.assertRegex(copyright_text, r"(?m)^License: \S")
        for binary in ("hakarin", "hakarin-report"):
            out = run(["file", "-b", self.installed(f"usr/bin/{binary}")]).stdout.decode()
            self.assertIn("stripped", out.replace("not stripped", "NOT"), out)

    def test_lintian_finds_no_errors_or_warnings(self):
        r = run(["lintian", "--fail-on", "error,warning", "--display-level", ">=warning",
                 self.deb], timeout=scaled(300))
        tags = [l for l in r.stdout.decode().splitlines() if re.match(r"[EW]: ", l)]
        self.assertEqual(tags, [])
        self.assertEqual(r.returncode, 0, r.stdout.decode() + r.stderr.decode())

    # The entries, the metadata and the manual pages.

    def test_entries_and_metadata_pass_their_validators(self):
        menu = self.installed("usr/share/applications/hakarin.desktop")
        autostart = self.installed("etc/xdg/autostart/hakarin.desktop")
        for path in (menu, autostart):
            r = run(["desktop-file-validate", path])
            self.assertEqual((r.returncode, r.stdout + r.stderr), (0, b""), path)
        entry = read_entry(menu)
        # The autostart entry is the menu entry's main group alone.
        self.assertEqual(read_entry(autostart), {"Desktop Entry": {
            k: v for k, v in entry["Desktop Entry"].items() if k != "Actions"}})
        main = entry["Desktop Entry"]
        self.assertEqual((main["Exec"], main["TryExec"], main["Icon"]),
                         ("hakarin", "hakarin", "hakarin"))
        self.assertNotIn("Path", main)
        actions = [a for a in main["Actions"].split(";") if a]
        self.assertEqual(actions, ["report", "days", "options", "about", "quit"])
        for action in actions:
            self.assertEqual(entry[f"Desktop Action {action}"]["Exec"],
                             f"hakarin --show {action}")

        metainfo = self.installed("usr/share/metainfo/org.hakarin.hakarin.metainfo.xml")
        r = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        self.assertEqual(r.returncode, 0, r.stdout.decode() + r.stderr.decode())
        # The metadata's launchable is the menu entry of the same tree.
        r = run(["appstreamcli", "validate-tree", "--no-net", self.root])
        self.assertEqual(r.returncode, 0, r.stdout.decode() + r.stderr.decode())
        with open(metainfo, encoding="utf-8") as f:
            self.assertIn(f'<release version="{VERSION}" date="', f.read())

    def test_a_copy_of_the_autostart_entry_takes_the_edits_the_documents_advise(self):
        """A user's copy in ~/.config/autostart, edited as the README and the manual page say:
        the line Hidden=true added at its end, or an option added to its Exec= line."""
        with open(self.installed("etc/xdg/autostart/hakarin.desktop"), encoding="utf-8") as f:
            original = f.read()
        self.assertEqual(len(re.findall(r"(?m)^Exec=", original)), 1)
        cases = [
            ("Hidden=true at the end", original + "Hidden=true\n", "Hidden", "true"),
            ("an option on the Exec= line",
             re.sub(r"(?m)^Exec=.*$", r"\g<0> --no-sleep-records", original),
             "Exec", "hakarin --no-sleep-records"),
        ]
        for name, text, key, value in cases:
            with self.subTest(name):
                copy = os.path.join(self.user.home, ".config", "autostart", "hakarin.desktop")
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                with open(copy, "w", encoding="utf-8") as f:
                    f.write(text)
                r = run(["desktop-file-validate", copy])
                self.assertEqual((r.returncode, (r.stdout + r.stderr).decode()), (0, ""))
                entry = read_entry(copy)
                self.assertEqual(list(entry), ["Desktop Entry"])
                self.assertEqual(entry["Desktop Entry"][key], value)
        # The edited command line is one the installed program takes.
        program, *options = entry["Desktop Entry"]["Exec"].split()
        p = self.user.popen([self.installed(f"usr/bin/{program}"), *options])
        self.procs.append(p)
        self.wait_for_start(p, self.user.data)
        self.stop(p)
        self.assertEqual(log_of(self.user.data), b"2\r\n" + START_LINE + START_LINE[:-3] + b"2\r\n")

    def test_manual_pages_render_and_name_every_option(self):
        for program in ("hakarin", "hakarin-report"):
            with self.subTest(program=program):
                page = self.installed(f"usr/share/man/man1/{program}.1.gz")
                r = run(["man", "--warnings", "-E", "UTF-8", "-l", page],
                        env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stderr.decode(), "")  # no warning from groff
                text = r.stdout.decode()
                for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                "ENVIRONMENT", "FILES"):
                    self.assertRegex(text, rf"(?m)^{section}$")
                self.assertIn(f"Hakarin {VERSION}", text)
                # Every option the program's --help lists is documented.
                help_text = self.user.run([self.installed(f"usr/bin/{program}"), "--help"])
                self.assertEqual(help_text.returncode, 0, help_text.stderr.decode())
                options = set(re.findall(r"(?<![\w-])--?[a-z][a-z-]*",
                                         help_text.stdout.decode()))
                self.assertIn("--help", options)
                for option in options:
                    self.assertRegex(text, rf"(?<![\w-]){re.escape(option)}(?![\w-])", option)

    # The installed programs.

    def start(self, root=None, uid=NOBODY, **env_changes):
        p = self.user.popen([self.installed("usr/bin/hakarin", root)], uid, **env_changes)
        self.procs.append(p)
        return p

    def wait_for_start(self, p, data):
        if not wait_for(lambda: log_of(data) is not None or p.poll() is not None):
            p.kill()
        if log_of(data) is None:
            self.fail(f"no START in {data}: {p.communicate()[1].decode()}")

    def stop(self, p):
        p.send_signal(signal.SIGTERM)
        _, err = p.communicate(timeout=scaled(15))
        self.assertEqual(p.returncode, 0, err.decode())
        return err

    def test_records_into_the_users_data_directory(self):
        bin_dir = self.installed("usr/bin")
        with open(os.path.join(bin_dir, LEFTOVER), "w"):
            pass  # beside the program: not its files, so never touched
        os.makedirs(self.user.data)
        os.chmod(os.path.dirname(self.user.data), 0o755)
        with open(os.path.join(self.user.data, LEFTOVER), "w"):
            pass
        if os.geteuid() == 0:
            for d in (os.path.join(self.user.home, ".local"),
                      os.path.dirname(self.user.data), self.user.data,
                      os.path.join(self.user.data, LEFTOVER)):
                os.chown(d, NOBODY, NOBODY)
        try:
            before = sorted(os.listdir(bin_dir))
            p = self.start()
            self.wait_for_start(p, self.user.data)
            self.assertEqual(log_of(self.user.data), b"1\r\n" + START_LINE)
            self.assertTrue(wait_for(
                lambda: not os.path.exists(os.path.join(self.user.data, LEFTOVER))))
            # The running instance holds the lock on the data directory.
            self.assertEqual(run(["flock", "-n", self.user.data, "true"]).returncode, 1)
            self.user.set_clock("1998-02-03 18:03:40")
            time.sleep(0.05)
            self.stop(p)
            self.assertEqual(log_of(self.user.data), b"2\r\n" + START_LINE + END_LINE)
            self.assertEqual(sorted(os.listdir(bin_dir)), before)
            self.assertEqual(sorted(os.listdir(self.user.data)), ["HK199802.dat"])
        finally:
            os.remove(os.path.join(bin_dir, LEFTOVER))

        # The installed report finds the same directory; --dir still overrides it.
        report = self.installed("usr/bin/hakarin-report")
        r = self.user.run([report, "--all", "199802"])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        out = r.stdout.decode()
        # 08:59 and 18:03, truncated to the default 15 minutes: 08:45 to 18:00.
        for cell in ("02/03", "08:59", "18:03", "09:15"):
            self.assertIn(cell, out)
        other = os.path.join(self.base, "other")
        os.mkdir(other)
        os.chmod(other, 0o777)
        r = self.user.run([report, "--dir", other, "199802"])
        self.assertEqual(r.returncode, 1, r.stderr.decode())  # no log there
        self.assertEqual(r.stdout, b"")

    def test_the_data_directory_follows_the_environment(self):
        xdg = os.path.join(self.user.home, "xdg data")
        default = self.user.data
        cases = [
            ("XDG_DATA_HOME absolute", {"XDG_DATA_HOME": xdg}, os.path.join(xdg, "hakarin")),
            ("XDG_DATA_HOME relative", {"XDG_DATA_HOME": "xdg"}, default),
            ("XDG_DATA_HOME empty", {"XDG_DATA_HOME": ""}, default),
            ("XDG_DATA_HOME unset", {}, default),
        ]
        for name, env, expected in cases:
            with self.subTest(name):
                shutil.rmtree(expected, ignore_errors=True)
                p = self.start(**env)
                self.wait_for_start(p, expected)
                self.stop(p)
                self.assertEqual(log_of(expected), b"2\r\n" + START_LINE + START_LINE[:-3] + b"2\r\n")
                # Made private to the user, with the directories above it that were missing.
                self.assertEqual(os.stat(expected).st_mode & 0o777, 0o700)
                self.assertEqual(os.stat(os.path.dirname(expected)).st_mode & 0o777, 0o700)
                r = self.user.run([self.installed("usr/bin/hakarin-report"), "199802"], **env)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join("/", "xdg")))

    def test_a_data_directory_that_cannot_be_made_is_told_and_nothing_recorded(self):
        blocker = os.path.join(self.base, "file")
        open(blocker, "w").close()
        # What hakarin says, and how the report ends: no log there (1), or no looking for
        # one (3).
        cases = [("a file above it", {"HOME": os.path.join(blocker, "home")}, NOBODY,
                  ["作成できません", blocker], 3)]
        if os.geteuid() == 0:
            # Without HOME, the account's home: nobody's does not exist and cannot be made.
            home = run(["getent", "passwd", str(NOBODY)]).stdout.decode().split(":")[5]
            if not os.path.exists(home):
                cases.append(("nobody's home from the account", {"HOME": None}, NOBODY,
                              ["作成できません", home], 1))
            # A user without an account (a container's arbitrary uid) and without HOME.
            stranger = next(u for u in range(4000000, 4001000)
                            if run(["getent", "passwd", str(u)]).returncode != 0)
            cases.append(("no home at all", {"HOME": None}, stranger,
                          ["ホームフォルダが見つかりません"], 3))
        for name, env, uid, said, report_status in cases:
            with self.subTest(name):
                p = self.start(uid=uid, **env)
                _, err = p.communicate(timeout=scaled(15))
                self.assertEqual(p.returncode, 2)
                for text in said:
                    self.assertIn(text, err.decode())
                r = self.user.run([self.installed("usr/bin/hakarin-report"), "199802"], uid,
                                  **env)
                self.assertEqual(r.returncode, report_status, r.stderr.decode())
                self.assertEqual(r.stdout, b"")
                if report_status == 3 and uid != NOBODY:
                    self.assertIn("--dir", r.stderr.decode())
        self.assertEqual(os.listdir(self.user.home), [])

    # Installing and removing.

    def test_dpkg_install_then_remove_leaves_the_users_data(self):
        root = os.path.join(self.base, "system")
        make_dpkg_root(root)
        dpkg = ["dpkg", f"--root={root}", f"--log={root}/var/log/dpkg.log"]
        if os.geteuid() != 0:
            dpkg.append("--force-not-root")
        r = run([*dpkg, "--force-depends", "-i", self.deb])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        for rel in EXPECTED_FILES:
            self.assertTrue(os.path.isfile(os.path.join(root, rel)), rel)

        p = self.start(root)
        self.wait_for_start(p, self.user.data)
        self.stop(p)
        data = file_bytes(self.user.data, "*")
        self.assertIn(os.path.join(self.user.data, "HK199802.dat"), data)

        r = run([*dpkg, "-r", "hakarin"])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        left = {f for f in tree(root) if not f.startswith("var/")}
        self.assertEqual(left, {"etc/xdg/autostart/hakarin.desktop"})
        # What is left starts nothing: it names a program that is no longer there.
        kept = read_entry(os.path.join(root, "etc/xdg/autostart/hakarin.desktop"))
        self.assertEqual(kept["Desktop Entry"]["TryExec"], "hakarin")
        r = run([*dpkg, "-P", "hakarin"])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual({f for f in tree(root) if not f.startswith("var/")}, set())
        self.assertEqual(file_bytes(self.user.data, "*"), data)

    @unittest.skipUnless(THROWAWAY, "a real install only on a throw-away machine, as root "
                         "(HAKARIN_CI_THROWAWAY=1)")
    def test_apt_install_then_remove_on_a_throwaway_machine(self):
        if run(["dpkg-query", "-W", "hakarin"]).returncode == 0:
            self.skipTest("hakarin is installed on this machine already")
        env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
        r = run(["apt-get", "install", "-y", "-qq", os.path.abspath(self.deb)], env=env,
                timeout=scaled(900))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        try:
            for rel in EXPECTED_FILES:
                self.assertTrue(os.path.isfile("/" + rel), rel)
            self.assertEqual(run(["man", "-w", "hakarin-report"]).stdout.decode().strip(),
                             "/usr/share/man/man1/hakarin-report.1.gz")
            p = self.start("/")
            self.wait_for_start(p, self.user.data)
            self.stop(p)
            r = self.user.run(["hakarin-report", "199802"])
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertIn("08:59", r.stdout.decode())
            data = log_of(self.user.data)
        finally:
            r = run(["apt-get", "remove", "-y", "-qq", "hakarin"], env=env)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        for rel in REMOVED_BY_REMOVE:
            self.assertFalse(os.path.exists("/" + rel), rel)
        r = run(["apt-get", "purge", "-y", "-qq", "hakarin"], env=env)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertFalse(os.path.exists("/etc/xdg/autostart/hakarin.desktop"))
        self.assertEqual(log_of(self.user.data), data)


if __name__ == "__main__":
    unittest.main(verbosity=2)
