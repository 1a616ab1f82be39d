"""qyxrec publishing to a Mosquitto broker that each test starts on 127.0.0.1 with a free port
and a configuration in a temporary folder, read back with mosquitto_sub; the sensor is qysim
on a pseudo-terminal."""

import glob
import json
import os
import pwd
import re
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "recorder"))
from recorder_support import FIELDS, QYXREC, TIME_RE, RecorderCase, headless_env  # noqa: E402

RUN_RE = re.compile(r"^[0-9a-f]{32}$")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


class Broker:
    """mosquitto on 127.0.0.1; kill() and start() again keep the port."""

    def __init__(self, folder, lines=(), tls=False):
        self.folder = folder
        self.port = free_port()
        self.tls = tls
        self.config = os.path.join(folder, "mosquitto-%d.conf" % self.port)
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("listener %d 127.0.0.1\npersistence false\n" % self.port)
            f.write("\n".join(lines) + "\n")
            if not any(line.startswith("allow_anonymous") for line in lines):
                f.write("allow_anonymous true\n")
            if os.geteuid() == 0:
                # Started as root, mosquitto would become the user "mosquitto", who cannot
                # read the test's folder.
                f.write("user %s\n" % pwd.getpwuid(0).pw_name)
        self.proc = None
        self.log = os.path.join(folder, "mosquitto-%d.log" % self.port)

    @property
    def url(self):
        return "%s://127.0.0.1:%d" % ("mqtts" if self.tls else "mqtt", self.port)

    def start(self):
        log = open(self.log, "a", encoding="utf-8")
        self.proc = subprocess.Popen(["mosquitto", "-c", self.config], stdout=log, stderr=log)
        log.close()
        end = time.monotonic() + 10
        while not port_open(self.port):
            if self.proc.poll() is not None or time.monotonic() > end:
                with open(self.log, encoding="utf-8") as f:
                    raise RuntimeError("mosquitto did not start: " + f.read())
            time.sleep(0.02)

    def kill(self):
        self.proc.kill()
        self.proc.wait(timeout=10)
        self.proc = None

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(timeout=10)
            self.proc = None


class Subscriber:
    """mosquitto_sub on a topic filter, QoS 1, each message with its retained flag."""

    def __init__(self, broker, topic, *args):
        self.path = os.path.join(broker.folder, "sub-%d-%f.txt" % (broker.port, time.time()))
        self.out = open(self.path, "w", encoding="utf-8")
        # -d prints the SUBACK: the subscription stands before anything is published.
        # Line-buffered: its output is read while it runs.
        cmd = ["stdbuf", "-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-t", topic,
               "-q", "1", "-d", "-F", "MSG %r %t %p", *args]
        self.proc = subprocess.Popen(cmd, stdout=self.out, stderr=subprocess.STDOUT)
        self.wait_for(lambda text: "SUBACK" in text, "no SUBACK")

    def text(self):
        with open(self.path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for(self, cond, what, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if cond(self.text()):
                return
            time.sleep(0.05)
        raise AssertionError("%s: %s" % (what, self.text()[-2000:]))

    def messages(self):
        """(topic, payload, retained) of every message so far."""
        result = []
        for line in self.text().splitlines():
            if line.startswith("MSG "):
                _, retained, topic, payload = (line.split(" ", 3) + [""])[:4]
                result.append((topic, payload, retained == "1"))
        return result

    def readings(self, topic):
        return [json.loads(p) for t, p, _ in self.messages() if t == topic]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        self.out.close()


def retained(broker, topic, *args):
    """What the broker holds retained on topic ("" when nothing)."""
    r = subprocess.run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-t", topic,
                        "--retained-only", "-C", "1", "-W", "2", *args],
                       capture_output=True, text=True, timeout=15)
    return r.stdout.strip()


