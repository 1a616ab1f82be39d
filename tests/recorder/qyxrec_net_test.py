"""qyxrec with its sensor on the network: Debian's ser2net in front of qysim's pty, raw and with
RFC 2217, and a server of the test's own that refuses the COM-PORT-OPTION."""

import csv
import os
import signal
import socket
import time

from net_support import (RefusingServer, Ser2net, SilentServer, free_port,
                         listening_sockets)
from recorder_support import RecorderCase


class NetworkPort(RecorderCase):
    def server(self, sim, rfc2217, line):
        server = Ser2net(sim.pty, rfc2217, line)
        self.addCleanup(server.remove)
        server.start()
        return server

    def read_rows(self, path):
        with open(path, newline="", encoding="utf-8") as f:
            return list(csv.DictReader(f))

    def wait_for(self, pred, timeout, what):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if pred():
                return
            time.sleep(0.05)
        self.fail("no " + what + " within %d s" % timeout)

    def test_records_through_ser2net_raw_and_with_rfc2217(self):
        # Raw, ser2net sets the line; over RFC 2217 it starts at 9600 baud and two stop bits,
        # and only the program's request makes the sensor understand.
        for rfc2217, line in [(False, "19200n81"), (True, "9600n82")]:
            with self.subTest(rfc2217=rfc2217):
                sim = self.sim("--interval-index", "2")
                server = self.server(sim, rfc2217, line)
                out = os.path.join(self.dir, "net-%s.csv" % rfc2217)
                result = self.run_rec("--port", server.name, "--out", out, "--duration", "3s",
                                      "--interval", "100", timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                rows = self.read_rows(out)
                self.assertGreater(len(rows), 15, rows)
                for row in rows:
                    if row["state"] == "value":
                        self.assert_reading(row)
                self.assertIn("3v\\r", sim.frames())

    def test_a_stopped_server_is_a_lost_port_and_its_return_brings_the_readings_back(self):
        sim = self.sim("--interval-index", "3")
        server = self.server(sim, True, "19200n81")
        out = os.path.join(self.dir, "lost.csv")
        rec = self.start_rec("--port", server.name, "--out", out)
        try:
            self.wait_rows(out, 6)
            # It only connects, to where its options say: nothing of it listens.
            self.assertEqual(listening_sockets(rec.pid), 0)
            server.stop()
            self.wait_for(lambda: "no connection" in [r["state"] for r in self.read_rows(out)],
                          10, "row of the lost connection")
            time.sleep(2.5)  # the reopen tries find nothing meanwhile
            lost_rows = len(self.read_rows(out))
            server.start()

            def readings_after_the_loss():
                rows = self.read_rows(out)
                lost = [r["state"] for r in rows].index("no connection")
                return any(r["state"] == "value" for r in rows[lost + 1:])
            self.wait_for(readings_after_the_loss, 10, "reading after the server came back")
            rec.send_signal(signal.SIGTERM)
            _, err = rec.communicate(timeout=15)
        finally:
            if rec.poll() is None:
                rec.kill()
        self.assertEqual(rec.returncode, 0, err)
        self.assertIn("the connection to %s was lost" % server.name, err)
        rows = self.read_rows(out)
        self.assertEqual([r["state"] for r in rows].count("no connection"), 1)
        # Nothing was recorded while the server was away but the one row that says so.
        self.assertEqual(rows[lost_rows - 1]["state"], "no connection")

    def test_an_open_that_fails_says_why(self):
        refusing = RefusingServer()
        self.addCleanup(refusing.close)
        cases = [
            ("tcp://127.0.0.1:%d" % free_port(), "Connection refused"),
            (refusing.name, "the server refused COM-PORT-OPTION"),
        ]
        try:
            socket.getaddrinfo("qy-sensor.invalid", 7000)
        except socket.gaierror as e:
            if e.errno == socket.EAI_NONAME:
                cases.append(("rfc2217://qy-sensor.invalid:7000", "Name or service not known"))
        for name, reason in cases:
            with self.subTest(port=name):
                out = os.path.join(self.dir, "never.csv")
                result = self.run_rec("--port", name, "--out", out, timeout=30)
                self.assert_one_line_error(result, "cannot open " + name + ": " + reason)
                self.assertFalse(os.path.exists(out))

    def test_a_stop_while_the_connection_is_awaited_ends_the_run_at_once(self):
        # The open may wait 5 s for a server that says nothing; a stop does not wait with it.
        silent = SilentServer()
        self.addCleanup(silent.close)
        out = os.path.join(self.dir, "never.csv")
        rec = self.start_rec("--port", silent.name, "--out", out)
        try:
            self.wait_for(lambda: silent.connections, 5, "connection")
            rec.send_signal(signal.SIGTERM)
            signalled = time.monotonic()
            _, err = rec.communicate(timeout=15)
            waited = time.monotonic() - signalled
        finally:
            if rec.poll() is None:
                rec.kill()
        self.assertEqual(rec.returncode, 0, err)
        self.assertLess(waited, 4, "the stop waited for the connection's time limit")
        self.assertNotIn("timed out", err)
        self.assertFalse(os.path.exists(out))
