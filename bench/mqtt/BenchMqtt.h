// Shared by the MQTT benchmarks: a simulator, a Mosquitto broker of their own on 127.0.0.1, and
// a subscriber that notes when each message came (the child processes: bench/ChildProcess.h).
#pragma once

#include "bench/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mosquitto.h>
#include <mutex>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mqttbench {

// Gives the raw waitpid status, which callers take apart with WIFEXITED and WEXITSTATUS.
inline int WaitFor(pid_t pid) {
    int status = 0;
    // A signal to this process can break off waitpid with EINTR while the child still runs, so
    // only that error tries again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Returns only once the child has ended and been reaped. The pid must be a real one: kill with -1
// would signal every process this user may signal.
inline void Stop(pid_t pid, int sig = SIGTERM) {
    ::kill(pid, sig);
    WaitFor(pid);
}

// A qysim on a pseudo-terminal; its path.
inline TChild StartSim(const std::string& qysim, std::string& pty) {
    TChild sim = Spawn({qysim, "--interval-index", "0"}, true, "/dev/null");
    // The simulator's first output line is its terminal's path, so this also waits until the
    // terminal exists.
    pty = ReadLine(sim.out);
    if (pty.rfind("/dev/", 0) != 0) {
        std::fprintf(stderr, "qysim gave no terminal\n");
        std::exit(1);
    }
    return sim;
}

inline int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel to pick a free one, which getsockname then reads back. The
    // socket is closed before returning, so the number is not reserved.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    ::close(s);
    return ntohs(a.sin_port);
}

inline bool PortOpen(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// mosquitto on 127.0.0.1 with a configuration in folder.
class TBroker {
public:
    // The port is chosen here and not in Start, so Url and Port hold before the broker runs. A
    // recorder can thus be given the address while nothing answers there yet.
    TBroker(const std::string& folder) : FFolder(folder), FPort(FreePort()) {
        FConfig = folder + "/mosquitto.conf";
        std::ofstream c(FConfig);
        // Mosquitto drops QoS 1 messages beyond its queue limit per client, so the limit lies far
        // above a backlog of some thousand readings.
        c << "listener " << FPort << " 127.0.0.1\nallow_anonymous true\npersistence false\n"
          << "max_queued_messages 100000\n";
        // Started as root, mosquitto changes to another user unless its configuration names root.
        if (::geteuid() == 0)
            c << "user root\n";
    }
    ~TBroker() {
        // Kill leaves -1 here, and that must not reach kill again.
        if (FChild.pid > 0)
            Stop(FChild.pid);
    }
    void Start() {
        FChild = Spawn({"mosquitto", "-c", FConfig}, false, FFolder + "/mosquitto.log");
        // Up to 200 tries 20 ms apart, so about 4 s at most; it returns as soon as a connection is
        // accepted.
        for (int i = 0; i < 200 && !PortOpen(FPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void Kill() {
        Stop(FChild.pid, SIGKILL);
        FChild.pid = -1;
    }
    pid_t Pid() const { return FChild.pid; }
    int Port() const { return FPort; }
    std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(FPort); }

private:
    std::string FFolder, FConfig;
    int FPort;
    TChild FChild;
};

struct TMessage {
    std::string topic, payload;
    // Wall clock, not steady clock, because it is subtracted from the time written in the reading.
    std::chrono::system_clock::time_point at;
};

// Subscribes with QoS 1 on a thread of the library's own; every message with its arrival.
class TSubscriber {
public:
    TSubscriber(int port, const std::string& filter) {
        mosquitto_lib_init();
        // Without a client id the library requires a clean session, so the broker forgets the
        // subscription when the connection drops.
        FMosq = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(FMosq, [](mosquitto*, void* self,
                                                 const mosquitto_message* m) {
            auto* s = static_cast<TSubscriber*>(self);
            // Runs on the library's thread. The time is taken before the lock, so waiting for a
            // reader of the list does not count as delay.
            const auto now = std::chrono::system_clock::now();
            std::lock_guard<std::mutex> lock(s->FLock);
            // Topic and payload are copied because the library frees the message after the
            // callback. The payload carries a length and no closing zero.
            s->FMessages.push_back(
                {m->topic, std::string(static_cast<const char*>(m->payload), size_t(m->payloadlen)),
                 now});
        });
        FFilter = filter;
        // Subscribing on each connect, rather than once, restores the filter after a reconnect.
        // FFilter and both callbacks are set before the thread starts, since it uses them.
        mosquitto_connect_callback_set(FMosq, [](mosquitto* m, void* self, int) {
            mosquitto_subscribe(m, nullptr, static_cast<TSubscriber*>(self)->FFilter.c_str(), 1);
        });
        mosquitto_reconnect_delay_set(FMosq, 1, 1, false);
        mosquitto_connect(FMosq, "127.0.0.1", port, 30);
        mosquitto_loop_start(FMosq);
    }
    ~TSubscriber() {
        // The order matters: the disconnect lets the thread finish, loop_stop waits for that, and
        // only then may the handle its callbacks use be freed.
        mosquitto_disconnect(FMosq);
        mosquitto_loop_stop(FMosq, false);
        mosquitto_destroy(FMosq);
    }
    // A copy made under the lock, so the caller can walk it while messages still come in.
    std::vector<TMessage> Messages() {
        std::lock_guard<std::mutex> lock(FLock);
        return FMessages;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(FLock);
        return FMessages.size();
    }

private:
    mosquitto* FMosq;
    std::string FFilter;
    std::mutex FLock;
    std::vector<TMessage> FMessages;
};

// A number field of a JSON object as the recorder writes it ("seq":12).
inline long long JsonNumber(const std::string& json, const std::string& key) {
    // The 3 counts two quotes and the colon: in {"seq":12} the match is at 1, so the number starts
    // at 1 + 3 + 3 = 7. A missing key gives -1.
    const size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atoll(json.c_str() + at + key.size() + 3);
}

inline std::string JsonText(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":\"");
    if (at == std::string::npos)
        return {};
    // One more than in JsonNumber, for the value's opening quote. The value runs to the next quote
    // and escapes are not undone.
    const size_t from = at + key.size() + 4;
    return json.substr(from, json.find('"', from) - from);
}

// "2026-12-22T14:05:09.123+01:00" as a time.
inline std::chrono::system_clock::time_point IsoTime(const std::string& text) {
    std::tm tm{};
    int ms = 0, oh = 0, om = 0;
    char sign = '+';
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d%c%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms, &sign, &oh, &om);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // The offset is taken off to reach UTC: 14:05:09 at +01:00 is 13:05:09. The fraction is read
    // as a whole number of milliseconds, so it needs exactly three digits.
    const time_t utc = timegm(&tm) - (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    return std::chrono::system_clock::from_time_t(utc) + std::chrono::milliseconds(ms);
}

struct TSummary {
    double median = 0, p99 = 0, max = 0;
    size_t count = 0;
};

// Takes its own copy, so sorting leaves the caller's order alone. No values give zeros and a count
// of 0.
inline TSummary Summarise(std::vector<double> v) {
    TSummary s;
    s.count = v.size();
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the middle two: index 2 of 4 values.
    s.median = v[v.size() / 2];
    // For 250 values 247.5 is cut to index 247, so two values sort after it.
    s.p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    s.max = v.back();
    return s;
}

inline std::string TempFolder(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern is the real path afterwards. Removing the
    // folder is left to the caller.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

} // namespace mqttbench
