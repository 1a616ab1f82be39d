/*
 * Gives the network tests their servers and their ways to wait. TFakeServer is a loopback server
 * driven step by step by the test: Accept takes a client, the read methods gather its bytes in
 * FReceived, and WaitFor, ArrivalOf and AgreeLine search that record. TServerThread runs a script
 * against such a server on its own thread, and TSer2net starts the real ser2net program with a
 * configuration written to a temporary folder. Waits have a time limit and mostly report failure
 * by their result, so that the test decides what it means.
 */
#include "tests/net/NetTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nettest {

namespace {

using Clock = std::chrono::steady_clock;

// Telnet's escape byte, which opens each command below. The cast is needed because 255 does not
// fit a signed char in a braced list.
const char kIac = char(255);

// An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so pattern holds the
// real path afterwards; an empty result means that no folder was made.
std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qyx-net-XXXXXX";
    if (!::mkdtemp(&pattern[0]))
        return {};
    return pattern;
}

void RemoveTree(const std::string& dir) {
    // MakeTempDir returns an empty name when it fails, and then there is nothing to remove.
    if (dir.empty())
        return;
    const std::string command = "rm -rf -- '" + dir + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

} // namespace

// Binds to port 0 so that the kernel picks a free one, reads the number back and closes the
// socket. Nothing reserves the port after that, so it should be used soon. Returns 0 on failure.
uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        // The condition is tested once more after the deadline, because it may have come true
        // during the last sleep. It is also tested at least once with a time-out of 0.
        if (Clock::now() > end)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int ListeningSockets(pid_t pid) {
    // The inodes of every listening TCP socket of the system (state 0A)...
    std::set<std::string> listening;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field[10];
            for (std::string& f : field)
                fields >> f;
            // Split at blanks, column 3 of the table is the state and column 9 the socket's inode.
            if (field[3] == "0A")
                listening.insert(field[9]);
        }
    }
    // ... that are among the process's descriptors.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    // No such process, or no right to look into it: -1 tells this apart from a process that
    // listens on nothing.
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* e = ::readdir(dir)) {
        char target[128];
        // readlink adds no zero byte, so the string below is built from the returned length.
        // Entries that are no links, such as "." and "..", fail here and are skipped.
        const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const std::string link(target, std::size_t(n));
        // Cuts the inode out of the link: "socket:[12345]" has 14 characters, so 14 - 9 = 5 are
        // taken from position 8, giving "12345".
        if (link.rfind("socket:[", 0) == 0 && listening.count(link.substr(8, link.size() - 9)) != 0)
            ++count;
    }
    ::closedir(dir);
    return count;
}

// ---- the scripted server ----

TFakeServer::TFakeServer(int family, uint16_t port) : FFamily(family ? family : AF_INET) {
    FListen = ::socket(FFamily, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListen < 0)
        return;
    const int on = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Large enough for either address family. The size set below tells bind which one it is, and
    // getsockname later overwrites both.
    sockaddr_storage storage{};
    socklen_t size;
    if (FFamily == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(port);
        size = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a->sin_port = htons(port);
        size = sizeof *a;
    }
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&storage), size) != 0 ||
        ::listen(FListen, 4) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&storage), &size) != 0) {
        ::close(FListen);
        // A negative descriptor marks a server that does not listen; Accept then fails at once.
        FListen = -1;
        return;
    }
    // Read back from the socket because a requested port of 0 lets the kernel choose.
    FPort = ntohs(FFamily == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                      : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

TFakeServer::~TFakeServer() {
    CloseConnection();
    StopListening();
}

std::string TFakeServer::Name(const std::string& scheme) const {
    const std::string host = FFamily == AF_INET6 ? "[::1]" : "127.0.0.1";
    return scheme + "://" + host + ":" + std::to_string(FPort);
}

bool TFakeServer::Accept(int timeoutMs) {
    // One client at a time: the former connection goes first, even if no new one comes. Its record
    // is cleared only once a new client is taken.
    CloseConnection();
    pollfd fds{FListen, POLLIN, 0};
    if (FListen < 0 || ::poll(&fds, 1, timeoutMs) <= 0)
        return false;
    FConn = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    FReceived.clear();
    FArrivals.clear();
    FClientClosed = false;
    return FConn >= 0;
}

void TFakeServer::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (FConn >= 0 && sent < bytes.size()) {
        // A send may take only part of the bytes, so the loop goes on from there. MSG_NOSIGNAL
        // turns a vanished client into an error return, where SIGPIPE would end the test program.
        // The call blocks while the client reads nothing.
        const ssize_t n = ::send(FConn, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += std::size_t(n);
    }
}

// False means either that nothing came in time or that the connection is over; callers tell the
// two apart by FClientClosed. A read error counts as closed too.
bool TFakeServer::ReadOnce(int timeoutMs) {
    if (FConn < 0 || FClientClosed)
        return false;
    pollfd fds{FConn, POLLIN, 0};
    if (::poll(&fds, 1, timeoutMs) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = ::recv(FConn, buffer, sizeof buffer, 0);
    if (n <= 0) {
        FClientClosed = true;
        return false;
    }
    // Notes the offset of this read's first byte before the bytes are appended; ArrivalOf relies
    // on that.
    FArrivals.emplace_back(FReceived.size(), Clock::now());
    FReceived.append(buffer, std::size_t(n));
    return true;
}

bool TFakeServer::WaitFor(const std::string& needle, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Looks through everything kept since Accept or ClearReceived and consumes nothing. A needle
    // that is already there succeeds without reading, and a second wait for the same bytes matches
    // the same place.
    while (FReceived.find(needle) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || FClientClosed || FConn < 0)
            return false;
        ReadOnce(int(left));
    }
    return true;
}

void TFakeServer::ReadFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    long long left = ms;
    do {
        // A read that merely timed out does not end the loop, but a closed connection does, so the
        // full time is not spent on a client that has gone.
        if (!ReadOnce(int(left)) && (FClientClosed || FConn < 0))
            return;
        left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    } while (left > 0);
}

