"""Sensors on the network for the qyxrec tests: Debian's ser2net in front of qysim's pty, and a
small Telnet server of the test's own that refuses the COM-PORT-OPTION."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
COM_PORT = 44


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """Whether something listens on 127.0.0.1:port (read from /proc, without connecting)."""
    with open("/proc/net/tcp", encoding="ascii") as f:
        next(f)
        for line in f:
            fields = line.split()
            local, state = fields[1], fields[3]
            if state == "0A" and int(local.split(":")[1], 16) == port:
                return True
    return False


def listening_sockets(pid):
    """How many listening TCP sockets (IPv4 and IPv6) process pid holds open."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table, encoding="ascii") as f:
                next(f)
                for line in f:
                    fields = line.split()
                    if fields[3] == "0A":
                        inodes.add(fields[9])
        except FileNotFoundError:
            pass
    count = 0
    folder = "/proc/%d/fd" % pid
    for fd in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, fd))
        except OSError:
            continue
        if target.startswith("socket:[") and target[8:-1] in inodes:
            count += 1
    return count


class Ser2net:
    """ser2net in the foreground with a configuration in a folder of its own; the port stays
    the same across stop() and start()."""

    def __init__(self, device, rfc2217, line="19200n81"):
        self.folder = tempfile.mkdtemp(prefix="qyx-ser2net-")
        self.port = free_port()
        self.rfc2217 = rfc2217
        self.config = os.path.join(self.folder, "ser2net.yaml")
        accepter = "telnet(rfc2217),tcp" if rfc2217 else "tcp"
        with open(self.config, "w", encoding="ascii") as f:
            f.write("connection: &sensor\n"
                    "  accepter: %s,127.0.0.1,%d\n"
                    "  connector: serialdev,%s,%s,local\n"
                    "  options:\n"
                    "    kickolduser: true\n"
                    "    mdns: false\n" % (accepter, self.port, device, line))
        self.proc = None

    @property
    def name(self):
        return "%s://127.0.0.1:%d" % ("rfc2217" if self.rfc2217 else "tcp", self.port)

    def start(self):
        program = shutil.which("ser2net") or "/usr/sbin/ser2net"
        if not os.access(program, os.X_OK):
            raise RuntimeError("ser2net is not installed (scripts/test installs it)")
        with open(os.path.join(self.folder, "ser2net.log"), "a", encoding="utf-8") as log:
            self.proc = subprocess.Popen(
                [program, "-n", "-u", "-c", self.config, "-P", os.path.join(self.folder, "pid")],
                stdout=log, stderr=log)
        end = time.monotonic() + 10
        while not listening(self.port):
            if self.proc.poll() is not None or time.monotonic() > end:
                raise RuntimeError("ser2net did not come up: " + self.log())
            time.sleep(0.02)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def log(self):
        try:
            with open(os.path.join(self.folder, "ser2net.log"), encoding="utf-8") as f:
                return f.read()
        except OSError:
            return ""

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class _LoopbackServer:
    """Accepts connections on 127.0.0.1, one at a time on a thread of its own, and hands each
    to handle(); named as an RFC 2217 port."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    @property
    def name(self):
        return "rfc2217://127.0.0.1:%d" % self.port

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.handle(conn)

    def close(self):
        self.sock.close()


class RefusingServer(_LoopbackServer):
    """Answers WILL COM-PORT-OPTION with DONT."""

    def handle(self, conn):
        with conn:
            conn.settimeout(10)
            got = b""
            try:
                while bytes([IAC, WILL, COM_PORT]) not in got:
                    chunk = conn.recv(256)
                    if not chunk:
                        break
                    got += chunk
                conn.sendall(bytes([IAC, DONT, COM_PORT]))
                while conn.recv(256):
                    pass
            except OSError:
                pass


class SilentServer(_LoopbackServer):
    """Never says a word; counts the connections."""

    def __init__(self):
        self.connections = []
        super().__init__()

    def handle(self, conn):
        self.connections.append(conn)

    def close(self):
        super().close()
        for conn in self.connections:
            conn.close()
