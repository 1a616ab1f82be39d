"""install_packages of scripts/lib/common.sh: the package manager's output goes to a log, the
terminal gets one line a step, and a failed step shows the end of the log. apt-get, dpkg-query,
sudo and id are stand-ins on PATH (a test installs nothing); the script itself runs as it is."""

import os
import stat
import subprocess
import tempfile
import unittest

COMMON = os.path.join(os.environ["QYX_SOURCE_DIR"], "scripts", "lib", "common.sh")

FAKES = {
    # Installed are the names in $FAKE_INSTALLED.
    "dpkg-query": """#!/bin/sh
for p in $FAKE_INSTALLED; do [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }; done
exit 1
""",
    # As chatty as the real one on a fresh machine; fails the install with $FAKE_APT_FAIL.
    "apt-get": """#!/bin/sh
echo "apt-get $*" >>"$FAKE_CALLS"
i=0
while [ $i -lt 600 ]; do echo "Unpacking package-$i (1.0) ..."; i=$((i+1)); done
case "$1" in install)
    if [ -n "$FAKE_APT_FAIL" ]; then
        echo "E: Unable to locate package no-such-package" >&2; exit "$FAKE_APT_FAIL"
    fi;;
esac
exit 0
""",
    "sudo": """#!/bin/sh
echo "sudo $*" >>"$FAKE_CALLS"
[ "$1" = "-v" ] && exit "${FAKE_SUDO_REFUSES:-0}"
exec "$@"
""",
    # The user the test plays: $FAKE_UID.
    "id": """#!/bin/sh
[ "$1" = "-u" ] && { echo "$FAKE_UID"; exit 0; }
exec /usr/bin/id "$@"
""",
}


class InstallPackages(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        bin_dir = os.path.join(self.dir, "bin")
        os.mkdir(bin_dir)
        for name, text in FAKES.items():
            path = os.path.join(bin_dir, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(path, stat.S_IRWXU)
        self.calls = os.path.join(self.dir, "calls")
        self.build = os.path.join(self.dir, "build")
        self.env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"],
                        FAKE_CALLS=self.calls, FAKE_INSTALLED="cmake", FAKE_UID="0",
                        QYX_BUILD_DIR=self.build)
        self.env.pop("QYX_INSTALL_LOG", None)

    def tearDown(self):
        self.tmp.cleanup()

    def install(self, *packages, **env):
        script = 'source "$1"; shift; install_packages "$@"; echo "after the install"'
        return subprocess.run(["bash", "-c", script, "bash", COMMON, *packages],
                              env=dict(self.env, **env), capture_output=True, text=True,
                              timeout=60)

    def called(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls, encoding="utf-8") as f:
            return f.read().splitlines()

    def log(self):
        with open(os.path.join(self.build, "install-packages.log"), encoding="utf-8") as f:
            return f.read()

    def test_one_line_a_step_and_the_whole_output_in_the_log(self):
        for uid, sudo in (("0", False), ("1000", True)):
            with self.subTest(uid=uid):
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                result = self.install("cmake", "ninja-build", "libudev-dev", FAKE_UID=uid)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.splitlines()
                self.assertLessEqual(len(lines), 5, result.stdout)
                self.assertTrue(lines[0].endswith(": ninja-build libudev-dev"), lines[0])
                self.assertIn(os.path.join(self.build, "install-packages.log"), lines[1])
                self.assertNotIn("Unpacking", result.stdout + result.stderr)
                self.assertEqual(lines[-1], "after the install")
                self.assertIn("Unpacking package-599", self.log())
                update, install = "apt-get update -q", "apt-get install -y -q ninja-build libudev-dev"
                if sudo:
                    expected = ["sudo -v", "sudo " + update, update,
                                "sudo env DEBIAN_FRONTEND=noninteractive " + install, install]
                else:
                    expected = [update, install]
                self.assertEqual(self.called(), expected)

    def test_a_failed_step_shows_the_end_of_the_log_and_fails(self):
        result = self.install("no-such-package", FAKE_APT_FAIL="100")
        self.assertNotEqual(result.returncode, 0)
        self.assertNotIn("after the install", result.stdout)
        self.assertIn("packages installed: failed (exit status 100)", result.stderr)
        self.assertIn("E: Unable to locate package no-such-package", result.stderr)
        self.assertLess(len(result.stderr.splitlines()), 40, result.stderr)
        self.assertIn("package lists updated: done", result.stdout)

    def test_a_refused_sudo_installs_nothing(self):
        result = self.install("ninja-build", FAKE_UID="1000", FAKE_SUDO_REFUSES="1")
        self.assertEqual(result.returncode, 1)
        self.assertIn("apt-get install ninja-build", result.stderr)
        self.assertFalse([c for c in self.called() if "apt-get" in c])

    def test_nothing_missing_says_and_runs_nothing(self):
        result = self.install("cmake")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, "after the install\n")
        self.assertEqual(self.called(), [])

    def test_a_build_folder_that_cannot_be_made_logs_to_a_temporary_file(self):
        blocker = os.path.join(self.dir, "plainfile")
        with open(blocker, "w", encoding="utf-8"):
            pass
        result = self.install("ninja-build", QYX_BUILD_DIR=os.path.join(blocker, "build"),
                              TMPDIR=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        logs = [n for n in os.listdir(self.dir) if n.startswith("qyx-install-packages.")]
        self.assertEqual(len(logs), 1, os.listdir(self.dir))
        self.assertIn(logs[0], result.stdout)
        with open(os.path.join(self.dir, logs[0]), encoding="utf-8") as f:
            self.assertIn("Unpacking package-599", f.read())


if __name__ == "__main__":
    unittest.main()
