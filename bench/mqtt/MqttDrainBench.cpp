// The spool's drain after an outage: a spool that holds about 6 000 readings (ten minutes at
// 100 ms: most of them written here beforehand, in the recorder's own format, the rest by a
// qyxrec that records while the broker is away for 10 s), then the broker back. Prints how
// long the backlog takes to reach a subscriber (target < 5 s) and how late the readings taken
// meanwhile arrive (target: within 1 s), and whether the recording file missed any.
// QYX_MQTT_DRAIN_READINGS sets the backlog (6000 by default).
#include "bench/mqtt/BenchMqtt.h"
#include "mqtt/Spool.h"
#include "mqtt/Topics.h"

#include <QString>

using namespace mqttbench;
using Clock = std::chrono::system_clock;

int main() {
    const char* env = std::getenv("QYX_MQTT_DRAIN_READINGS");
    const int backlog = env && std::atoi(env) > 0 ? std::atoi(env) : 6000;
    const std::string folder = TempFolder("qyx-mqtt-drain");
    const std::string spoolDir = folder + "/spool";
    const auto outage = std::chrono::seconds(10);
    // What a qyxrec would have spooled before: the readings of ten minutes ago.
    const int written = std::max(0, backlog - 150);
    {
        TSpool spool(spoolDir, 256ull << 20);
        const auto start = Clock::now() - std::chrono::milliseconds(100) * backlog;
        for (int i = 0; i < written; ++i) {
            TReading r;
            r.time = std::chrono::time_point_cast<std::chrono::milliseconds>(
                start + std::chrono::milliseconds(100) * i);
            r.raw = int16_t(i % 500);
            r.volts = r.raw * 10;
            r.text = QString::number(r.volts) + "V";
            r.distance = 10;
            if (!spool.Append(ReadingPayload(r, uint64_t(i + 1), "earlier"))) {
                std::fprintf(stderr, "cannot fill the spool: %s\n", spool.Error().c_str());
                return 1;
            }
        }
    }
    TBroker broker(folder);
    std::string pty;
    TChild sim = StartSim(QYSIM_PATH, pty);
    TChild rec =
        Spawn({QYXREC_PATH, "--port", pty, "--out", folder + "/run.csv", "--interval", "100",
               "--mqtt", broker.Url(), "--mqtt-topic", "qyx/bench/drain", "--mqtt-spool", spoolDir},
              false, folder + "/qyxrec.err");
    std::this_thread::sleep_for(outage);
    broker.Start();
    TSubscriber subscriber(broker.Port(), "qyx/bench/drain/reading");
    // Until the recorder's next try has found the broker and the backlog is through.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until && subscriber.Count() < size_t(backlog) + 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Stop(rec.pid);
    Stop(sim.pid);

    const std::vector<TMessage> messages = subscriber.Messages();
    if (messages.empty()) {
        std::fprintf(stderr, "nothing arrived (see %s)\n", folder.c_str());
        return 1;
    }
    const Clock::time_point connected = messages.front().at;
    // The backlog: what was taken before the connection came.
    Clock::time_point drained = connected;
    size_t backlogCount = 0;
    std::vector<double> liveDuringDrain, liveAfter;
    long long lastEarlier = 0, lastRun = 0;
    bool ordered = true;
    for (const TMessage& m : messages) {
        const auto taken = IsoTime(JsonText(m.payload, "time"));
        const long long seq = JsonNumber(m.payload, "seq");
        const bool earlier = JsonText(m.payload, "run") == "earlier";
        long long& last = earlier ? lastEarlier : lastRun;
        ordered = ordered && seq == last + 1 && (!earlier || lastRun == 0);
        last = seq;
        if (taken < connected - std::chrono::milliseconds(200)) {
            ++backlogCount;
            drained = m.at;
        }
    }
    for (const TMessage& m : messages) {
        const auto taken = IsoTime(JsonText(m.payload, "time"));
        if (taken < connected - std::chrono::milliseconds(200))
            continue;
        const double late = std::chrono::duration<double, std::milli>(m.at - taken).count();
        (taken <= drained ? liveDuringDrain : liveAfter).push_back(late);
    }
    long long rows = -1;
    {
        std::ifstream f(folder + "/run.csv");
        for (std::string l; std::getline(f, l);)
            ++rows;
    }
    const TSummary during = Summarise(liveDuringDrain), after = Summarise(liveAfter);
    std::printf("spool drain: %zu readings waited (%d written before, the rest during a %lld s "
                "outage)\n",
                backlogCount, written, (long long)outage.count());
    std::printf("  drained in %.2f s after the connection (target < 5 s), %.0f readings/s\n",
                std::chrono::duration<double>(drained - connected).count(),
                double(backlogCount) /
                    std::max(1e-3, std::chrono::duration<double>(drained - connected).count()));
    std::printf("  readings taken during the drain: %zu, arrived after median %.0f ms, "
                "max %.0f ms (target < 1000 ms)\n",
                during.count, during.median, during.max);
    std::printf("  readings after it: %zu, p99 %.1f ms\n", after.count, after.p99);
    std::printf("  every message in order, each run counting up by one: %s; %lld rows in the "
                "file, %lld readings of this run at the broker\n",
                ordered ? "yes" : "NO", rows, lastRun);
    std::string rm = "rm -rf '" + folder + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
