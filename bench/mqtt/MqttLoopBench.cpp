// How to drive libmosquitto in qyxrec: from the recorder's event loop (the socket on
// notifiers, as TMqttLink does), or on the library's own thread (mosquitto_loop_start, its
// acknowledgements handed to the event loop, where the spool is). Each way runs in a process
// of its own, side by side, publishing one 230-byte QoS 1 message every 100 ms to a broker on
// this machine, next to a process that only wakes on the same timer. Prints each one's CPU per
// message above that floor. QYX_MQTT_BENCH_SECONDS sets the length (30 by default).
#include "bench/mqtt/BenchMqtt.h"
#include "mqtt/MqttLink.h"
#include "platform/CrossThreadCall.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>

using namespace mqttbench;

namespace {

const std::string Payload(230, 'x');

// With live set, each tick collects acknowledgements just before it publishes the next message;
// without it the tick only publishes. The rest is the same for both, so their CPU differs by that
// choice alone.
int RunEventLoop(int port, bool live, int seconds) {
    // QCoreApplication keeps references to argc and argv, so they must live as long as app does.
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TMqttLinkConfig config;
    config.broker = {false, "127.0.0.1", port};
    config.clientId = live ? "bench-event-live" : "bench-event-wake";
    TMqttLink link(config);
    long acked = 0;
    // One call may report several ids, so their number is added and not 1.
    link.OnAcked = [&](const std::vector<int>& ids) { acked += long(ids.size()); };
    link.Connect();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (live)
            link.PollAcks();
        link.Publish("bench/loop", Payload, false, live);
    });
    tick.start(100);
    QTimer::singleShot(seconds * 1000, [&] { app.quit(); });
    app.exec();
    link.Close(std::chrono::seconds(1), [] { return true; });
    // Standard output is how the result gets back: the parent reads this one line as the count.
    // Printing after Close includes acknowledgements reported while closing.
    std::printf("%ld\n", acked);
    return 0;
}

int RunThread(int port, int seconds) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    mosquitto_lib_init();
    // Declared before the client, and still alive when mosquitto_destroy has run, because the
    // callback reaches it through a bare pointer.
    struct TState {
        TCrossThreadCall calls;
        long acked = 0;
    } state;
    mosquitto* m = mosquitto_new("bench-thread", false, &state);
    // Turns off Nagle's algorithm, which could hold back a small message until earlier data is
    // acknowledged.
    mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
    // For QoS 1 this is called when the broker's acknowledgement is in, on the library's thread.
    // Posting the increment keeps acked on one thread, so it needs no lock or atomic.
    mosquitto_publish_callback_set(m, [](mosquitto*, void* s, int) {
        auto* st = static_cast<TState*>(s);
        // The spool is the event loop's: the acknowledgement goes there.
        st->calls.Post([st] { ++st->acked; });
    });
    mosquitto_connect(m, "127.0.0.1", port, 20);
    mosquitto_loop_start(m);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        mosquitto_publish(m, nullptr, "bench/loop", int(Payload.size()), Payload.data(), 1, false);
    });
    tick.start(100);
    QTimer::singleShot(seconds * 1000, [&] { app.quit(); });
    app.exec();
    // After the disconnect the thread can end; loop_stop joins it, and destroying the client
    // earlier would pull it from under that thread.
    mosquitto_disconnect(m);
    mosquitto_loop_stop(m, false);
    mosquitto_destroy(m);
    std::printf("%ld\n", state.acked);
    return 0;
}