class MqttCase(RecorderCase):
    PREFIX = "qyx/test/rec"

    def setUp(self):
        super().setUp()
        self.brokers = []
        self.subscribers = []
        self.recorders = []

    def tearDown(self):
        for rec in self.recorders:
            if rec.poll() is None:
                rec.kill()
                rec.communicate(timeout=10)
        for sub in self.subscribers:
            sub.stop()
        for broker in self.brokers:
            broker.stop()
        super().tearDown()

    def broker(self, *lines, tls=False, start=True):
        broker = Broker(self.dir, lines, tls)
        self.brokers.append(broker)
        if start:
            broker.start()
        return broker

    def subscribe(self, broker, topic=None, *args):
        sub = Subscriber(broker, topic or self.PREFIX + "/#", *args)
        self.subscribers.append(sub)
        return sub

    def mqtt_args(self, broker, *more, spool="spool"):
        return ["--mqtt", broker.url, "--mqtt-topic", self.PREFIX,
                "--mqtt-spool", os.path.join(self.dir, spool), *more]

    def env(self):
        env = headless_env()
        env["XDG_STATE_HOME"] = os.path.join(self.dir, "state")
        env.pop("STATE_DIRECTORY", None)
        return env

    def run_rec(self, *args, timeout=60, user=None):
        return subprocess.run([QYXREC, *args], capture_output=True, text=True, timeout=timeout,
                              env=self.env())

    def start_rec(self, *args):
        rec = subprocess.Popen([QYXREC, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, env=self.env())
        self.recorders.append(rec)
        return rec

    def rows(self, path):
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def statuses(self, sub):
        return [p for t, p, _ in sub.messages() if t == self.PREFIX + "/status"]


class Messages(MqttCase):
    def test_every_field_of_a_reading_and_of_the_settings(self):
        sim = self.sim("--interval-index", "2", "--distance", "20", "--upper", "250",
                       "--lower", "-100", "--range-check", "1")
        broker = self.broker()
        sub = self.subscribe(broker)
        out = os.path.join(self.dir, "run.jsonl")
        result = self.run_rec("--port", sim.pty, "--out", out, "--format", "jsonl",
                              "--duration", "3s", "--interval", "100", *self.mqtt_args(broker))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        messages = sub.messages()
        topics = [t for t, _, _ in messages]
        # The settings and the status come before the first reading.
        self.assertEqual(topics[:2], [self.PREFIX + "/settings", self.PREFIX + "/status"])
        settings = json.loads(messages[0][1])
        self.assertEqual(sorted(settings), sorted(
            ["time", "run", "distance", "mode", "interval", "range_check", "upper", "lower",
             "upper_volts", "lower_volts"]))
        self.assertRegex(settings["time"], TIME_RE)
        self.assertEqual({k: settings[k] for k in settings if k not in ("time", "run")},
                         {"distance": 20, "mode": 0, "interval": 100, "range_check": 1,
                          "upper": 250, "lower": -100, "upper_volts": 5000,
                          "lower_volts": -2000})
        readings = sub.readings(self.PREFIX + "/reading")
        rows = self.rows(out)
        # The file and the broker got every reading, the same fields, and seq and run.
        self.assertGreater(len(rows), 15)
        self.assertEqual(len(readings), len(rows))
        for reading, row in zip(readings, rows):
            self.assertEqual(list(reading), FIELDS + ["seq", "run"])
            self.assertEqual({k: reading[k] for k in FIELDS}, row)
        self.assertEqual([r["seq"] for r in readings], list(range(1, len(rows) + 1)))
        self.assertEqual({r["run"] for r in readings}, {settings["run"]})
        self.assertRegex(settings["run"], RUN_RE)
        self.assertEqual(self.statuses(sub), ["online", "offline"])
        self.assertEqual(retained(broker, self.PREFIX + "/status"), "offline")
        self.assertEqual(json.loads(retained(broker, self.PREFIX + "/settings")), settings)

    def test_a_second_run_has_a_run_of_its_own_and_counts_from_one(self):
        sim = self.sim("--interval-index", "3")
        broker = self.broker()
        sub = self.subscribe(broker)
        for _ in range(2):
            result = self.run_rec("--port", sim.pty, "--duration", "1s", *self.mqtt_args(broker))
            self.assertEqual(result.returncode, 0, result.stderr)
        sub.wait_for(lambda t: t.count("/status offline") == 2, "two runs")
        readings = sub.readings(self.PREFIX + "/reading")
        runs = []
        for r in readings:
            if not runs or runs[-1][0] != r["run"]:
                runs.append((r["run"], []))
            runs[-1][1].append(r["seq"])
        self.assertEqual(len(runs), 2)
        self.assertNotEqual(runs[0][0], runs[1][0])
        for _, seqs in runs:
            self.assertEqual(seqs, list(range(1, len(seqs) + 1)))

    def test_default_topic_client_id_and_spool_come_from_host_and_port(self):
        # A port name with + and # (a link's name): they never reach a topic level.
        link = os.path.join(self.dir, "usb-Sensor+1#a")
        sim = self.sim("--interval-index", "3", "--link", link)
        broker = self.broker()
        host = re.sub(r"[^A-Za-z0-9._-]", "_", socket.gethostname())
        prefix = "qyx/%s/usb-Sensor_1_a" % host
        sub = self.subscribe(broker, "qyx/#")
        # No --out: the broker alone gets the readings.
        result = self.run_rec("--port", link, "--duration", "2s", "--mqtt", broker.url)
        self.assertEqual(result.returncode, 0, result.stderr)
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        topics = {t for t, _, _ in sub.messages()}
        self.assertEqual(topics, {prefix + "/reading", prefix + "/status", prefix + "/settings"})
        spool = os.path.join(self.dir, "state", "qyx-control", "mqtt-spool",
                             "qyxrec-%s-usb-Sensor_1_a" % host)
        self.assertTrue(os.path.isdir(spool), os.listdir(self.dir))
        self.assertEqual(os.stat(spool).st_mode & 0o777, 0o700)
        self.assertTrue(any(n.endswith(".seg") for n in os.listdir(spool)))


class ConfigFiles(MqttCase):
    def test_options_from_a_configuration_file_and_the_spool_in_the_state_folder(self):
        sim = self.sim("--interval-index", "3")
        broker = self.broker()
        sub = self.subscribe(broker)
        config = os.path.join(self.dir, "qyxrec.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write("# the plant's broker\n--mqtt %s\n--mqtt-topic %s\n--mqtt-spool-max 1M\n"
                    % (broker.url, self.PREFIX))
        state = os.path.join(self.dir, "service-state")
        env = self.env()
        env["STATE_DIRECTORY"] = state
        result = subprocess.run([QYXREC, "--port", sim.pty, "--duration", "2s", "--config",
                                 config], capture_output=True, text=True, timeout=60, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        self.assertGreater(len(sub.readings(self.PREFIX + "/reading")), 10)
        host = re.sub(r"[^A-Za-z0-9._-]", "_", socket.gethostname())
        spool = os.path.join(state, "mqtt-spool",
                             "qyxrec-%s-%s" % (host, os.path.basename(sim.pty)))
        self.assertTrue(os.path.isdir(spool), os.listdir(state))

    def test_no_password_in_a_configuration_file(self):
        config = os.path.join(self.dir, "qyxrec.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write("--mqtt mqtt://127.0.0.1:1\n--mqtt-password s3cret\n")
        result = self.run_rec("--port", "COM1", "--config", config)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(config + " line 2: --mqtt-password is not taken", result.stderr)
        self.assertIn("--mqtt-password-file", result.stderr)


class Status(MqttCase):
    def test_online_lost_offline_through_a_run_whose_port_hangs_up(self):
        sim = self.sim("--interval-index", "3", "--hangup-after", "2")
        broker = self.broker()
        sub = self.subscribe(broker)
        result = self.run_rec("--port", sim.pty, *self.mqtt_args(broker), "--exit-on-loss",
                              timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("was lost", result.stderr)
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        self.assertEqual(self.statuses(sub), ["online", "lost", "offline"])
        readings = sub.readings(self.PREFIX + "/reading")
        self.assertEqual(readings[-1]["state"], "no connection")
        self.assertTrue(all(r["state"] == "value" for r in readings[:-1]))
        # The status message after the lost port's row.
        topics = [t.rsplit("/", 1)[1] for t, _, _ in sub.messages()]
        self.assertEqual(topics[-3:], ["reading", "status", "status"])
        self.assertEqual(retained(broker, self.PREFIX + "/status"), "offline")

    def test_online_lost_online_offline_through_a_run_whose_port_comes_back(self):
        # Away at 6 s for 1 s; the next hang-up, at 13 s, comes after the run has ended.
        link = os.path.join(self.dir, "usb-QY_Sensor-if00-port0")
        self.sim("--link", link, "--interval-index", "3", "--hangup-after", "6",
                 "--reappear-after", "1")
        broker = self.broker()
        sub = self.subscribe(broker)
        rec = self.start_rec("--port", link, "--interval", "100", *self.mqtt_args(broker))
        sub.wait_for(lambda t: "/status lost" in t, "no lost")
        sub.wait_for(lambda t: t.count("/status online") == 2, "not online again")
        # Readings after the reopen, then the clean end.
        back = len(sub.messages())
        sub.wait_for(lambda t: len([m for m in sub.messages()[back:]
                                    if m[0].endswith("/reading")]) >= 3, "no readings again")
        rec.send_signal(signal.SIGTERM)
        _, err = rec.communicate(timeout=20)
        self.assertEqual(rec.returncode, 0, err)
        self.assertIn("was lost", err)
        self.assertIn("is back", err)
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        self.assertEqual(self.statuses(sub), ["online", "lost", "online", "offline"])
        messages = sub.messages()
        # Each settings pass publishes the settings, then the status online; the lost port's
        # row goes before the status lost, and readings follow each online.
        kinds = []
        for topic, payload, _ in messages:
            kind = topic.rsplit("/", 1)[1]
            if kind == "reading":
                kind = "reading" if json.loads(payload)["state"] != "no connection" else "gone"
            elif kind == "status":
                kind = payload
            if not kinds or kinds[-1] != kind or kind != "reading":
                kinds.append(kind)
        self.assertEqual(kinds, ["settings", "online", "reading", "gone", "lost", "settings",
                                 "online", "reading", "offline"])
        # One run: seq goes on across the loss without a gap.
        readings = sub.readings(self.PREFIX + "/reading")
        self.assertEqual([r["seq"] for r in readings], list(range(1, len(readings) + 1)))
        self.assertEqual(len({r["run"] for r in readings}), 1)
        self.assertEqual(retained(broker, self.PREFIX + "/status"), "offline")

    def test_the_brokers_last_will_after_kill_9(self):
        sim = self.sim("--interval-index", "3")
        broker = self.broker()
        sub = self.subscribe(broker)
        rec = self.start_rec("--port", sim.pty, *self.mqtt_args(broker))
        sub.wait_for(lambda t: "/status online" in t, "no online")
        self.assertEqual(retained(broker, self.PREFIX + "/status"), "online")
        rec.send_signal(signal.SIGKILL)
        rec.communicate(timeout=10)
        sub.wait_for(lambda t: "/status offline" in t, "no last will", timeout=10)
        self.assertEqual(self.statuses(sub), ["online", "offline"])
        self.assertEqual(retained(broker, self.PREFIX + "/status"), "offline")


class Outages(MqttCase):
    def test_broker_away_for_ten_seconds_loses_nothing_and_keeps_the_order(self):
        sim = self.sim("--interval-index", "3")
        broker = self.broker()
        before = self.subscribe(broker)
        out = os.path.join(self.dir, "run.jsonl")
        rec = self.start_rec("--port", sim.pty, "--out", out, "--format", "jsonl",
                             *self.mqtt_args(broker))
        before.wait_for(lambda t: t.count("/reading ") >= 20, "no readings")
        broker.kill()
        killed = time.monotonic()
        before.stop()
        time.sleep(10)
        broker.start()
        after = self.subscribe(broker)
        after.wait_for(lambda t: "/status online" in t, "no online again", timeout=40)
        after.wait_for(lambda t: t.count("/reading ") >= 150, "the spool was not sent")
        rec.send_signal(signal.SIGTERM)
        _, err = rec.communicate(timeout=15)
        self.assertEqual(rec.returncode, 0, err)
        self.assertIn("lost the MQTT broker 127.0.0.1:%d" % broker.port, err)
        self.assertIn("connected to the MQTT broker 127.0.0.1:%d again" % broker.port, err)
        after.wait_for(lambda t: "/status offline" in t, "no offline")
        topic = self.PREFIX + "/reading"
        first = [r["seq"] for r in before.readings(topic)]
        second = [r["seq"] for r in after.readings(topic)]
        rows = self.rows(out)
        # Every reading of the run arrived, in order on each side of the outage.
        self.assertEqual(sorted(set(first + second)), list(range(1, len(rows) + 1)))
        self.assertEqual(first, list(range(1, len(first) + 1)))
        self.assertEqual(second, list(range(second[0], second[0] + len(second))))
        # Sent again only what the broker had not acknowledged when it went: the last ones
        # before it went, at most the window of unacknowledged messages.
        self.assertLessEqual(second[0], first[-1] + 1)
        self.assertGreater(second[0], first[-1] - 100)
        self.assertGreater(time.monotonic() - killed, 10)

    def test_killed_during_an_outage_the_spool_goes_out_at_the_next_start(self):
        sim = self.sim("--interval-index", "3")
        broker = self.broker(start=False)
        first_out = os.path.join(self.dir, "first.jsonl")
        rec = self.start_rec("--port", sim.pty, "--out", first_out, "--format", "jsonl",
                             *self.mqtt_args(broker))
        self.wait_rows(first_out, 25)
        rec.send_signal(signal.SIGKILL)
        _, err = rec.communicate(timeout=10)
        self.assertIn("cannot reach the MQTT broker", err)
        first_rows = self.rows(first_out)
        broker.start()
        sub = self.subscribe(broker)
        second_out = os.path.join(self.dir, "second.jsonl")
        # Another sensor: the killed run's terminal may still be marked as held.
        second_sim = self.sim("--interval-index", "3")
        result = self.run_rec("--port", second_sim.pty, "--out", second_out, "--format", "jsonl",
                              "--duration", "2s", *self.mqtt_args(broker))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stderr, r"^qyxrec: \d+ readings from an earlier run wait")
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        readings = sub.readings(self.PREFIX + "/reading")
        runs = [r["run"] for r in readings]
        first_run = runs[0]
        count = runs.count(first_run)
        # The killed run's readings first, all of them (the spool has each one the file has,
        # and maybe the one it was writing), then the new run's.
        self.assertEqual(runs, [first_run] * count + [runs[-1]] * (len(runs) - count))
        self.assertEqual([r["seq"] for r in readings[:count]], list(range(1, count + 1)))
        self.assertIn(count, (len(first_rows), len(first_rows) + 1))
        for reading, row in zip(readings, first_rows):
            self.assertEqual({k: reading[k] for k in FIELDS}, row)
        self.assertEqual([r["seq"] for r in readings[count:]],
                         list(range(1, len(self.rows(second_out)) + 1)))

    def test_full_spool_drops_the_oldest_counts_them_and_the_newest_arrive(self):
        sim = self.sim("--interval-index", "3")
        broker = self.broker(start=False)
        out = os.path.join(self.dir, "run.jsonl")
        rec = self.start_rec("--port", sim.pty, "--out", out, "--format", "jsonl",
                             *self.mqtt_args(broker, "--mqtt-spool-max", "16K"))
        # 16 KiB hold about 70 readings: after 10 s the oldest have had to go.
        self.wait_rows(out, 100, timeout=30)
        broker.start()
        sub = self.subscribe(broker)
        sub.wait_for(lambda t: '"dropped":' in t, "no drop count", timeout=40)
        self.wait_rows(out, len(self.rows(out)) + 5)
        rec.send_signal(signal.SIGTERM)
        _, err = rec.communicate(timeout=15)
        self.assertEqual(rec.returncode, 0, err)
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        self.assertIn("is full (16 KiB): its oldest", err)
        notices = [json.loads(p) for p in self.statuses(sub) if p.startswith("{")]
        self.assertEqual(notices[0]["status"], "online")
        dropped = notices[-1]["dropped"]
        seqs = [r["seq"] for r in sub.readings(self.PREFIX + "/reading")]
        rows = self.rows(out)
        # The newest arrived, without a gap, up to the last one; what is missing is exactly
        # the oldest, as many as counted.
        self.assertEqual(seqs, list(range(dropped + 1, len(rows) + 1)))
        self.assertGreater(dropped, 10)
        # The drop notice is not retained: the retained status stays the word.
        self.assertEqual(retained(broker, self.PREFIX + "/status"), "offline")


class Libraries(MqttCase):
    """libmosquitto (with OpenSSL) is loaded only for a run with --mqtt; libsystemd never."""

    def mapped(self, pid):
        with open("/proc/%d/maps" % pid, encoding="utf-8") as f:
            names = {os.path.basename(line.split()[-1]) for line in f if "/" in line}
        return {lib for lib in ("libmosquitto.so", "libssl.so", "libsystemd.so")
                if any(name.startswith(lib) for name in names)}

    def test_libmosquitto_is_mapped_only_with_mqtt(self):
        sim = self.sim("--interval-index", "3")
        broker = self.broker()
        sub = self.subscribe(broker)
        for case, more, expected in [("without --mqtt", [], set()),
                                     ("with --mqtt", self.mqtt_args(broker),
                                      {"libmosquitto.so", "libssl.so"})]:
            with self.subTest(case=case):
                out = os.path.join(self.dir, "run-%d.csv" % len(self.recorders))
                rec = self.start_rec("--port", sim.pty, "--out", out, *more)
                self.wait_rows(out, 3)
                if more:
                    sub.wait_for(lambda t: "/reading" in t, "no reading")
                self.assertEqual(self.mapped(rec.pid), expected)
                rec.send_signal(signal.SIGTERM)
                _, err = rec.communicate(timeout=15)
                self.assertEqual(rec.returncode, 0, err)

    def test_a_library_that_cannot_be_loaded_ends_the_run_at_its_start(self):
        # A file of that name found first (LD_LIBRARY_PATH) that is no library at all, or a
        # library without libmosquitto's functions.
        # zlib, which Qt Core needs, is there wherever qyxrec runs.
        libz = next(iter(glob.glob("/usr/lib/*/libz.so.1") + glob.glob("/lib/*/libz.so.1")))
        sim = self.sim()
        broker = self.broker()
        for case, make, reason in [
                ("an empty file", lambda path: open(path, "w").close(), "file too short"),
                ("another library", lambda path: os.symlink(libz, path),
                 "undefined symbol: mosquitto_lib_init")]:
            with self.subTest(case=case):
                libs = os.path.join(self.dir, "libs-" + case.replace(" ", "-"))
                os.mkdir(libs)
                make(os.path.join(libs, "libmosquitto.so.1"))
                env = self.env()
                env["LD_LIBRARY_PATH"] = libs
                out = os.path.join(libs, "run.csv")
                spool = os.path.join(libs, "spool")
                result = subprocess.run(
                    [QYXREC, "--port", sim.pty, "--out", out, "--duration", "5s",
                     "--mqtt", broker.url, "--mqtt-spool", spool],
                    capture_output=True, text=True, timeout=60, env=env)
                self.assert_one_line_error(result, "qyxrec: MQTT needs libmosquitto.so.1: ",
                                           reason)
                self.assertFalse(os.path.exists(spool))


class Refusals(MqttCase):
    def write_password(self, name, text, mode=0o600):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def test_user_and_password(self):
        sim = self.sim("--interval-index", "3")
        passwords = os.path.join(self.dir, "passwords")
        subprocess.run(["mosquitto_passwd", "-c", "-b", passwords, "alice", "s3cret"],
                       check=True, capture_output=True)
        os.chmod(passwords, 0o644)
        broker = self.broker("allow_anonymous false", "password_file " + passwords)
        right = self.write_password("right", "s3cret\n")
        wrong = self.write_password("wrong", "guess\n")
        cases = [
            (["--mqtt-user", "alice", "--mqtt-password-file", wrong], 1),
            (["--mqtt-user", "bob", "--mqtt-password-file", right], 1),
            ([], 1),
            (["--mqtt-user", "alice", "--mqtt-password-file", right], 0),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                result = self.run_rec("--port", sim.pty, "--duration", "2s",
                                      *self.mqtt_args(broker, *args), timeout=30)
                self.assertEqual(result.returncode, status, result.stderr)
                if status:
                    self.assertIn("qyxrec: the MQTT broker 127.0.0.1:%d refused the connection: "
                                  "not authorised" % broker.port, result.stderr)
                else:
                    self.assertEqual(result.stderr.count("qyxrec:"),
                                     1 if "earlier run" in result.stderr else 0, result.stderr)
        self.assertEqual(retained(broker, self.PREFIX + "/status", "-u", "alice", "-P", "s3cret"),
                         "offline")

    def test_a_refusal_after_the_run_was_accepted_is_said_and_tried_again(self):
        sim = self.sim("--interval-index", "3")
        passwords = os.path.join(self.dir, "passwords")
        subprocess.run(["mosquitto_passwd", "-c", "-b", passwords, "alice", "s3cret"],
                       check=True, capture_output=True)
        broker = self.broker("allow_anonymous false", "password_file " + passwords)
        password = self.write_password("pw", "s3cret\n")
        out = os.path.join(self.dir, "run.jsonl")
        rec = self.start_rec("--port", sim.pty, "--out", out, "--format", "jsonl",
                             *self.mqtt_args(broker, "--mqtt-user", "alice",
                                             "--mqtt-password-file", password))
        self.wait_rows(out, 10)
        # The broker comes back with alice's password changed, then with it as it was.
        subprocess.run(["mosquitto_passwd", "-b", passwords, "alice", "changed"], check=True,
                       capture_output=True)
        broker.kill()
        broker.start()
        time.sleep(4)
        self.assertIsNone(rec.poll())
        subprocess.run(["mosquitto_passwd", "-b", passwords, "alice", "s3cret"], check=True,
                       capture_output=True)
        broker.kill()
        broker.start()
        sub = self.subscribe(broker, None, "-u", "alice", "-P", "s3cret")
        sub.wait_for(lambda t: "/status online" in t, "not connected again", timeout=40)
        rec.send_signal(signal.SIGTERM)
        _, err = rec.communicate(timeout=15)
        self.assertEqual(rec.returncode, 0, err)
        self.assertIn("the MQTT broker 127.0.0.1:%d refused the connection: not authorised"
                      % broker.port, err)
        self.assertRegex(err, r"refused the connection: [^\n]*; next try in \d+ s\n")
        self.assertIn("connected to the MQTT broker 127.0.0.1:%d again" % broker.port, err)
        # What waited while the broker refused went out after it, without a gap.
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        seqs = [r["seq"] for r in sub.readings(self.PREFIX + "/reading")]
        self.assertEqual(seqs, list(range(seqs[0], len(self.rows(out)) + 1)))

    def test_password_file_others_can_read_is_refused_before_the_port_is_opened(self):
        sim = self.sim("--interval-index", "3")
        broker = self.broker()
        for mode, who in [(0o644, "every user"), (0o640, "its group"), (0o604, "every user")]:
            with self.subTest(mode=oct(mode)):
                path = self.write_password("pw-%o" % mode, "s3cret\n", mode)
                result = self.run_rec("--port", sim.pty, *self.mqtt_args(
                    broker, "--mqtt-user", "alice", "--mqtt-password-file", path))
                self.assert_one_line_error(result, "the MQTT password file " + path,
                                           "can be read by " + who, "chmod 600")
        self.assertEqual(sim.frames(), [])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "spool")))

    def test_command_lines_refused(self):
        cases = [
            (["--mqtt-topic", "t"], "--mqtt-topic needs --mqtt URL"),
            (["--mqtt", "http://b"], "mqtt://HOST"),
            (["--mqtt", "mqtt://b:99999"], "1 to 65535"),
            (["--mqtt", "mqtt://b", "--mqtt-topic", "a/#"], "without +, #"),
            (["--mqtt", "mqtt://b", "--mqtt-password", "x"], "--mqtt-password-file"),
            (["--mqtt", "mqtt://b", "--mqtt-cafile", "/x"], "needs an mqtts://"),
            (["--mqtt", "mqtts://b", "--mqtt-cert", "/x"], "go together"),
            (["--mqtt", "mqtt://b", "--mqtt-spool-max", "1K"], "at least 16K"),
            (["--mqtt"], "--mqtt needs a value"),
        ]
        for args, part in cases:
            with self.subTest(args=args):
                result = self.run_rec("--port", "COM1", *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(part, result.stderr)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


class Tls(MqttCase):
    def make_ca(self, name):
        key, cert = (os.path.join(self.dir, name + ext) for ext in (".key", ".pem"))
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                "-days", "2", "-subj", "/CN=" + name)
        return key, cert

    def make_cert(self, name, ca, extension):
        key, csr, cert = (os.path.join(self.dir, name + ext) for ext in (".key", ".csr", ".pem"))
        ext = os.path.join(self.dir, name + ".ext")
        with open(ext, "w", encoding="utf-8") as f:
            f.write(extension + "\n")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                "-subj", "/CN=" + name)
        openssl("x509", "-req", "-in", csr, "-CA", ca[1], "-CAkey", ca[0], "-CAcreateserial",
                "-out", cert, "-days", "2", "-extfile", ext)
        return key, cert

    def setUp(self):
        super().setUp()
        self.ca = self.make_ca("TestCA")
        self.server = self.make_cert("localhost", self.ca,
                                     "subjectAltName=IP:127.0.0.1,DNS:localhost")

    def tls_broker(self, *lines):
        return self.broker("cafile " + self.ca[1], "certfile " + self.server[1],
                           "keyfile " + self.server[0], *lines, tls=True)

    def test_ca_and_server_certificate_made_here(self):
        sim = self.sim("--interval-index", "3")
        broker = self.tls_broker()
        sub = self.subscribe(broker, None, "--cafile", self.ca[1])
        result = self.run_rec("--port", sim.pty, "--duration", "2s",
                              *self.mqtt_args(broker, "--mqtt-cafile", self.ca[1]))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        sub.wait_for(lambda t: "/status offline" in t, "no offline")
        self.assertGreater(len(sub.readings(self.PREFIX + "/reading")), 10)

    def test_a_broker_another_ca_signed_is_refused(self):
        sim = self.sim("--interval-index", "3")
        broker = self.tls_broker()
        other = self.make_ca("OtherCA")
        for args in (["--mqtt-cafile", other[1]], []):
            with self.subTest(args=args):
                result = self.run_rec("--port", sim.pty, "--duration", "5s",
                                      *self.mqtt_args(broker, *args), timeout=30)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("qyxrec: the TLS connection to the MQTT broker 127.0.0.1:%d failed: "
                              "certificate verify failed" % broker.port, result.stderr)

    def test_client_certificate(self):
        sim = self.sim("--interval-index", "3")
        broker = self.tls_broker("require_certificate true")
        client = self.make_cert("recorder", self.ca, "extendedKeyUsage=clientAuth")
        os.chmod(client[0], 0o600)
        result = self.run_rec("--port", sim.pty, "--duration", "2s", *self.mqtt_args(
            broker, "--mqtt-cafile", self.ca[1], "--mqtt-cert", client[1], "--mqtt-key",
            client[0]))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        result = self.run_rec("--port", sim.pty, "--duration", "5s",
                              *self.mqtt_args(broker, "--mqtt-cafile", self.ca[1], spool="other"),
                              timeout=30)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("qyxrec: the TLS connection to the MQTT broker", result.stderr)


if __name__ == "__main__":
    unittest.main()
