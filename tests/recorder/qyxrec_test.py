"""qyxrec run as a program against qysim on a pseudo-terminal, its output read back with
Python's own csv and json readers."""

import array
import csv
import datetime
import fcntl
import io
import json
import os
import pwd
import signal
import subprocess
import termios
import time
import unittest

from recorder_support import FIELDS, QYXREC, TIME_RE, RecorderCase, headless_env


class Recording(RecorderCase):
    def test_csv_on_stdout_for_five_seconds(self):
        sim = self.sim("--interval-index", "3")
        started = time.monotonic()
        result = self.run_rec("--port", sim.pty, "--out", "-", "--duration", "5s")
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        # --duration ends it: five seconds of readings plus the start-up, not more.
        self.assertGreaterEqual(elapsed, 5)
        self.assertLess(elapsed, 12)
        self.assertTrue(result.stdout.endswith("\n"))
        self.assertNotIn("\r", result.stdout)
        reader = csv.DictReader(io.StringIO(result.stdout, newline=""))
        self.assertEqual(reader.fieldnames, FIELDS)
        rows = list(reader)
        # One reading per 100 ms line, give or take the start-up and a busy machine.
        self.assertGreater(len(rows), 25)
        self.assertLess(len(rows), 60)
        for row in rows:
            self.assert_reading(row)
        times = [row["time"] for row in rows]
        self.assertEqual(times, sorted(times))
        self.assertGreater(len(set(row["raw"] for row in rows)), 1)

    def test_jsonl_to_a_file_has_the_same_fields(self):
        sim = self.sim("--interval-index", "3", "--distance", "20", "--data-output", "0")
        out = os.path.join(self.dir, "run.jsonl")
        result = self.run_rec("--port", sim.pty, "--out", out, "--duration", "2s",
                              "--format", "jsonl")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "")
        with open(out, encoding="utf-8") as f:
            text = f.read()
        lines = text.splitlines()
        self.assertGreater(len(lines), 5)
        self.assertTrue(text.endswith("\n"))
        for line in lines:
            obj = json.loads(line)
            self.assertEqual(list(obj), FIELDS)
            self.assertIsInstance(obj["raw"], int)
            self.assertIsInstance(obj["volts"], int)
            self.assert_reading({k: str(v) for k, v in obj.items()}, distance=20, volts_per_unit=20)
        # The end of --duration puts data output back off, as the sensor had it.
        time.sleep(0.3)
        self.assertEqual(sim.output_frames()[-2:], ["1t\\r", "0t\\r"])

    def test_stdout_appended_to_a_file_keeps_what_it_held(self):
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "appended.csv")
        with open(out, "w", encoding="utf-8") as f:
            f.write("earlier line\n")
        with open(out, "a", encoding="utf-8") as f:
            result = subprocess.run([QYXREC, "--port", sim.pty, "--out", "-", "--duration", "2s"],
                                    stdout=f, stderr=subprocess.PIPE, text=True, timeout=30,
                                    env=headless_env())
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, newline="", encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("earlier line\n" + ",".join(FIELDS) + "\n"), text[:200])
        rows = list(csv.DictReader(io.StringIO(text.split("\n", 1)[1], newline="")))
        self.assertGreater(len(rows), 5)
        for row in rows:
            self.assert_reading(row)

    def test_interval_is_set_before_output_goes_on(self):
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "run.csv")
        result = self.run_rec("--port", sim.pty, "--out", out, "--duration", "4s",
                              "--interval", "500")
        self.assertEqual(result.returncode, 0, result.stderr)
        frames = sim.frames()
        self.assertIn("1v\\r", frames)
        self.assertLess(frames.index("1v\\r"), len(frames) - 1 - frames[::-1].index("1t\\r"))
        with open(out, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        # Four seconds at 500 ms, not at 100 ms.
        self.assertGreaterEqual(len(rows), 4)
        self.assertLessEqual(len(rows), 10)

    def test_interval_the_sensor_cannot_take_is_refused_before_the_port_is_opened(self):
        sim = self.sim()
        for interval in ["150", "0", "2000", "-100", "abc"]:
            with self.subTest(interval=interval):
                result = self.run_rec("--port", sim.pty, "--out", "-", "--interval", interval)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(interval, result.stderr)
        self.assertEqual(sim.frames(), [])


class Arrival(RecorderCase):
    """Readings are taken as the sensor's lines arrive, not on a clock."""

    def test_settings_pass_does_not_wait_for_the_next_event(self):
        # Each reply comes whole, and nothing else may come soon after it (the reply countdown
        # runs in seconds): its wait must end as soon as it is handed over.
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "soon.csv")
        started = time.monotonic()
        rec = self.start_rec("--port", sim.pty, "--out", out)
        try:
            self.wait_rows(out, 2, timeout=4)
        finally:
            rec.send_signal(signal.SIGTERM)
            _, err = rec.communicate(timeout=15)
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(rec.returncode, 0, err)

    def test_lines_in_pieces_are_each_recorded(self):
        # Half a line wakes the recorder too: the wait must see the rest as soon as it comes,
        # in the settings pass as in the readings.
        sim = self.sim("--interval-index", "3", "--split")
        started = time.monotonic()
        result = self.run_rec("--port", sim.pty, "--out", "-", "--duration", "4s")
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertLess(elapsed, 9)
        rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
        self.assertGreater(len(rows), 25)
        for row in rows:
            self.assert_reading(row)

    def test_sensor_that_goes_quiet_is_reported_and_recording_goes_on(self):
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "quiet.csv")
        rec = self.start_rec("--port", sim.pty, "--out", out)
        try:
            self.wait_rows(out, 5)
            # No line comes while qysim is stopped: nothing arrives to wake the recorder.
            os.kill(sim.proc.pid, signal.SIGSTOP)
            try:
                time.sleep(7)
                with open(out, encoding="utf-8") as f:
                    before = f.read().count("\n")
            finally:
                os.kill(sim.proc.pid, signal.SIGCONT)
            self.wait_rows(out, before + 5)
        finally:
            rec.send_signal(signal.SIGTERM)
            _, err = rec.communicate(timeout=15)
        self.assertEqual(rec.returncode, 0, err)
        self.assertIn("qyxrec: no answer from the sensor on %s\n" % sim.pty, err)
        with open(out, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        for row in rows:
            self.assert_reading(row)


class Stopping(RecorderCase):
    def test_signal_puts_data_output_back_and_completes_the_file(self):
        for sig in [signal.SIGTERM, signal.SIGINT]:
            for found in ["0", "1"]:
                with self.subTest(signal=sig.name, data_output=found):
                    sim = self.sim("--interval-index", "3", "--data-output", found)
                    out = os.path.join(self.dir, "run-%s-%s.csv" % (sig.name, found))
                    rec = self.start_rec("--port", sim.pty, "--out", out)
                    self.wait_rows(out, 4)
                    rec.send_signal(sig)
                    _, err = rec.communicate(timeout=15)
                    self.assertEqual(rec.returncode, 0, err)
                    self.assertEqual(err, "")
                    # Let the last frame reach the transcript.
                    time.sleep(0.3)
                    frames = sim.output_frames()
                    self.assertIn("1t\\r", frames)
                    self.assertEqual(frames[-1], found + "t\\r")
                    with open(out, newline="", encoding="utf-8") as f:
                        text = f.read()
                    self.assertTrue(text.endswith("\n"))
                    rows = list(csv.DictReader(io.StringIO(text, newline="")))
                    self.assertGreaterEqual(len(rows), 3)
                    for row in rows:
                        self.assert_reading(row)
                    sim.stop()
                    self.sims.remove(sim)

    def test_reader_of_stdout_going_away_stops_with_data_output_back(self):
        sim = self.sim("--interval-index", "3", "--data-output", "0")
        rec = subprocess.Popen([QYXREC, "--port", sim.pty, "--out", "-"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=headless_env())
        self.assertTrue(rec.stdout.readline().startswith(b"time,"))
        rec.stdout.readline()
        rec.stdout.close()
        rec.wait(timeout=15)
        err = rec.stderr.read().decode()
        rec.stderr.close()
        self.assertEqual(rec.returncode, 1, err)
        self.assertIn("standard output", err)
        time.sleep(0.3)
        self.assertEqual(sim.output_frames()[-1], "0t\\r")

    def test_a_recorder_killed_while_recording_leaves_the_port_free(self):
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "killed.csv")
        rec = self.start_rec("--port", sim.pty, "--out", out)
        self.wait_rows(out, 3)
        rec.kill()  # SIGKILL: the port is not closed by the program, its exclusive flag stays
        rec.communicate(timeout=15)
        # The next recorder opens the port: at once, or after a generous wait on a loaded
        # machine, but never refused for good.
        after = os.path.join(self.dir, "after.csv")
        deadline = time.monotonic() + 20
        while True:
            result = self.run_rec("--port", sim.pty, "--out", after, "--duration", "1s")
            if result.returncode == 0 or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(after, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        self.assertGreaterEqual(len(rows), 1)
        for row in rows:
            self.assert_reading(row)


    def test_reader_that_takes_nothing_does_not_keep_the_run_going(self):
        # Standard output is a pipe nobody reads: once it is full, writes wait, but a signal or
        # the end of --duration still ends the run, with data output back and whole lines.
        for ending in ["SIGTERM", "duration"]:
            with self.subTest(ending=ending):
                sim = self.sim("--flood", "--data-output", "0")
                args = ["--port", sim.pty, "--out", "-"]
                if ending == "duration":
                    args += ["--duration", "4s"]
                started = time.monotonic()
                rec = subprocess.Popen([QYXREC, *args], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=headless_env())
                try:
                    # Full: the flood's lines come by the thousand a second, and for half a
                    # second none has gone in.
                    size = fcntl.fcntl(rec.stdout.fileno(), fcntl.F_GETPIPE_SZ)
                    end = time.monotonic() + 15
                    held = [0]
                    while time.monotonic() < end and (held[-1] < size // 2 or
                                                      len(set(held[-10:])) > 1 or
                                                      len(held) < 10):
                        time.sleep(0.05)
                        buf = array.array("i", [0])
                        fcntl.ioctl(rec.stdout.fileno(), termios.FIONREAD, buf)
                        held.append(buf[0])
                    self.assertEqual(len(set(held[-10:])), 1, "the pipe did not fill")
                    if ending == "SIGTERM":
                        rec.send_signal(signal.SIGTERM)
                    # Not read meanwhile: reading would let the writes go on.
                    rec.wait(timeout=8)
                finally:
                    if rec.poll() is None:
                        rec.kill()
                        rec.wait()
                elapsed = time.monotonic() - started
                text = rec.stdout.read().decode()
                err = rec.stderr.read().decode()
                rec.stdout.close()
                rec.stderr.close()
                self.assertEqual(rec.returncode, 0, err)
                self.assertEqual(err, "")
                if ending == "duration":
                    self.assertLess(elapsed, 8)
                self.assertTrue(text.endswith("\n"))
                reader = csv.DictReader(io.StringIO(text, newline=""))
                self.assertEqual(reader.fieldnames, FIELDS)
                rows = list(reader)
                self.assertGreater(len(rows), 100)
                for row in rows:
                    self.assertRegex(row["time"], TIME_RE)
                    self.assertIn(row["state"], ["value", "over range"])
                    self.assertNotIn(None, row.values())
                time.sleep(0.3)
                self.assertEqual(sim.output_frames()[-1], "0t\\r")
                sim.stop()
                self.sims.remove(sim)


class LostPort(RecorderCase):
    """A port that goes away is waited for; the recording goes on when it is back."""

    def linked_sim(self, *args):
        link = os.path.join(self.dir, "usb-QY_Sensor-if00-port0")
        return self.sim("--link", link, "--interval-index", "3", *args), link

    def read_rows(self, path):
        with open(path, newline="", encoding="utf-8") as f:
            return list(csv.DictReader(f))

    def test_two_losses_in_twenty_seconds(self):
        # Up 6 s, away 2 s, up 6 s, away 2 s, up: the run ends before the third loss at 22 s.
        sim, link = self.linked_sim("--data-output", "0", "--hangup-after", "6",
                                    "--reappear-after", "2")
        out = os.path.join(self.dir, "survived.csv")
        result = self.run_rec("--port", link, "--out", out, "--duration", "20s",
                              "--interval", "100", timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.count("was lost"), 2, result.stderr)
        rows = self.read_rows(out)
        states = [row["state"] for row in rows]
        self.assertEqual(states.count("no connection"), 2, states)
        # Rows before, between and after the losses, and nothing else in between.
        runs = []
        for state in states:
            if not runs or (state == "no connection") != (runs[-1][0] == "no connection"):
                runs.append([state, 0])
            runs[-1][1] += 1
        self.assertEqual([r[0] == "no connection" for r in runs],
                         [False, True, False, True, False], runs)
        self.assertEqual([r[1] for r in runs if r[0] == "no connection"], [1, 1])
        for count in [r[1] for r in runs if r[0] != "no connection"]:
            # Seconds of readings at 100 ms each time, less the reopen (the re-probe finds the
            # port up to 2 s after it is back) and a busy machine.
            self.assertGreater(count, 5, runs)
        for row in rows:
            self.assertRegex(row["time"], TIME_RE)
            if row["state"] == "no connection":
                self.assertEqual([row[k] for k in ("volts", "text")], ["", "- - - "])
            else:
                # The simulator's wave runs over the range now and then in 20 s.
                self.assertIn(row["state"], ["value", "over range"])
        times = [row["time"] for row in rows]
        self.assertEqual(times, sorted(times))
        self.assertEqual(len(set(times)), len(times))

        # Each open (the start and both reopens) reads the settings, sets the interval with
        # data output off, then switches data output on; the end puts it back off.
        frames = sim.frames()
        opens = [i for i, f in enumerate(frames) if f == "t\\r"]
        self.assertEqual(len(opens), 3, frames)
        for begin, end in zip(opens, opens[1:] + [len(frames)]):
            session = frames[begin:end]
            self.assertIn("u\\r", session)
            self.assertIn("3v\\r", session)
            after = session[session.index("3v\\r"):]
            self.assertIn("1t\\r", after, session)
        self.assertEqual(frames[-1], "0t\\r")

    def test_signal_while_the_port_is_away_ends_at_once(self):
        for sig in [signal.SIGTERM, signal.SIGINT]:
            with self.subTest(signal=sig.name):
                sim, link = self.linked_sim("--hangup-after", "2", "--reappear-after", "30")
                out = os.path.join(self.dir, "away-%s.csv" % sig.name)
                rec = self.start_rec("--port", link, "--out", out)
                try:
                    end = time.monotonic() + 15
                    while time.monotonic() < end and not (
                            os.path.exists(out) and "no connection" in open(out).read()):
                        time.sleep(0.05)
                    frames_before = len(sim.frames())
                    # Looking for the port: the re-probe runs, nothing else.
                    time.sleep(2.5)
                    started = time.monotonic()
                    rec.send_signal(sig)
                    _, err = rec.communicate(timeout=15)
                    self.assertLess(time.monotonic() - started, 1)
                finally:
                    if rec.poll() is None:
                        rec.kill()
                self.assertEqual(rec.returncode, 0, err)
                rows = self.read_rows(out)
                self.assertEqual(rows[-1]["state"], "no connection")
                self.assertEqual([r["state"] for r in rows].count("no connection"), 1)
                # Nobody to tell: no frame after the loss.
                self.assertEqual(len(sim.frames()), frames_before)
                sim.stop()
                self.sims.remove(sim)

    def test_duration_ends_on_time_while_the_port_is_away(self):
        sim, link = self.linked_sim("--hangup-after", "1.5", "--reappear-after", "30")
        out = os.path.join(self.dir, "away.csv")
        started = time.monotonic()
        result = self.run_rec("--port", link, "--out", out, "--duration", "5s", timeout=30)
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertGreaterEqual(elapsed, 5)
        self.assertLess(elapsed, 8)
        rows = self.read_rows(out)
        self.assertGreater(len(rows), 3)
        self.assertEqual([r["state"] for r in rows].count("no connection"), 1)
        self.assertEqual(rows[-1]["state"], "no connection")


class Refusals(RecorderCase):
    def test_busy_port_names_the_program_holding_it(self):
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "first.csv")
        first = self.start_rec("--port", sim.pty, "--out", out)
        try:
            self.wait_rows(out, 2)
            second = self.run_rec("--port", sim.pty, "--out", os.path.join(self.dir, "b.csv"))
            self.assert_one_line_error(second, "cannot open " + sim.pty, "qyxrec")
            self.assertRegex(second.stderr, r"in use|held")
        finally:
            first.send_signal(signal.SIGTERM)
            first.communicate(timeout=15)
        self.assertEqual(first.returncode, 0)

    def test_missing_port(self):
        missing = os.path.join(self.dir, "ttyUSB9")
        result = self.run_rec("--port", missing, "--out", os.path.join(self.dir, "x.csv"))
        self.assert_one_line_error(result, "cannot open " + missing, "No such file")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.csv")))

    def test_forbidden_port(self):
        sim = self.sim()
        if os.geteuid() == 0:
            # Root opens anything: an ordinary user is refused the root-owned terminal.
            try:
                pwd.getpwnam("qyxuser")
            except KeyError:
                self.skipTest("no ordinary user to run as")
            os.chmod(sim.pty, 0o600)
            result = self.run_rec("--port", sim.pty, "--out", "-", user="qyxuser")
        else:
            os.chmod(sim.pty, 0)
            result = self.run_rec("--port", sim.pty, "--out", "-")
        self.assert_one_line_error(result, "cannot open " + sim.pty, "Permission denied")
        self.assertEqual(sim.frames(), [])

    def test_silent_sensor(self):
        sim = self.sim("--silent")
        out = os.path.join(self.dir, "x.csv")
        result = self.run_rec("--port", sim.pty, "--out", out, timeout=30)
        self.assert_one_line_error(result, "no answer from the sensor on " + sim.pty)
        with open(out, encoding="utf-8") as f:
            self.assertEqual(f.read(), ",".join(FIELDS) + "\n")

    def test_interval_in_ib_monitor_mode_is_refused_with_data_output_back(self):
        sim = self.sim("--mode", "2", "--data-output", "0")
        out = os.path.join(self.dir, "ib.csv")
        result = self.run_rec("--port", sim.pty, "--out", out, "--interval", "100")
        self.assert_one_line_error(result, "IB monitor mode")
        time.sleep(0.2)
        self.assertNotIn("1t\\r", sim.frames())
        self.assertFalse(any(f.endswith("v\\r") and f != "v\\r" for f in sim.frames()))

    def test_lost_connection_is_the_last_line(self):
        sim = self.sim("--interval-index", "3", "--hangup-after", "2")
        out = os.path.join(self.dir, "lost.csv")
        result = self.run_rec("--port", sim.pty, "--out", out, "--exit-on-loss", timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "qyxrec: the connection to %s was lost\n" % sim.pty)
        with open(out, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        self.assertGreater(len(rows), 3)
        for row in rows[:-1]:
            self.assert_reading(row)
        self.assertEqual([rows[-1][k] for k in ("volts", "text", "state")],
                         ["", "- - - ", "no connection"])

    def test_lost_connection_ends_the_run_at_once(self):
        # The sensor is gone: its data output cannot be put back, and nothing waits for it to
        # answer, whether it was on or off before the run.
        for found in ["0", "1"]:
            with self.subTest(data_output=found):
                sim = self.sim("--interval-index", "3", "--data-output", found,
                               "--hangup-after", "2")
                out = os.path.join(self.dir, "lost-%s.csv" % found)
                result = self.run_rec("--port", sim.pty, "--out", out, "--exit-on-loss",
                                      timeout=30)
                ended = datetime.datetime.now(datetime.timezone.utc)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, "qyxrec: the connection to %s was lost\n" % sim.pty)
                with open(out, newline="", encoding="utf-8") as f:
                    rows = list(csv.DictReader(f))
                self.assertEqual(rows[-1]["state"], "no connection")
                lost = datetime.datetime.fromisoformat(rows[-1]["time"])
                self.assertLess((ended - lost).total_seconds(), 2.0)
                sim.stop()
                self.sims.remove(sim)

    def test_output_that_cannot_be_made_leaves_the_sensor_alone(self):
        sim = self.sim()
        out = os.path.join(self.dir, "no-such-folder", "x.csv")
        result = self.run_rec("--port", sim.pty, "--out", out)
        self.assert_one_line_error(result, out, "No such file")
        time.sleep(0.2)
        self.assertEqual(sim.frames(), [])

    def test_bad_command_lines(self):
        cases = [
            ([], "--port"),
            (["--port", "COM1"], "--out"),
            (["--port", "COM1", "--out", "-", "--format", "xml"], "xml"),
            (["--port", "COM1", "--out", "-", "--duration", "0s"], "0s"),
            (["--port", "COM1", "--out", "-", "--duration", "5x"], "5x"),
            (["--port", "COM1", "--out", "-", "--bogus"], "--bogus"),
            (["--port"], "--port"),
        ]
        for args, part in cases:
            with self.subTest(args=args):
                result = self.run_rec(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(part, result.stderr)


class Documentation(RecorderCase):
    OPTIONS = ["--port", "--out", "--duration", "--interval", "--format", "--help", "--version",
               "--truncate", "--service", "--config", "--config-if-present", "--mqtt",
               "--mqtt-topic", "--mqtt-client-id", "--mqtt-user", "--mqtt-password-file",
               "--mqtt-cafile", "--mqtt-cert", "--mqtt-key", "--mqtt-spool", "--mqtt-spool-max",
               "--exit-on-loss"]

    def test_help_and_man_page_document_every_option(self):
        result = self.run_rec("--help")
        self.assertEqual(result.returncode, 0)
        with open(os.environ["QYXREC_MAN"], encoding="utf-8") as f:
            page = f.read().replace("\\-", "-")
        for option in self.OPTIONS:
            with self.subTest(option=option):
                self.assertIn(option, result.stdout)
                self.assertIn(option, page)

    def test_version(self):
        result = self.run_rec("--version")
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"^qyxrec \d+\.\d+ \(Apache-2\.0\)\n$")

    def test_needs_no_widgets_or_gui_library(self):
        libs = subprocess.run(["ldd", QYXREC], capture_output=True, text=True).stdout
        self.assertIn("libQt6Core", libs)
        self.assertNotIn("libQt6Gui", libs)
        self.assertNotIn("libQt6Widgets", libs)


if __name__ == "__main__":
    unittest.main()
