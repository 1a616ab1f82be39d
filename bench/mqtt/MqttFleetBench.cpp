// Ten qyxrec against one Mosquitto broker on this machine, each with a qysim of its own, at the
// sensor's 100 ms interval. Prints whether every reading of every recorder reached a
// subscriber of all of them, and the CPU of the broker and of each recorder.
// QYX_MQTT_BENCH_SECONDS sets the length (60 by default), QYX_MQTT_FLEET the count (10).
#include "bench/mqtt/BenchMqtt.h"

#include <map>
#include <set>

using namespace mqttbench;

// Delivery is judged by comparing the rows in each recorder's file with the distinct seq numbers
// the subscriber saw. CPU is the difference of two readings taken inside the run, so start-up and
// shutdown stay out of it.
int main() {
    const char* env = std::getenv("QYX_MQTT_BENCH_SECONDS");
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 60;
    const char* fleetEnv = std::getenv("QYX_MQTT_FLEET");
    const int fleet = fleetEnv && std::atoi(fleetEnv) > 0 ? std::atoi(fleetEnv) : 10;
    const std::string folder = TempFolder("qyx-mqtt-fleet");
    TBroker broker(folder);
    broker.Start();
    // Connects before any recorder is started, because the broker does not keep ordinary messages
    // for a subscriber it has not met.
    TSubscriber subscriber(broker.Port(), "qyx/fleet/#");
    std::vector<TChild> sims, recs;
    for (int i = 0; i < fleet; ++i) {
        std::string pty;
        sims.push_back(StartSim(QYSIM_PATH, pty));
        const std::string n = std::to_string(i);
        // Each recorder needs its own client id, since a broker drops the older connection when a
        // second one uses the same id. The spool, the topic and the files are separate too.
        recs.push_back(
            Spawn({QYXREC_PATH, "--port", pty, "--out", folder + "/rec" + n + ".csv", "--interval",
                   "100", "--duration", std::to_string(seconds) + "s", "--mqtt", broker.Url(),
                   "--mqtt-topic", "qyx/fleet/rec" + n, "--mqtt-client-id", "fleet-" + n,
                   "--mqtt-spool", folder + "/spool" + n},
                  false, folder + "/rec" + n + ".err"));
    }
    const auto start = std::chrono::steady_clock::now();
    const auto steadyFrom = std::chrono::seconds(5);
    // A 60 s run is measured from 5 s to 59 s, a window of 54 s that closes before the recorders
    // finish.
    const auto steadyTo = std::chrono::seconds(seconds > 7 ? seconds - 1 : 6);
    std::this_thread::sleep_until(start + steadyFrom);
    std::vector<long long> r0, r1;
    for (const TChild& r : recs)
        r0.push_back(RunNanoseconds(r.pid));
    const long long b0 = RunNanoseconds(broker.Pid());
    std::this_thread::sleep_until(start + steadyTo);
    // Must come before WaitFor below: once a recorder is reaped, its pid no longer names it.
    for (const TChild& r : recs)
        r1.push_back(RunNanoseconds(r.pid));
    const long long b1 = RunNanoseconds(broker.Pid());
    int failed = 0;
    for (const TChild& r : recs) {
        // No signal is sent, as the recorders end by themselves after their duration.
        const int status = WaitFor(r.pid);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Gives the last messages time to pass through the broker before the list is copied.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Only now, so that no recorder loses its terminal while it still records.
    for (const TChild& s : sims)
        Stop(s.pid);

    std::map<std::string, std::set<long long>> seqs;
    size_t readings = 0;
    for (const TMessage& m : subscriber.Messages()) {
        // "/reading" has 8 characters; the size test keeps the subtraction from wrapping on
        // shorter topics. The filter lets other topics under qyx/fleet in as well.
        if (m.topic.size() > 8 && m.topic.compare(m.topic.size() - 8, 8, "/reading") == 0) {
            // QoS 1 may deliver a message twice. The set keeps each seq once, while readings
            // counts every arrival.
            seqs[m.topic].insert(JsonNumber(m.payload, "seq"));
            ++readings;
        }
    }
    const double steadyNs = double(std::chrono::nanoseconds(steadyTo - steadyFrom).count());
    std::printf("%d qyxrec at 100 ms against one broker for %d s (%d ended with an error)\n", fleet,
                seconds, failed);
    long long rowsAll = 0, deliveredAll = 0;
    double cpuAll = 0;
    for (int i = 0; i < fleet; ++i) {
        const std::string n = std::to_string(i);
        // Starts at -1 so that the file's first line is not counted: 601 lines make 600 rows.
        long long rows = -1;
        std::ifstream f(folder + "/rec" + n + ".csv");
        for (std::string l; std::getline(f, l);)
            ++rows;
        // Creates an empty set for a recorder from which nothing came, hence the empty test before
        // begin and rbegin are read.
        const auto& s = seqs["qyx/fleet/rec" + n + "/reading"];
        // Distinct numbers that start at 1 and end at their own count have no hole: 1, 2, 4 ends
        // at 4 but holds only 3.
        const bool whole = !s.empty() && *s.begin() == 1 && *s.rbegin() == (long long)s.size();
        // Both sides are nanoseconds: 540 ms of CPU in a 54 s window is 1 % of a core.
        const double share = 100.0 * double(r1[size_t(i)] - r0[size_t(i)]) / steadyNs;
        cpuAll += share;
        rowsAll += rows;
        deliveredAll += (long long)s.size();
        std::printf("  rec%-2d %5lld rows, %5zu delivered%s, %6.3f %% of a core\n", i, rows,
                    s.size(), whole ? "" : " (GAPS)", share);
    }
    std::printf("  all    %5lld rows, %5lld delivered (%zu messages with duplicates), recorders "
                "%.3f %% of a core together\n",
                rowsAll, deliveredAll, readings, cpuAll);
    std::printf("  mosquitto %.3f %% of a core for %.0f messages/s\n",
                100.0 * double(b1 - b0) / steadyNs, double(fleet) * 10.0);
    std::printf("every reading delivered: %s\n", rowsAll == deliveredAll ? "yes" : "NO");
    std::string rm = "rm -rf '" + folder + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
