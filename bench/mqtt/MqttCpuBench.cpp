// qyxrec at the sensor's 100 ms interval, side by side in one run: recording to a file alone,
// and recording to a file and publishing to a Mosquitto broker on this machine. Prints the CPU
// of each in the steady state, their ratio (target <= 1.25), and how long a reading takes
// from the recorder to a subscriber (p99 target < 20 ms; readings carry their time to the
// millisecond, so each figure may be up to 1 ms high).
// QYX_MQTT_BENCH_SECONDS sets the length (60 by default).
#include "bench/mqtt/BenchMqtt.h"

#include <set>

using namespace mqttbench;

int main() {
    const char* env = std::getenv("QYX_MQTT_BENCH_SECONDS");
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 60;
    const std::string folder = TempFolder("qyx-mqtt-bench");
    TBroker broker(folder);
    broker.Start();
    TSubscriber subscriber(broker.Port(), "qyx/bench/#");

    std::string ptyPlain, ptyMqtt;
    TChild simPlain = StartSim(QYSIM_PATH, ptyPlain);
    TChild simMqtt = StartSim(QYSIM_PATH, ptyMqtt);
    const std::string duration = std::to_string(seconds) + "s";
    const auto start = std::chrono::steady_clock::now();
    TChild plain = Spawn({QYXREC_PATH, "--port", ptyPlain, "--out", folder + "/plain.csv",
                          "--duration", duration, "--interval", "100"},
                         false, folder + "/plain.err");
    TChild mqtt = Spawn({QYXREC_PATH, "--port", ptyMqtt, "--out", folder + "/mqtt.csv",
                         "--duration", duration, "--interval", "100", "--mqtt", broker.Url(),
                         "--mqtt-topic", "qyx/bench/a", "--mqtt-spool", folder + "/spool"},
                        false, folder + "/mqtt.err");
    const auto steadyFrom = std::chrono::seconds(5);
    const auto steadyTo = std::chrono::seconds(seconds > 7 ? seconds - 1 : 6);
    std::this_thread::sleep_until(start + steadyFrom);
    const long long p0 = RunNanoseconds(plain.pid), m0 = RunNanoseconds(mqtt.pid),
                    b0 = RunNanoseconds(broker.Pid());
    std::this_thread::sleep_until(start + steadyTo);
    const long long p1 = RunNanoseconds(plain.pid), m1 = RunNanoseconds(mqtt.pid),
                    b1 = RunNanoseconds(broker.Pid());
    const int plainStatus = WaitFor(plain.pid), mqttStatus = WaitFor(mqtt.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Stop(simPlain.pid);
    Stop(simMqtt.pid);
    if (!WIFEXITED(plainStatus) || WEXITSTATUS(plainStatus) != 0 || !WIFEXITED(mqttStatus) ||
        WEXITSTATUS(mqttStatus) != 0) {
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
    const TSummary lat = Summarise(latencies);
    std::printf("qyxrec at 100 ms for %d s, steady state %lld s to %lld s\n", seconds,
                (long long)steadyFrom.count(), (long long)steadyTo.count());
    std::printf("  without MQTT      %7.3f %% of a core\n", plainShare);
    std::printf("  with MQTT         %7.3f %% of a core\n", mqttShare);
    std::printf("  mosquitto         %7.3f %% of a core\n", 100.0 * double(b1 - b0) / steadyNs);
    std::printf("  readings: %lld in the file, %zu distinct seq at the subscriber\n", lines,
                seqs.size());
    std::printf("  reading -> subscriber: median %.1f ms, p99 %.1f ms, max %.1f ms (%zu)\n",
                lat.median, lat.p99, lat.max, lat.count);
    std::printf("with MQTT / without: %.2f x (target <= 1.25)\n",
                p1 > p0 ? double(m1 - m0) / double(p1 - p0) : 0.0);
    std::string rm = "rm -rf '" + folder + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