// The same application and the same 100 ms timer with no MQTT at all, so its CPU is what the
// others are measured against. It prints its ticks because the parent expects a line from each
// child.
int RunIdle(int seconds) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTimer tick;
    long ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    QTimer::singleShot(seconds * 1000, [&] { app.quit(); });
    app.exec();
    std::printf("%ld\n", ticks);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Makes Qt use its own Unix event dispatcher instead of GLib's. It is read when the
    // application object is made, so it has to be set before the Run functions.
    qputenv("QT_NO_GLIB", "1");
    // Three arguments mean a child started by the loop below: mode, port, seconds. A mode that
    // matches none of the names, "idle" among them, runs the bare timer.
    if (argc == 4) {
        const std::string mode = argv[1];
        const int port = std::atoi(argv[2]), seconds = std::atoi(argv[3]);
        if (mode == "event-live")
            return RunEventLoop(port, true, seconds);
        if (mode == "event-wake")
            return RunEventLoop(port, false, seconds);
        if (mode == "thread")
            return RunThread(port, seconds);
        return RunIdle(seconds);
    }
    const char* env = std::getenv("QYX_MQTT_BENCH_SECONDS");
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 30;
    // QYX_MQTT_BENCH_ROUNDS sets how often the comparison is repeated, 3 times by default.
    const char* roundsEnv = std::getenv("QYX_MQTT_BENCH_ROUNDS");
    const int rounds = roundsEnv && std::atoi(roundsEnv) > 0 ? std::atoi(roundsEnv) : 3;
    const std::string folder = TempFolder("qyx-mqtt-loop");
    TBroker broker(folder);
    broker.Start();
    // Index 0 must stay the idle mode: the sums below take it as the floor and start the others at
    // 1. Both arrays share this order.
    const char* modes[] = {"idle", "event-live", "event-wake", "thread"};
    const char* names[] = {"timer alone (floor)", "event loop, acks read with the next message",
                           "event loop, a wake-up per ack", "library thread, acks posted"};
    std::vector<double> above[4];
    std::printf("libmosquitto driven at 100 ms, %d rounds of %d s, CPU per message above the "
                "floor (us)\n",
                rounds, seconds);
    for (int round = 0; round < rounds; ++round) {
        TChild children[4];
        // All four run at once, so whatever else loads the machine touches each of them in the
        // same round.
        for (int i = 0; i < 4; ++i)
            children[i] =
                Spawn({argv[0], modes[i], std::to_string(broker.Port()), std::to_string(seconds)},
                      true, "/dev/null");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        long long start[4], end[4];
        for (int i = 0; i < 4; ++i)
            start[i] = RunNanoseconds(children[i].pid);
        // The children get 2 s to start, and the window closes about 1 s before they quit: with 30
        // s it lasts 27 s.
        std::this_thread::sleep_for(std::chrono::seconds(seconds - 3));
        for (int i = 0; i < 4; ++i)
            end[i] = RunNanoseconds(children[i].pid);
        long counts[4];
        for (int i = 0; i < 4; ++i) {
            // Blocks until the child prints its count at the end of its run, so the wait that
            // follows is short.
            counts[i] = std::atol(ReadLine(children[i].out).c_str());
            WaitFor(children[i].pid);
        }
        const double messages = (seconds - 3) * 10.0;
        // Nanoseconds to microseconds, then per message: 27 ms of CPU over 27 s, or 270 messages,
        // is 100 us.
        const double floor = double(end[0] - start[0]) / 1000.0 / messages;
        std::printf("  round %d: floor %.1f us;", round + 1, floor);
        for (int i = 1; i < 4; ++i) {
            // The floor comes from the same round, so a child with 54 ms in that window stands at
            // 200 - 100 = 100 us.
            above[i].push_back(double(end[i] - start[i]) / 1000.0 / messages - floor);
            std::printf(" %.1f (%ld acked)", above[i].back(), counts[i]);
        }
        std::printf("\n");
    }
    for (int i = 1; i < 4; ++i) {
        // The median over the rounds keeps one disturbed round from deciding the figure; of 3 it
        // is the middle one.
        const TSummary s = Summarise(above[i]);
        std::printf("  %-45s median %7.1f us per message above the floor\n", names[i], s.median);
    }
    std::string rm = "rm -rf '" + folder + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
