"""Where qyxrec writes: the output is opened before the port and without waiting, a named
pipe's reader is waited for, an old file is emptied only once the port is open, and a closed
standard output is named."""

import csv
import io
import os
import select
import signal
import subprocess
import time
import unittest

from recorder_support import FIELDS, QYXREC, RecorderCase, headless_env


class Output(RecorderCase):
    """The output is opened, without waiting, before the port."""

    def fifo(self, name="pipe"):
        path = os.path.join(self.dir, name)
        os.mkfifo(path)
        return path

    def wait_for_waiting(self, rec, fifo):
        """The first line qyxrec writes: it has found nobody reading the pipe."""
        expected = "qyxrec: waiting for a program to read %s\n" % fifo
        line = b""
        end = time.monotonic() + 10
        while not line.endswith(b"\n") and time.monotonic() < end:
            if select.select([rec.stderr], [], [], 0.1)[0]:
                byte = os.read(rec.stderr.fileno(), 1)
                if not byte:
                    break
                line += byte
        self.assertEqual(line.decode(), expected)

    def assert_port_free(self, sim):
        """Another run can take the port and record from it."""
        other = self.run_rec("--port", sim.pty, "--out", "-", "--duration", "1s")
        self.assertEqual(other.returncode, 0, other.stderr)
        self.assertGreater(len(list(csv.DictReader(io.StringIO(other.stdout, newline="")))), 2)

    def test_fifo_without_a_reader_is_waited_for_until_the_duration_or_a_signal(self):
        for ending in ["duration", "SIGTERM", "SIGINT"]:
            with self.subTest(ending=ending):
                sim = self.sim("--interval-index", "3")
                fifo = self.fifo("pipe-" + ending)
                args = ["--port", sim.pty, "--out", fifo]
                if ending == "duration":
                    args += ["--duration", "3s"]
                started = time.monotonic()
                rec = self.start_rec(*args)
                try:
                    self.wait_for_waiting(rec, fifo)
                    # The wait holds no port: the sensor is free for others meanwhile.
                    self.assert_port_free(sim)
                    time.sleep(0.3)
                    frames = len(sim.frames())
                    if ending != "duration":
                        rec.send_signal(getattr(signal, ending))
                    _, err = rec.communicate(timeout=10)
                finally:
                    if rec.poll() is None:
                        rec.kill()
                        rec.communicate()
                elapsed = time.monotonic() - started
                if ending == "duration":
                    self.assertEqual(rec.returncode, 1, err)
                    self.assertEqual(err, "qyxrec: no program opened %s for reading within "
                                     "--duration\n" % fifo)
                    self.assertGreaterEqual(elapsed, 3)
                else:
                    self.assertEqual(rec.returncode, 0, err)
                    self.assertEqual(err, "")
                self.assertLess(elapsed, 8)
                # Only the other run spoke to the sensor.
                time.sleep(0.3)
                self.assertEqual(len(sim.frames()), frames)
                sim.stop()
                self.sims.remove(sim)

    def test_fifo_reader_that_comes_later_gets_the_whole_recording(self):
        sim = self.sim("--interval-index", "3", "--data-output", "0")
        fifo = self.fifo()
        rec = self.start_rec("--port", sim.pty, "--out", fifo, "--duration", "2s")
        try:
            self.wait_for_waiting(rec, fifo)
            time.sleep(0.5)
            self.assertEqual(sim.frames(), [])
            with open(fifo, newline="", encoding="utf-8") as f:
                text = f.read()
            _, err = rec.communicate(timeout=15)
        finally:
            if rec.poll() is None:
                rec.kill()
                rec.communicate()
        self.assertEqual(rec.returncode, 0, err)
        self.assertEqual(err, "")
        reader = csv.DictReader(io.StringIO(text, newline=""))
        self.assertEqual(reader.fieldnames, FIELDS)
        rows = list(reader)
        # Two seconds of readings at 100 ms: the duration counts from the recording's start.
        self.assertGreater(len(rows), 10)
        for row in rows:
            self.assert_reading(row)
        time.sleep(0.3)
        self.assertEqual(sim.output_frames()[-2:], ["1t\\r", "0t\\r"])

    def test_existing_file_is_emptied_only_once_the_port_is_open(self):
        # Older and longer than what the recording writes.
        old = "old line that must not survive,,,,,,\n" * 2000
        missing = os.path.join(self.dir, "ttyUSB9")
        sim = self.sim("--interval-index", "3")
        for port, kept in [(missing, True), (sim.pty, False)]:
            with self.subTest(port=port):
                out = os.path.join(self.dir, "old.csv")
                with open(out, "w", encoding="utf-8") as f:
                    f.write(old)
                # An old file is emptied only when asked: --truncate.
                result = self.run_rec("--port", port, "--out", out, "--duration", "1s",
                                      "--truncate")
                with open(out, newline="", encoding="utf-8") as f:
                    text = f.read()
                if kept:
                    self.assert_one_line_error(result, "cannot open " + missing)
                    self.assertEqual(text, old)
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertNotIn("old line", text)
                    reader = csv.DictReader(io.StringIO(text, newline=""))
                    self.assertEqual(reader.fieldnames, FIELDS)
                    rows = list(reader)
                    self.assertGreater(len(rows), 3)
                    for row in rows:
                        self.assert_reading(row)

    def test_closed_standard_output(self):
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "run.csv")
        for target in ["-", out]:
            with self.subTest(out=target):
                result = subprocess.run(
                    ["sh", "-c", 'exec "$0" "$@" >&-', QYXREC, "--port", sim.pty, "--out",
                     target, "--duration", "1s"],
                    capture_output=True, text=True, timeout=30, env=headless_env())
                if target == "-":
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stderr, "qyxrec: cannot write the recording: "
                                     "standard output is closed\n")
                    time.sleep(0.2)
                    self.assertEqual(sim.frames(), [])
                else:
                    # Only a recording to standard output needs it.
                    self.assertEqual(result.returncode, 0, result.stderr)
                    with open(out, newline="", encoding="utf-8") as f:
                        self.assertGreater(len(list(csv.DictReader(f))), 3)


if __name__ == "__main__":
    unittest.main()
