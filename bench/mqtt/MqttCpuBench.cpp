// qyxrec at the sensor's 100 ms interval, side by side in one run: recording to a file alone,
// recording to a file and publishing to a Mosquitto broker on this machine, and the same with
// the broker's port closed (the JSON and the spool without the publishing). Prints the CPU of
// each in the steady state, their ratio (target <= 1.25), where the difference goes, and how
// long a reading takes from the recorder to a subscriber (p99 target < 20 ms; readings carry
// their time to the millisecond, so each figure may be up to 1 ms high). Beside them, the
// floor of the publishing: bench_mqtt_round_floor, one loopback TCP round of a message and a
// 4-byte answer per 100 ms, against the same tool only waking on that clock.
// QYX_MQTT_BENCH_SECONDS sets the length (60 by default).
#include "bench/mqtt/BenchMqtt.h"

#include <set>
#include <sys/socket.h>

namespace {

// The floor's peer: answers every 230 bytes with 4. Its CPU is this process's, not counted.
void Answer(int listener) {
    const int s = ::accept(listener, nullptr, nullptr);
    char buffer[4096];
    long pending = 0;
    for (ssize_t n; (n = ::read(s, buffer, sizeof buffer)) > 0;) {
        for (pending += n; pending >= 230; pending -= 230)
            if (::write(s, "\x40\x02\x00\x01", 4) != 4)
                return;
    }
    ::close(s);
}

int Listener(int& port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    port = ntohs(a.sin_port);
    return s;
}

} // namespace

using namespace mqttbench;

