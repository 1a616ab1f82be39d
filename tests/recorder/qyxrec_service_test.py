"""qyxrec as an unattended recorder, run as a program against qysim on a pseudo-terminal:
appending to a recording, files named by the time of their rows, SIGHUP and failed writes in
service mode, what the service manager and the journal hear, and the systemd unit's own
command line."""

import csv
import io
import json
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import termios
import time
import tty

from recorder_support import FIELDS, QYSIM, QYXREC, RecorderCase, headless_env

HEADER = ",".join(FIELDS) + "\n"
SETTINGS_QUERIES = ["d\\r", "v\\r", "u\\r", "e\\r", "a\\r", "b\\r"]
UNIT = os.path.join(os.path.dirname(os.environ.get("QYXREC_MAN", ".")), "qyxrec@.service")


def rows_of(text):
    return list(csv.DictReader(io.StringIO(text, newline="")))


def read(path):
    with open(path, newline="", encoding="utf-8") as f:
        return f.read()


def wave(count, *args):
    """The first count data lines qysim sends with these options, read straight off its
    terminal: the sequence every recording of it is a contiguous piece of."""
    sim = subprocess.Popen([QYSIM, "--flood", *args], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    try:
        fd = os.open(sim.stdout.readline().strip(), os.O_RDWR | os.O_NOCTTY)
        try:
            tty.setraw(fd)
            attrs = termios.tcgetattr(fd)
            attrs[2] &= ~(termios.CSTOPB | termios.CRTSCTS | termios.PARENB)
            attrs[4] = attrs[5] = termios.B19200
            termios.tcsetattr(fd, termios.TCSANOW, attrs)
            data = b""
            end = time.monotonic() + 20
            while data.count(b"\n") < count and time.monotonic() < end:
                data += os.read(fd, 4096)
        finally:
            os.close(fd)
    finally:
        sim.terminate()
        sim.wait(timeout=10)
    return [int(line) for line in data.decode().split("\r\n")[:count]]


class ServiceCase(RecorderCase):
    def wait_for(self, predicate, timeout, what):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if predicate():
                return
            time.sleep(0.05)
        self.fail("no " + what + " within %g s" % timeout)

    def lines_in(self, path):
        return read(path).count("\n") if os.path.exists(path) else 0

    def stop(self, rec):
        rec.send_signal(signal.SIGTERM)
        out, err = rec.communicate(timeout=15)
        self.assertEqual(rec.returncode, 0, err)
        return out, err

    def assert_contiguous(self, raws, reference):
        """raws is one unbroken piece of the simulator's sequence: no row lost, none twice."""
        self.assertGreater(len(raws), 10)
        for start in range(len(reference) - len(raws) + 1):
            if reference[start:start + len(raws)] == raws:
                return
        self.fail("the rows are no unbroken piece of what the sensor sent: %s" % raws)


class Appending(ServiceCase):
    def test_two_runs_give_one_header_and_all_rows(self):
        for fmt in ["csv", "jsonl"]:
            with self.subTest(format=fmt):
                sim = self.sim("--interval-index", "3")
                out = os.path.join(self.dir, "both." + fmt)
                args = ["--port", sim.pty, "--out", out, "--duration", "2s", "--format", fmt]
                first = self.run_rec(*args)
                self.assertEqual(first.returncode, 0, first.stderr)
                after_first = read(out)
                second = self.run_rec(*args)
                self.assertEqual(second.returncode, 0, second.stderr)
                text = read(out)
                self.assertTrue(text.startswith(after_first))
                added = text[len(after_first):]
                if fmt == "csv":
                    self.assertEqual(text.count("time,raw"), 1)
                    rows = rows_of(text)
                    self.assertGreater(len(rows_of(HEADER + added)), 5)
                else:
                    self.assertNotIn("time,raw", text)
                    rows = [{k: str(v) for k, v in json.loads(line).items()}
                            for line in text.splitlines()]
                    self.assertGreater(len(added.splitlines()), 5)
                for row in rows:
                    self.assert_reading(row)
                times = [row["time"] for row in rows]
                self.assertEqual(times, sorted(times))
                sim.stop()
                self.sims.remove(sim)

    def test_foreign_file_is_refused_unchanged(self):
        sim = self.sim("--interval-index", "3")
        for fmt, before in [("csv", "date;value\n2026-01-01;5\n"),
                            ("csv", "time,raw,volts\n"),
                            ("jsonl", HEADER + "2026-12-22T14:05:09.123+01:00,1,10,10V,value,10,0\n")]:
            with self.subTest(format=fmt, before=before):
                out = os.path.join(self.dir, "foreign." + fmt)
                with open(out, "w", encoding="utf-8") as f:
                    f.write(before)
                result = self.run_rec("--port", sim.pty, "--out", out, "--format", fmt)
                self.assert_one_line_error(result, "will not append to " + out,
                                           "left as it is")
                self.assertEqual(read(out), before)
        time.sleep(0.2)
        self.assertEqual(sim.frames(), [])

    def test_truncate_starts_afresh_over_longer_contents(self):
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "fresh.csv")
        old = HEADER + "2020-01-01T00:00:00.000+00:00,1,10,10V,value,10,0\n" * 500
        with open(out, "w", encoding="utf-8") as f:
            f.write(old)
        result = self.run_rec("--port", sim.pty, "--out", out, "--duration", "2s", "--truncate")
        self.assertEqual(result.returncode, 0, result.stderr)
        text = read(out)
        self.assertLess(len(text), len(old))
        self.assertNotIn("2020-01-01", text)
        self.assertEqual(text.count("time,raw"), 1)
        rows = rows_of(text)
        self.assertGreater(len(rows), 5)
        for row in rows:
            self.assert_reading(row)


