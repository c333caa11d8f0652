#!/usr/bin/env python3
"""scripts/deps.sh against stand-ins on PATH for dpkg-query, apt-get, sudo and sleep: what
it installs, and how it waits while another program holds the lock of the package lists
(apt-get update says "Could not get lock" then; deps.sh tries again every 10 s, for up to
15 minutes). Nothing real is installed and nothing waits."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from deadlines import scaled  # noqa: E402

DEPS = os.path.join(SOURCE, "scripts", "deps.sh")
MISSING = "fonts-ipafont-gothic"  # one package of every list deps.sh installs from
LOCKED = ("E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 "
          "(apt-get)\nE: Unable to lock directory /var/lib/apt/lists/\n")

# Each stand-in appends its command line to calls.txt.
STAND_INS = {
    # Installed, but for the packages named in missing.txt.
    "dpkg-query": r"""
echo "dpkg-query $*" >>"$STAND_IN/calls.txt"
grep -qxF -- "${@: -1}" "$STAND_IN/missing.txt" && exit 1
printf 'install ok installed'
""",
    # update: as many "lock busy" answers as busy.txt says, then what update.txt holds
    # (empty: success; else that text and status 100). install: success.
    "apt-get": r"""
echo "apt-get $*" >>"$STAND_IN/calls.txt"
if [[ "$*" == *update* ]]; then
  busy=$(cat "$STAND_IN/busy.txt")
  if (( busy > 0 )); then
    echo $((busy - 1)) >"$STAND_IN/busy.txt"
    printf '%s' "$LOCKED" >&2
    exit 100
  fi
  if [[ -s "$STAND_IN/update.txt" ]]; then cat "$STAND_IN/update.txt" >&2; exit 100; fi
fi
exit 0
""",
    "sudo": r"""
echo "sudo $*" >>"$STAND_IN/calls.txt"
exec "$@"
""",
    "sleep": r"""
echo "sleep $*" >>"$STAND_IN/calls.txt"
""",
}

UPDATE = "apt-get update -qq -o DPkg::Lock::Timeout=900"
INSTALL = ("apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=900 " +
           MISSING)


class LockOfThePackageLists(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="hakarin-deps-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        bin_dir = os.path.join(self.dir, "bin")
        os.mkdir(bin_dir)
        for name, body in STAND_INS.items():
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write("#!/bin/bash\n" + body)
            os.chmod(path, 0o755)
        self.env = dict(os.environ, STAND_IN=self.dir, LOCKED=LOCKED,
                        PATH=bin_dir + os.pathsep + os.environ["PATH"])

    def run_deps(self, missing, busy, update_error="", *args):
        for name, text in (("missing.txt", "".join(p + "\n" for p in missing)),
                           ("busy.txt", str(busy)), ("update.txt", update_error),
                           ("calls.txt", "")):
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)
        r = subprocess.run(["bash", DEPS, *args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=scaled(60))
        with open(os.path.join(self.dir, "calls.txt")) as f:
            calls = [c for c in f.read().splitlines()
                     if not c.startswith(("dpkg-query ", "sudo "))]
        return r, calls

    def test_waits_for_the_lock_of_the_package_lists(self):
        cases = [
            # (name, times the lock is busy, what update says else, status, calls after
            #  the check of what is installed, said on stderr)
            ("lock free", 0, "", 0, [UPDATE, INSTALL], ""),
            ("lock busy once", 1, "", 0, [UPDATE, "sleep 10", UPDATE, INSTALL], ""),
            ("lock busy three times", 3, "", 0,
             [UPDATE, "sleep 10"] * 3 + [UPDATE, INSTALL], ""),
            # Another failure is told at once; nothing is installed from stale lists.
            ("no network", 0, "E: Failed to fetch http://deb.debian.org/debian/dists\n", 1,
             [UPDATE], "Failed to fetch"),
            # Locked for all of the 15 minutes: it gives up and says so.
            ("lock never free", 90, "", 1, [UPDATE, "sleep 10"] * 90,
             "stayed locked for 15 minutes"),
        ]
        for name, busy, error, status, calls, said in cases:
            with self.subTest(name):
                r, got = self.run_deps([MISSING], busy, error)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(got, calls)
                self.assertIn(said, r.stderr)
                self.assertIn("Installing: " + MISSING, r.stderr)

    def test_nothing_missing_asks_apt_for_nothing(self):
        for args in ((), ("--test",), ("--windows",), ("--package",)):
            with self.subTest(args=args):
                r, calls = self.run_deps([], 1, "", *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual((calls, r.stderr), ([], ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