int main() {
    const char* env = std::getenv("QYX_MQTT_BENCH_SECONDS");
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 60;
    const std::string folder = TempFolder("qyx-mqtt-bench");
    TBroker broker(folder);
    broker.Start();
    TSubscriber subscriber(broker.Port(), "qyx/bench/#");

    int floorPort = 0;
    const int listener = Listener(floorPort);
    std::thread peer(Answer, listener);
    TChild floorTick = Spawn({ROUND_FLOOR_PATH}, false);
    TChild floorRound = Spawn({ROUND_FLOOR_PATH, std::to_string(floorPort)}, false);

    std::string ptyPlain, ptyMqtt, ptyAway;
    TChild simPlain = StartSim(QYSIM_PATH, ptyPlain);
    TChild simMqtt = StartSim(QYSIM_PATH, ptyMqtt);
    TChild simAway = StartSim(QYSIM_PATH, ptyAway);
    const std::string duration = std::to_string(seconds) + "s";
    const auto start = std::chrono::steady_clock::now();
    TChild plain = Spawn({QYXREC_PATH, "--port", ptyPlain, "--out", folder + "/plain.csv",
                          "--duration", duration, "--interval", "100"},
                         false, folder + "/plain.err");
    TChild mqtt = Spawn({QYXREC_PATH, "--port", ptyMqtt, "--out", folder + "/mqtt.csv",
                         "--duration", duration, "--interval", "100", "--mqtt", broker.Url(),
                         "--mqtt-topic", "qyx/bench/a", "--mqtt-spool", folder + "/spool"},
                        false, folder + "/mqtt.err");
    // Nothing listens on this port: every reading goes to the spool and waits there.
    TChild away = Spawn({QYXREC_PATH, "--port", ptyAway, "--out", folder + "/away.csv",
                         "--duration", duration, "--interval", "100", "--mqtt",
                         "mqtt://127.0.0.1:" + std::to_string(FreePort()), "--mqtt-topic",
                         "qyx/bench/b", "--mqtt-spool", folder + "/spool-away"},
                        false, folder + "/away.err");
    const auto steadyFrom = std::chrono::seconds(5);
    const auto steadyTo = std::chrono::seconds(seconds > 7 ? seconds - 1 : 6);
    std::this_thread::sleep_until(start + steadyFrom);
    const long long p0 = RunNanoseconds(plain.pid), m0 = RunNanoseconds(mqtt.pid),
                    a0 = RunNanoseconds(away.pid), b0 = RunNanoseconds(broker.Pid()),
                    t0 = RunNanoseconds(floorTick.pid), r0 = RunNanoseconds(floorRound.pid);
    std::this_thread::sleep_until(start + steadyTo);
    const long long p1 = RunNanoseconds(plain.pid), m1 = RunNanoseconds(mqtt.pid),
                    a1 = RunNanoseconds(away.pid), b1 = RunNanoseconds(broker.Pid()),
                    t1 = RunNanoseconds(floorTick.pid), r1 = RunNanoseconds(floorRound.pid);
    const int plainStatus = WaitFor(plain.pid), mqttStatus = WaitFor(mqtt.pid),
              awayStatus = WaitFor(away.pid);
    Stop(floorTick.pid);
    Stop(floorRound.pid);
    ::shutdown(listener, SHUT_RDWR);
    peer.join();
    ::close(listener);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Stop(simPlain.pid);
    Stop(simMqtt.pid);
    Stop(simAway.pid);
    const auto clean = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; };
    if (!clean(plainStatus) || !clean(mqttStatus) || !clean(awayStatus)) {
        std::fprintf(stderr, "a qyxrec did not end cleanly (see %s)\n", folder.c_str());
        return 1;
    }

    std::vector<double> latencies;
    std::set<long long> seqs;
    for (const TMessage& m : subscriber.Messages()) {
        if (m.topic != "qyx/bench/a/reading")
            continue;
        seqs.insert(JsonNumber(m.payload, "seq"));
        const auto taken = IsoTime(JsonText(m.payload, "time"));
        latencies.push_back(std::chrono::duration<double, std::milli>(m.at - taken).count());
    }
    long long lines = -1;
    {
        std::ifstream f(folder + "/mqtt.csv");
        for (std::string l; std::getline(f, l);)
            ++lines;
    }
    const double steadyNs = double(std::chrono::nanoseconds(steadyTo - steadyFrom).count());
    const double plainShare = 100.0 * double(p1 - p0) / steadyNs;
    const double mqttShare = 100.0 * double(m1 - m0) / steadyNs;
    const double awayShare = 100.0 * double(a1 - a0) / steadyNs;
    // Microseconds per reading (or round) at ten a second.
    const double perReading = 1e-3 / (steadyNs / 1e9 * 10.0);
    const TSummary lat = Summarise(latencies);
    std::printf("qyxrec at 100 ms for %d s, steady state %lld s to %lld s\n", seconds,
                (long long)steadyFrom.count(), (long long)steadyTo.count());
    std::printf("  without MQTT      %7.3f %% of a core\n", plainShare);
    std::printf("  with MQTT         %7.3f %% of a core\n", mqttShare);
    std::printf("  with MQTT, broker's port closed (JSON and spool only)  %7.3f %% of a core\n",
                awayShare);
    std::printf("  mosquitto         %7.3f %% of a core\n", 100.0 * double(b1 - b0) / steadyNs);
    std::printf("  per reading: without MQTT %.1f us; MQTT adds %.1f us, of which the JSON and "
                "the spool %.1f us, the publishing and its acknowledgement %.1f us\n",
                double(p1 - p0) * perReading, double((m1 - m0) - (p1 - p0)) * perReading,
                double((a1 - a0) - (p1 - p0)) * perReading,
                double((m1 - m0) - (a1 - a0)) * perReading);
    std::printf("  floor: one loopback TCP round (230 bytes out, 4 back) costs the sender %.1f us "
                "above waking alone (%.1f us)\n",
                double((r1 - r0) - (t1 - t0)) * perReading, double(t1 - t0) * perReading);
    std::printf("  readings: %lld in the file, %zu distinct seq at the subscriber\n", lines,
                seqs.size());
    std::printf("  reading -> subscriber: median %.1f ms, p99 %.1f ms, max %.1f ms (%zu)\n",
                lat.median, lat.p99, lat.max, lat.count);
    std::printf("with MQTT / without: %.2f x (target <= 1.25)\n",
                p1 > p0 ? double(m1 - m0) / double(p1 - p0) : 0.0);
    std::string rm = "rm -rf '" + folder + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
