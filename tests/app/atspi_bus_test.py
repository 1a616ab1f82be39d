"""What a screen reader reads from the main window on the desktop's accessibility bus (AT-SPI),
the only road Orca and the other Linux screen readers have: the real qyxcnt on Xvfb with a
private session bus and AT-SPI bus, reading qysim on a pseudo-terminal, read back with pyatspi.

Exits 77 (skipped) with the reason where Xvfb, dbus-daemon, the AT-SPI bus launcher or pyatspi
is not installed. Everything lives in a temporary folder; every process started here is ended."""

import ctypes
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

SKIPPED = 77
QYXCNT = os.environ.get("QYXCNT", "qyxcnt")
QYSIM = os.environ.get("QYSIM", "qysim")
LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]

# The sensor's limits put every value reading above the upper limit and none below the lower
# one, so each lamp has one state to be read; the wave still changes the reading all the time.
SIM_ARGS = ["--upper", "-999", "--lower", "-998", "--interval-index", "2", "--distance", "10",
            "--mode", "0"]
SETTINGS = {  # description -> the text the field shows (and so its name)
    "Upper limit, V": "-9990",
    "Lower limit, V": "-9980",
    "Operation mode": "Average data mode",
    "Setting distance, mm": "10",
    "Display update interval, ms": "200",
}
VALUE_READING = re.compile(r"^(-?\d+)V$")
VOLTS_PER_UNIT = 10  # at 10 mm in average data mode
UPPER_GAUGE, LOWER_GAUGE = (0, 550), (-564, -1)  # the gauges' ranges in data units


def launcher():
    return next((p for p in LAUNCHERS if os.access(p, os.X_OK)), None)


def missing_parts():
    missing = [tool for tool in ("Xvfb", "dbus-daemon") if not shutil.which(tool)]
    if not launcher():
        missing.append("at-spi-bus-launcher (at-spi2-core)")
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("pyatspi (python3-pyatspi) for " + sys.executable)
    return missing


def end_with_parent():
    """In the child: a SIGTERM when the test dies, so that nothing outlives a killed test."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


def fill_percent(units, low_high):
    """A gauge's fill for a reading, in whole percent of its range, as it draws it."""
    low, high = low_high
    return 100 * (min(max(units, low), high) - low) // (high - low)


def wait_for(what, probe, timeout=20.0, step=0.1):
    end = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