bool TFakeServer::ArrivalOf(const std::string& needle, Clock::time_point& at) const {
    const std::size_t pos = FReceived.find(needle);
    if (pos == std::string::npos)
        return false;
    // The read that brought the needle's last byte.
    const std::size_t last = pos + needle.size() - 1;
    // Goes back to the latest read that starts at or before that byte. With reads starting at 0
    // and 4, a needle of 4 bytes at position 2 ends at 5, so the time of the second read is given.
    for (auto it = FArrivals.rbegin(); it != FArrivals.rend(); ++it)
        if (it->first <= last) {
            at = it->second;
            return true;
        }
    return false;
}

void TFakeServer::ClearReceived() {
    // Both go together, since the arrivals are offsets into the received bytes.
    FReceived.clear();
    FArrivals.clear();
}

void TFakeServer::CloseConnection() {
    if (FConn >= 0)
        ::close(FConn);
    // Makes a second call harmless. The received bytes stay, so a test can still examine them
    // after the close.
    FConn = -1;
}

void TFakeServer::StopListening() {
    if (FListen >= 0)
        ::close(FListen);
    FListen = -1;
}

bool TFakeServer::AgreeLine(const std::vector<std::pair<int, std::string>>& answers, bool binary,
                            int timeoutMs) {
    // IAC WILL 44, the client's offer to set the line. Agreeing starts only after it has arrived.
    const std::string willComPort{kIac, char(251), char(44)};
    if (!WaitFor(willComPort, timeoutMs))
        return false;
    Send({kIac, char(253), char(44)});
    // Option 0 is binary transmission. The server agrees to it in both directions (DO, WILL) or
    // refuses it in both (DONT, WONT).
    if (binary)
        Send({kIac, char(253), char(0), kIac, char(251), char(0)});
    else
        Send({kIac, char(254), char(0), kIac, char(252), char(0)});
    // The five settings: baud rate (4 value bytes), data size, parity, stop size, control.
    for (int code = 1; code <= 5; ++code) {
        const std::string start{kIac, char(250), char(44), char(code)};
        if (!WaitFor(start, timeoutMs))
            return false;
        // Position of the first value byte. If the baud rate request starts at 3, its 4 leading
        // bytes put this at 7, and the wait below needs 7 + 4 + 2 = 13 bytes: the value and the
        // closing IAC SE.
        const std::size_t at = FReceived.find(start) + start.size();
        const std::size_t valueSize = code == 1 ? 4 : 1;
        if (!WaitUntil(
                [&] {
                    ReadOnce(5);
                    return FReceived.size() >= at + valueSize + 2;
                },
                timeoutMs))
            return false;
        // The client's own value is sent back as agreement, unless answers names another for this
        // code. With {2, "\x07"} a request for 8 data bits is answered with 7, which the client
        // takes as a refusal.
        std::string value = FReceived.substr(at, valueSize);
        for (const auto& answer : answers)
            if (answer.first == code)
                value = answer.second;
        // An answer carries the request's code plus 100, so setting 1 is answered as 101.
        Send(std::string{kIac, char(250), char(44), char(100 + code)} + value +
             std::string{kIac, char(240)});
    }
    return true;
}

// ---- a server on a thread of its own ----

TServerThread::TServerThread(TScript script) {
    // Shared with the thread's function, which keeps the server alive as long as it runs. The port
    // is read before the thread starts, so Name needs no lock.
    auto server = std::make_shared<TFakeServer>();
    FPort = server->Port();
    FThread = std::thread([this, server, script = std::move(script)] {
        while (!FStop.load()) {
            // The short wait lets the loop look at FStop about every 50 ms.
            if (!server->Accept(50))
                continue;
            ++FConnections;
            // The script holds this thread, so it has to return once Stopping is true, or the
            // destructor's join would wait on it.
            script(*server, *this);
            server->CloseConnection();
        }
    });
}