class TimeNamedFiles(RecorderCase):
    def test_a_file_per_second_holds_the_rows_of_its_second(self):
        sim = self.sim("--interval-index", "3")
        pattern = os.path.join(self.dir, "rec-%H%M%S-100%%.csv")
        result = self.run_rec("--port", sim.pty, "--out", pattern, "--duration", "4s")
        self.assertEqual(result.returncode, 0, result.stderr)
        names = sorted(n for n in os.listdir(self.dir) if n.startswith("rec-"))
        self.assertGreaterEqual(len(names), 4, names)
        count = 0
        for name in names:
            self.assertRegex(name, r"^rec-\d{6}-100%\.csv$")
            text = read(os.path.join(self.dir, name))
            self.assertTrue(text.startswith(HEADER), name)
            self.assertEqual(text.count("time,raw"), 1, name)
            for row in rows_of(text):
                self.assert_reading(row)
                self.assertEqual(row["time"][11:19].replace(":", ""), name[4:10], name)
                count += 1
        self.assertGreater(count, 25)


class Service(ServiceCase):
    def test_sighup_reopens_a_moved_file_and_the_new_one_goes_on_with_the_next_row(self):
        sim = self.sim("--interval-index", "3")
        out = os.path.join(self.dir, "rotated.csv")
        moved = out + ".1"
        rec = self.start_rec("--service", "--port", sim.pty, "--out", out)
        try:
            self.wait_rows(out, 15)
            os.rename(out, moved)
            # Rows still go into the moved file until the signal: none may be lost between.
            time.sleep(0.35)
            rec.send_signal(signal.SIGHUP)
            self.wait_rows(out, 15)
        finally:
            _, err = self.stop(rec)
        self.assertEqual(err, "")
        old, new = read(moved), read(out)
        self.assertTrue(old.startswith(HEADER) and new.startswith(HEADER))
        rows = rows_of(old) + rows_of(new)
        for row in rows:
            self.assert_reading(row)
        times = [row["time"] for row in rows]
        self.assertEqual(times, sorted(times))
        self.assert_contiguous([int(r["raw"]) for r in rows], wave(len(rows) + 200))

    def test_sighup_without_service_ends_the_run_with_data_output_back(self):
        sim = self.sim("--interval-index", "3", "--data-output", "0")
        out = os.path.join(self.dir, "hup.csv")
        rec = self.start_rec("--port", sim.pty, "--out", out)
        self.wait_rows(out, 4)
        rec.send_signal(signal.SIGHUP)
        _, err = rec.communicate(timeout=15)
        self.assertEqual(rec.returncode, 0, err)
        time.sleep(0.3)
        self.assertEqual(sim.output_frames()[-1], "0t\\r")

    def test_rows_kept_while_the_folder_is_gone_are_written_when_it_is_back(self):
        sim = self.sim("--interval-index", "3")
        folder = os.path.join(self.dir, "data")
        os.mkdir(folder)
        out = os.path.join(folder, "run.csv")
        read_end, write_end = os.pipe()
        st = os.fstat(write_end)
        env = headless_env()
        env["JOURNAL_STREAM"] = "%d:%d" % (st.st_dev, st.st_ino)
        rec = subprocess.Popen([QYXREC, "--service", "--port", sim.pty, "--out", out],
                               stdout=subprocess.DEVNULL, stderr=write_end, env=env)
        os.close(write_end)
        try:
            self.wait_rows(out, 5)
            shutil.rmtree(folder)
            rec.send_signal(signal.SIGHUP)  # the path cannot be opened again
            time.sleep(2)
            os.mkdir(folder)
            # Tried again 10 s after the failure; the rows of those seconds come with it.
            self.wait_for(lambda: self.lines_in(out) > 100, 20, "rows written again")
            time.sleep(1)  # and the rows after them
        finally:
            rec.send_signal(signal.SIGTERM)
            rec.wait(timeout=15)
            err = os.read(read_end, 65536).decode()
            os.close(read_end)
        self.assertEqual(rec.returncode, 0, err)
        lines = err.splitlines()
        self.assertEqual(len(lines), 2, err)
        self.assertTrue(lines[0].startswith(
            "<3>qyxrec: cannot write %s: No such file or directory; the rows are kept in memory"
            % out), err)
        self.assertIn("tried again every 10 s", lines[0])
        self.assertRegex(lines[1], r"^<6>qyxrec: writing %s works again: \d+ rows kept while "
                                   r"it failed are written$" % re.escape(out))
        kept = int(re.search(r"again: (\d+) rows", lines[1]).group(1).replace(" ", ""))
        self.assertGreater(kept, 50)
        rows = rows_of(read(out))
        self.assertGreater(len(rows), kept)
        self.assert_contiguous([int(r["raw"]) for r in rows], wave(len(rows) + 400))


