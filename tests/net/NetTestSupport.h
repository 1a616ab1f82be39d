// What the network port tests share: a scripted server of the test's own on the loopback, and
// Debian's ser2net run in front of a simulator's pseudo-terminal. Plain C++ and POSIX, so the
// window's and the recorder's tests can use them too.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace nettest {

// A port on 127.0.0.1 that nothing listens on at this moment.
uint16_t FreePort();

// Polls pred every few milliseconds until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// The TCP sockets (IPv4 and IPv6) that process pid holds open and that listen; -1 when its
// descriptors cannot be read.
int ListeningSockets(pid_t pid);

// A TCP server on the loopback that the test plays by hand, one connection at a time.
class TFakeServer {
public:
    // family AF_INET (127.0.0.1) or AF_INET6 (::1), on port (0: a free one); Listening() tells
    // whether it worked.
    explicit TFakeServer(int family = 0, uint16_t port = 0);
    ~TFakeServer();
    TFakeServer(const TFakeServer&) = delete;
    TFakeServer& operator=(const TFakeServer&) = delete;

    bool Listening() const { return FListen >= 0; }
    uint16_t Port() const { return FPort; }
    // "rfc2217://127.0.0.1:PORT", "tcp://[::1]:PORT".
    std::string Name(const std::string& scheme) const;

    // Takes the next connection (closing the one before); false when none came in time.
    bool Accept(int timeoutMs = 5000);
    void Send(const std::string& bytes);
    // Reads until needle is among the bytes received on this connection; false on time-out or
    // when the client closed first.
    bool WaitFor(const std::string& needle, int timeoutMs = 5000);
    // Reads whatever comes within ms.
    void ReadFor(int ms);
    // Every byte received on this connection, and when each read got its bytes.
    const std::string& Received() const { return FReceived; }
    // Where needle first occurs in Received(), and the time that byte arrived; false if never.
    bool ArrivalOf(const std::string& needle, std::chrono::steady_clock::time_point& at) const;
    void ClearReceived();
    bool ClientClosed() const { return FClientClosed; }
    void CloseConnection();
    void StopListening();

    // Plays a good RFC 2217 access server: agrees to COM-PORT-OPTION (and to BINARY both ways,
    // or refuses it), waits for the five line settings and answers each with what was asked,
    // except that answers holds replacements keyed by the command code (1 baud rate .. 5
    // control) with the value bytes.
    bool AgreeLine(const std::vector<std::pair<int, std::string>>& answers = {}, bool binary = true,
                   int timeoutMs = 5000);

private:
    bool ReadOnce(int timeoutMs);

    int FListen = -1;
    int FConn = -1;
    int FFamily = 0;
    uint16_t FPort = 0;
    std::string FReceived;
    std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> FArrivals;
    bool FClientClosed = false;
};

// A TFakeServer played on a thread of its own, for tests whose own thread runs the program's
// event loop: each connection that comes in is handed to the script, one after the other.
class TServerThread {
public:
    using TScript = std::function<void(TFakeServer& server, const TServerThread& thread)>;
    explicit TServerThread(TScript script);
    ~TServerThread(); // stops taking connections and waits for the script to end
    uint16_t Port() const { return FPort; }
    std::string Name(const std::string& scheme) const;
    int Connections() const { return FConnections.load(); }
    // Scripts end when the client goes or this object does.
    bool Stopping() const { return FStop.load(); }

private:
    std::atomic<bool> FStop{false};
    std::atomic<int> FConnections{0};
    uint16_t FPort = 0;
    std::thread FThread;
};

// Scripts: an RFC 2217 server that refuses COM-PORT-OPTION (DONT), and one that takes the
// connection and never says a word.
void RefuseComPort(TFakeServer& server, const TServerThread& thread);
void StaySilent(TFakeServer& server, const TServerThread& thread);

// ser2net 4 in the foreground, with a configuration of the test's own in a temporary folder,
// on 127.0.0.1 only. Each connection gets a free port of its own that stays the same across
// a Stop and a Start.
class TSer2net {
public:
    struct TConnection {
        bool rfc2217 = false;          // accepter telnet(rfc2217) instead of plain tcp
        std::string device;            // the serial device (the simulator's pty)
        std::string line = "19200n81"; // what ser2net sets the device to on a connection
        // More lines under the connection's options ("chardelay: false").
        std::vector<std::string> options = {};
    };

    explicit TSer2net(std::vector<TConnection> connections);
    ~TSer2net();
    TSer2net(const TSer2net&) = delete;
    TSer2net& operator=(const TSer2net&) = delete;

    // Starts ser2net and waits until every port listens. False with a reason (ser2net missing,
    // refused its configuration, ...).
    bool Start(std::string* why = nullptr);
    // Ends it (SIGTERM, then SIGKILL) and waits for it.
    void Stop();
    bool Running() const { return FPid > 0; }
    uint16_t Port(std::size_t i) const { return FPorts.at(i); }
    // "tcp://127.0.0.1:PORT" or "rfc2217://127.0.0.1:PORT" of connection i.
    std::string Name(std::size_t i) const;
    const std::string& Folder() const { return FDir; }
    std::string Log() const;

private:
    bool Listens(uint16_t port) const;

    std::vector<TConnection> FConnections;
    std::vector<uint16_t> FPorts;
    std::string FDir;
    pid_t FPid = -1;
};

// Where the ser2net program is; empty when it is not installed.
std::string Ser2netProgram();

} // namespace nettest