class Session:
    """Xvfb, a session bus, the AT-SPI bus, qysim and qyxcnt, all started here and ended in
    reverse order; each in its own process group, which is what is signalled."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="qyx-atspi-")
        self.procs = []  # (name, Popen), in start order
        self.env = self.private_env()

    def private_env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                            "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "SESSION_MANAGER")}
        for name in ("home", "run", "config", "cache", "data", "settings"):
            os.mkdir(os.path.join(self.dir, name), 0o700)
        env.update(HOME=self.path("home"), XDG_RUNTIME_DIR=self.path("run"),
                   XDG_CONFIG_HOME=self.path("config"), XDG_CACHE_HOME=self.path("cache"),
                   XDG_DATA_HOME=self.path("data"), NO_AT_BRIDGE="0")
        return env

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def spawn(self, name, args, pass_fds=(), env=None, stdout=None):
        with open(self.path(name + ".log"), "wb") as out:
            proc = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL,
                                    stdout=stdout or out, stderr=out, pass_fds=pass_fds,
                                    start_new_session=True, preexec_fn=end_with_parent,
                                    text=stdout is not None)
        self.procs.append((name, proc))
        return proc

    def log(self, name):
        try:
            with open(self.path(name + ".log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def read_line_from(self, name, args):
        """Starts a program that writes one line to the descriptor it is given; returns it."""
        r, w = os.pipe()
        try:
            self.spawn(name, [a.replace("{fd}", str(w)) for a in args], pass_fds=(w,))
        finally:
            os.close(w)
        with os.fdopen(r) as f:
            line = f.readline().strip()
        if not line:
            raise RuntimeError("%s did not start: %s" % (name, self.log(name)))
        return line

    def start(self):
        display = self.read_line_from(
            "xvfb", ["Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0",
                     "1024x768x24"])
        self.env["DISPLAY"] = ":" + display
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.read_line_from(
            "session-bus", ["dbus-daemon", "--session", "--nofork", "--print-address={fd}",
                            "--address=unix:path=" + self.path("run", "session-bus")])
        self.spawn("at-spi-bus", [launcher(), "--launch-immediately"])
        self.env["AT_SPI_BUS_ADDRESS"] = wait_for("the AT-SPI bus", self.atspi_address)

        sim = self.spawn("qysim", [QYSIM, *SIM_ARGS], stdout=subprocess.PIPE)
        pty = sim.stdout.readline().strip()
        if not pty.startswith("/dev/"):
            raise RuntimeError("qysim gave no terminal: " + self.log("qysim"))
        with open(self.path("settings", "QyxCnt.ini"), "w") as f:
            f.write("[RS]\nCH=%s\n" % pty)

        app_env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # The program finds the AT-SPI bus as on a desktop: through the session bus.
        del app_env["AT_SPI_BUS_ADDRESS"]
        self.app = self.spawn("qyxcnt", [QYXCNT, "--settings-dir", self.path("settings")],
                              env=app_env)

    def atspi_address(self):
        """The AT-SPI bus's address once its launcher owns org.a11y.Bus (never auto-started)."""
        from gi.repository import Gio, GLib
        try:
            bus = Gio.DBusConnection.new_for_address_sync(
                self.env["DBUS_SESSION_BUS_ADDRESS"],
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            try:
                owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "NameHasOwner",
                                      GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                      Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
                if not owned:
                    return None
                return bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                     "GetAddress", None, None, Gio.DBusCallFlags.NO_AUTO_START,
                                     5000, None).unpack()[0]
            finally:
                bus.close_sync(None)
        except GLib.Error:
            return None

    def stop(self):
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
            # What the group left behind (the AT-SPI bus launcher's own bus and registry).
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except (ProcessLookupError, PermissionError):
                pass
            if proc.stdout:
                proc.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class ScreenReaderBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session()
        try:
            cls.session.start()
            # libatspi takes the buses from the environment when it first connects.
            os.environ.update({k: cls.session.env[k] for k in (
                "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
            global pyatspi, Atspi, GLib
            import pyatspi
            from gi.repository import Atspi, GLib
            cls.window = wait_for("qyxcnt's window on the bus", cls.find_window, timeout=30)
        except BaseException:
            cls.session.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    @classmethod
    def find_window(cls):
        if cls.session.app.poll() is not None:
            raise AssertionError("qyxcnt ended: " + cls.session.log("qyxcnt"))
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == cls.session.app.pid:
                for j in range(app.childCount):
                    w = app.getChildAtIndex(j)
                    if w is not None and w.getRole() == pyatspi.ROLE_FRAME:
                        return w
        return None

    # --- reading the tree as a screen reader does: fresh from the program each time ---

    @staticmethod
    def fresh(obj):
        obj.clear_cache()
        return obj

    def all_below(self, root):
        found = []
        stack = [root]
        while stack:
            o = self.fresh(stack.pop())
            found.append(o)
            stack.extend(c for c in (o.getChildAtIndex(i) for i in range(o.childCount)) if c)
        return found

    def find(self, what, match, timeout=20.0):
        return wait_for(what, lambda: next((o for o in self.all_below(self.window) if match(o)),
                                           None), timeout=timeout)

    def name(self, obj):
        return self.fresh(obj).name

    def reading_label(self):
        return self.find("the reading", lambda o: o.getRole() == pyatspi.ROLE_LABEL
                         and o.description == "Reading")

    def gauge(self, name):
        return self.find(name, lambda o: o.getRole() == pyatspi.ROLE_PROGRESS_BAR
                         and o.name == name)

    def value_reading(self, label):
        """The reading's name once it shows a value, and that value in data units."""
        text = wait_for("a value reading", lambda: VALUE_READING.match(self.name(label)))
        return text.group(0), int(text.group(1)) // VOLTS_PER_UNIT

    def listen(self, seconds, *event_types):
        """Every event of these types told during the given time: (type, source, name then)."""
        heard = []

        def on_event(event):
            source = event.source
            heard.append((event.type, source, self.fresh(source).name))

        for t in event_types:
            pyatspi.Registry.registerEventListener(on_event, t)
        GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
        try:
            pyatspi.Registry.start()
        finally:
            for t in event_types:
                pyatspi.Registry.deregisterEventListener(on_event, t)
        return heard

    # --- the tests ---

    def test_the_reading_is_its_name_and_each_new_reading_is_told(self):
        label = self.reading_label()
        self.assertIn("Accessible", pyatspi.listInterfaces(label))
        first, _ = self.value_reading(label)
        second = wait_for("a second, different reading",
                          lambda: VALUE_READING.match(self.name(label))
                          and self.name(label) != first and self.name(label))
        self.assertNotEqual(first, second)
        # A screen reader follows a changing text by its name-change events.
        told = [name for _, source, name in
                self.listen(3, "object:property-change:accessible-name")
                if source == label]
        self.assertGreaterEqual(len(set(told)), 2, told)
        for name in told:
            self.assertTrue(VALUE_READING.match(name) or name == "OVER RANGE", name)

    def test_each_settings_field_offers_what_it_shows(self):
        fields = wait_for("every settings field filled", lambda: (lambda found: found if all(
            found.get(d) for d in SETTINGS) else None)({
                o.description: o.name for o in self.all_below(self.window)
                if o.getRole() == pyatspi.ROLE_LABEL and o.description in SETTINGS}))
        self.assertEqual(fields, SETTINGS)

    def test_gauges_offer_their_fill_as_a_value(self):
        label = self.reading_label()
        gauges = {"Upper gauge": UPPER_GAUGE, "Lower gauge": LOWER_GAUGE}
        seen = {name: set() for name in gauges}
        checked = 0
        end = time.monotonic() + 45  # more than one swing of the wave
        while (checked < 5 or not all(len(v) >= 2 for v in seen.values())) \
                and time.monotonic() < end:
            for name, low_high in gauges.items():
                g = self.gauge(name)
                self.assertIn("Value", pyatspi.listInterfaces(g))
                before, units = self.value_reading(label)
                value = g.queryValue()
                current, low, high = value.currentValue, value.minimumValue, value.maximumValue
                # Only a reading that stood still while the gauge was read says what it shows.
                if self.name(label) != before:
                    continue
                self.assertEqual((low, high), (0.0, 100.0), name)
                self.assertEqual(current, fill_percent(units, low_high), (name, before))
                self.assertEqual(g.description, "", name)
                seen[name].add(current)
                checked += 1
            time.sleep(0.15)
        self.assertGreaterEqual(checked, 5)
        # The wave crosses zero: each gauge's value moves, so it is not a constant.
        for name, values in seen.items():
            self.assertGreaterEqual(len(values), 2, (name, values))
        heard = self.listen(3, "object:property-change:accessible-value")
        self.assertTrue(any(source.getRole() == pyatspi.ROLE_PROGRESS_BAR
                            for _, source, _ in heard), heard)

    def test_lamps_say_their_state(self):
        for limit, state in (("Upper limit", "exceeded"), ("Lower limit", "within")):
            lamp = self.find(limit + " lamp", lambda o: o.name.startswith(limit + ":"))
            self.assertEqual(lamp.getRole(), pyatspi.ROLE_LABEL)
            self.assertEqual(self.name(lamp), "%s: %s" % (limit, state))

    def test_nothing_is_told_that_the_bus_cannot_carry(self):
        # Qt's bridge warns about every event it cannot carry (a label's value change was one).
        self.listen(2, "object:property-change:accessible-value",
                    "object:property-change:accessible-name", "object:text-changed")
        warned = [line for line in self.session.log("qyxcnt").splitlines()
                  if "qt.accessibility.atspi" in line]
        self.assertEqual(warned[:3], [])


def main():
    missing = missing_parts()
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return SKIPPED
    # pyatspi's own use of deprecated calls is not this test's business.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    warnings.filterwarnings("ignore", category=ImportWarning)
    result = unittest.main(exit=False, verbosity=2, warnings=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