class ServiceManager(ServiceCase):
    def test_ready_after_the_settings_pass_then_status_and_stopping(self):
        sim = self.sim("--interval-index", "3", "--data-output", "0")
        path = os.path.join(self.dir, "notify")
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        sock.bind(path)
        sock.settimeout(15)
        env = headless_env()
        env["NOTIFY_SOCKET"] = path
        out = os.path.join(self.dir, "run.csv")
        rec = subprocess.Popen([QYXREC, "--service", "--port", sim.pty, "--out", out],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               env=env)
        messages = []
        try:
            messages.append(sock.recv(4096).decode())
            # Ready means the settings are read and data output is on.
            self.assertIn("READY=1", messages[0].split("\n"))
            self.assertIn("STATUS=recording %s: 0 rows" % sim.pty, messages[0].split("\n"))
            # Every setting was asked and answered before it.
            frames = sim.frames()
            for query in SETTINGS_QUERIES:
                self.assertIn(query, frames)
            self.wait_for(lambda: "1t\\r" in sim.output_frames(), 2, "data output on")
            counted = sock.recv(4096).decode()
            self.assertRegex(counted, r"^STATUS=recording %s: [1-9]\d* rows$"
                             % re.escape(sim.pty))
        finally:
            rec.send_signal(signal.SIGTERM)
            rec.communicate(timeout=15)
        self.assertEqual(sock.recv(4096).decode(), "STOPPING=1")
        sock.close()
        self.assertEqual(rec.returncode, 0)

    def test_journal_priority_only_when_stderr_is_the_journal(self):
        missing = os.path.join(self.dir, "ttyUSB9")
        other = os.path.join(self.dir, "other")
        open(other, "w").close()
        st_other = os.stat(other)
        for case, prefix in [("the journal", "<3>"), ("no variable", ""),
                             ("another file", "")]:
            with self.subTest(case=case):
                read_end, write_end = os.pipe()
                st = os.fstat(write_end)
                env = headless_env()
                env.pop("JOURNAL_STREAM", None)
                if case == "the journal":
                    env["JOURNAL_STREAM"] = "%d:%d" % (st.st_dev, st.st_ino)
                elif case == "another file":
                    env["JOURNAL_STREAM"] = "%d:%d" % (st_other.st_dev, st_other.st_ino)
                result = subprocess.run([QYXREC, "--port", missing, "--out", "-"],
                                        stdout=subprocess.DEVNULL, stderr=write_end, env=env,
                                        timeout=30)
                os.close(write_end)
                err = os.read(read_end, 65536).decode()
                os.close(read_end)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertRegex(err, "^" + re.escape(prefix + "qyxrec: cannot open " + missing)
                                 + ": No such file")


class Unit(ServiceCase):
    def unit_command(self, state, etc, port, instance):
        with open(UNIT, encoding="utf-8") as f:
            line = next(l for l in f if l.startswith("ExecStart="))
        text = line[len("ExecStart="):].strip().replace("%%", "\0")
        text = text.replace("%I", port).replace("%i", instance).replace("\0", "%")
        text = text.replace("/var/lib/qyx-control", state).replace("/etc", etc)
        argv = shlex.split(text)
        self.assertEqual(argv[0], "/usr/bin/qyxrec")
        return [QYXREC] + argv[1:]

    def test_the_units_command_line_records_with_the_options_of_its_file(self):
        link = os.path.join(self.dir, "ttyQY0")
        sim = self.sim("--interval-index", "3", "--link", link)
        state, etc = os.path.join(self.dir, "state"), os.path.join(self.dir, "etc")
        os.makedirs(os.path.join(state, "ttyQY0"))  # what StateDirectory= makes
        os.makedirs(os.path.join(etc, "qyx-control"))
        with open(os.path.join(etc, "qyx-control", "qyxrec@ttyQY0.conf"), "w") as f:
            f.write("# slower for this line\n--interval 500\n")
        cmd = self.unit_command(state, etc, link, "ttyQY0")
        self.assertIn("--service", cmd)
        rec = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=headless_env())
        folder = os.path.join(state, "ttyQY0")
        try:
            self.wait_for(lambda: sum(self.lines_in(os.path.join(folder, n))
                                      for n in os.listdir(folder)) >= 5, 15, "rows")
        finally:
            _, err = self.stop(rec)
        self.assertEqual(err, "")
        self.assertIn("1v\\r", sim.frames())  # the interval of the file
        rows = []
        for name in sorted(os.listdir(folder)):
            # Today's file (and tomorrow's, at midnight).
            self.assertRegex(name, r"^\d{4}-\d\d-\d\d\.csv$")
            rows += rows_of(read(os.path.join(folder, name)))
        self.assertGreaterEqual(len(rows), 3)
        for row in rows:
            self.assert_reading(row)