TServerThread::~TServerThread() {
    // Set before the join, as it is what ends the loop and the scripts.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

std::string TServerThread::Name(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(FPort);
}

void RefuseComPort(TFakeServer& server, const TServerThread& thread) {
    const std::string willComPort{kIac, char(251), char(44)};
    // Waits in slices of 50 ms so that a stop or a client that leaves is noticed in between.
    while (!thread.Stopping() && !server.ClientClosed() && !server.WaitFor(willComPort, 50)) {
    }
    server.Send({kIac, char(254), char(44)});
    // Keeps the connection open after the refusal, so the client sees the refusal and not a
    // hang-up, and reads on to notice when it closes.
    while (!thread.Stopping() && !server.ClientClosed())
        server.ReadFor(50);
}

// Takes what the client sends without answering. The reading is needed, as it is the only way
// ClientClosed becomes true.
void StaySilent(TFakeServer& server, const TServerThread& thread) {
    while (!thread.Stopping() && !server.ClientClosed())
        server.ReadFor(50);
}

// ---- ser2net ----

std::string Ser2netProgram() {
    for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/sbin/ser2net"})
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

TSer2net::TSer2net(std::vector<TConnection> connections)
    : FConnections(std::move(connections)), FDir(MakeTempDir()) {
    // Ports are chosen here and not in Start, so Name is usable before the program runs.
    for (std::size_t i = 0; i < FConnections.size(); ++i)
        FPorts.push_back(FreePort());
}

TSer2net::~TSer2net() {
    // The program writes its log in the folder, so it has to end before the folder is removed.
    Stop();
    RemoveTree(FDir);
}

std::string TSer2net::Name(std::size_t i) const {
    // Both lookups use at, so an index out of range throws.
    return std::string(FConnections.at(i).rfc2217 ? "rfc2217" : "tcp") +
           "://127.0.0.1:" + std::to_string(FPorts.at(i));
}

std::string TSer2net::Log() const {
    std::ifstream in(FDir + "/ser2net.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TSer2net::Listens(uint16_t port) const {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos || state != "0A")
            continue;
        // The port stands in hexadecimal after the colon: "0100007F:1B58" is port 7000. Reading
        // the table shows the listener without connecting to it, and the IPv4 table is enough
        // because the configuration binds 127.0.0.1.
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port)
            return true;
    }
    return false;
}

bool TSer2net::Start(std::string* why) {
    // Each failure after this goes through here, so a child that was started is stopped before
    // false is returned.
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        Stop();
        return false;
    };
    if (FPid > 0)
        return true;
    const std::string program = Ser2netProgram();
    if (program.empty())
        return fail("ser2net is not installed (scripts/test installs it)");
    if (FDir.empty())
        return fail("no temporary folder");
    const std::string config = FDir + "/ser2net.yaml";
    {
        // The inner block closes the file, and so writes it out, before the child is started to
        // read it.
        std::ofstream out(config);
        for (std::size_t i = 0; i < FConnections.size(); ++i) {
            const TConnection& c = FConnections[i];
            out << "connection: &sensor" << i << "\n"
                << "  accepter: " << (c.rfc2217 ? "telnet(rfc2217),tcp" : "tcp") << ",127.0.0.1,"
                << FPorts[i] << "\n"
                << "  connector: serialdev," << c.device << "," << c.line << ",local\n"
                << "  options:\n"
                << "    kickolduser: true\n"
                << "    mdns: false\n";
            for (const std::string& option : c.options)
                out << "    " << option << "\n";
        }
        if (!out)
            return fail("cannot write " + config);
    }
    const std::string log = FDir + "/ser2net.log";
    const std::string pidFile = FDir + "/ser2net.pid";
    FPid = ::fork();
    if (FPid < 0)
        return fail(std::string("fork: ") + std::strerror(errno));
    if (FPid == 0) {
        // The log receives both output streams, so it can explain a failed start. The copies made
        // by dup2 stay open over the exec, while the original descriptor closes.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        // No UUCP lock files (they need a system folder) and no pid file outside our folder.
        ::execl(program.c_str(), program.c_str(), "-n", "-u", "-c", config.c_str(), "-P",
                pidFile.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const bool up = WaitUntil(
        [&] {
            int status = 0;
            // A child that ended, also one whose exec failed with 127, is reaped here. FPid is
            // reset so that Stop does not signal a process id that is no longer ours.
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return true; // ended: reported below
            }
            for (uint16_t port : FPorts)
                if (!Listens(port))
                    return false;
            return true;
        },
        10000);
    // Has to come before the test of up, which is true for an ended child as well.
    if (FPid <= 0)
        return fail("ser2net ended at once: " + Log());
    if (!up)
        return fail("ser2net does not listen: " + Log());
    return true;
}

void TSer2net::Stop() {
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGTERM);
    // Asks politely first and gives 5 s. The waitpid that sees the end also reaps the child, so no
    // zombie is left.
    const bool ended = WaitUntil(
        [&] {
            int status = 0;
            return ::waitpid(FPid, &status, WNOHANG) == FPid;
        },
        5000);
    // SIGKILL cannot be ignored, so the waitpid here may block until the child is gone.
    if (!ended) {
        ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
    FPid = -1;
}

} // namespace nettest
