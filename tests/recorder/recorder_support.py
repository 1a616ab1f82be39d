"""What the qyxrec tests share: qysim with a transcript, qyxrec run without a display
(DISPLAY and QT_QPA_PLATFORM removed), and checks of its rows and its one-line errors."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

QYXREC = os.environ.get("QYXREC", "qyxrec")
QYSIM = os.environ.get("QYSIM", "qysim")
FIELDS = ["time", "raw", "volts", "text", "state", "distance", "mode"]
TIME_RE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$")


def headless_env():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    return env


class Sim:
    """qysim with a transcript, stopped at the end."""

    def __init__(self, folder, *args):
        self.transcript = os.path.join(folder, "transcript.txt")
        self.proc = subprocess.Popen([QYSIM, "--transcript", self.transcript, *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.pty = self.proc.stdout.readline().strip()
        if not self.pty.startswith("/dev/"):
            raise RuntimeError("qysim gave no terminal: " + self.proc.stderr.read())

    def frames(self):
        with open(self.transcript, encoding="latin-1") as f:
            return [line.rstrip("\n").split(" ", 1)[1] for line in f if " " in line]

    def output_frames(self):
        return [f for f in self.frames() if f in ("0t\\r", "1t\\r")]

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.communicate(timeout=10)


class RecorderCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qyxrec-test-")
        os.chmod(self.dir, 0o755)
        self.sims = []

    def tearDown(self):
        for sim in self.sims:
            sim.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def sim(self, *args):
        sim = Sim(self.dir, *args)
        self.sims.append(sim)
        return sim

    def run_rec(self, *args, timeout=60, user=None):
        cmd = [QYXREC, *args]
        if user:
            cmd = ["runuser", "-u", user, "--"] + cmd
        return subprocess.run(cmd, capture_output=True, text=True, timeout=timeout,
                              env=headless_env())

    def start_rec(self, *args):
        return subprocess.Popen([QYXREC, *args], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=headless_env())

    def wait_rows(self, path, rows, timeout=15):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    if f.read().count("\n") >= rows:
                        return
            time.sleep(0.05)
        self.fail("fewer than %d lines in %s" % (rows, path))

    def assert_reading(self, row, distance=10, volts_per_unit=10):
        """A value reading in average mode; 10 V per data unit up to 10 mm, 20 V to 20 mm."""
        self.assertRegex(row["time"], TIME_RE)
        self.assertEqual(row["state"], "value")
        self.assertEqual(int(row["volts"]), int(row["raw"]) * volts_per_unit)
        self.assertEqual(row["text"], "%dV" % int(row["volts"]))
        self.assertEqual((int(row["distance"]), int(row["mode"])), (distance, 0))

    def assert_one_line_error(self, result, *parts):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertTrue(result.stderr.startswith("qyxrec: "), result.stderr)
        for part in parts:
            self.assertIn(part, result.stderr)
