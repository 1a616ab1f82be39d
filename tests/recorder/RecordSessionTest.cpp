// qyxrec's run in this process against the simulator behind a by-id style link: a stop that
// comes while a reopened port's settings pass waits for a slow sensor ends the run at once.
#include "recorder/RecordSession.h"

#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop until done() holds (looked at every 5 ms, also from inside the waits the
// run makes) or timeoutMs passes.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    QEventLoop loop;
    bool held = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) {
            held = true;
            loop.quit();
        }
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return held || done();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool HasFrame(const qysim::Simulator& sim, const std::string& bytes) {
    for (const qysim::Frame& f : sim.Frames())
        if (f.bytes == bytes)
            return true;
    return false;
}

class RecordSessionRun : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/qyxrec-session-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        Dir = folder;
        Link = Dir + "/usb-QY_Sensor-if00-port0";
        Out = Dir + "/run.csv";
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    // The simulator behind Link, 100 ms output, and a recorder on Link that notes its end.
    void StartBoth(int reappearAfterMs) {
        qysim::Options o;
        o.initial.interval = 3;
        o.linkPath = Link;
        o.reappearAfterMs = reappearAfterMs;
        Sim = std::make_unique<qysim::Simulator>(o);
        Sim->Start();
        TRecorderOptions r;
        r.port = Link;
        r.out = Out;
        Session = std::make_unique<TRecordSession>(r, [this](int status, const std::string&) {
            Status = status;
            EndedAt = Clock::now();
        });
        Session->Start();
        ASSERT_TRUE(RunUntil([this] { return Count(ReadAll(Out), "\n") >= 4; }, 8000));
    }

    std::string Dir, Link, Out;
    std::unique_ptr<qysim::Simulator> Sim;
    std::unique_ptr<TRecordSession> Session;
    int Status = -1;
    Clock::time_point EndedAt{};
};

TEST_F(RecordSessionRun, AStopWhileAReopenedPortsSettingsPassWaitsEndsAtOnce) {
    StartBoth(200);
    // The sensor comes back slow: every answer 3 s late.
    Sim->SetReplyDelayMs(3000);
    Sim->HangUp();
    Sim->ClearFrames();
    // The stop comes as a signal would, from the event loop, inside whatever waits then.
    Clock::time_point stopped{};
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (Sim->Appearances() == 2 && HasFrame(*Sim, "t\r")) {
            stopper.stop();
            stopped = Clock::now();
            Session->Stop(0);
        }
    });
    stopper.start(5);
    ASSERT_TRUE(RunUntil([this] { return Status >= 0; }, 15000));
    ASSERT_NE(stopped, Clock::time_point{});
    EXPECT_EQ(Status, 0);
    EXPECT_LT(EndedAt - stopped, std::chrono::milliseconds(500));
    // The pass asked its first question and no more; data output was left as it was (on).
    RunUntil([] { return false; }, 300);
    std::string frames;
    for (const qysim::Frame& f : Sim->Frames())
        frames += std::to_string(f.seconds) + " " + f.bytes + "\n";
    ASSERT_EQ(Sim->Frames().size(), 1u) << frames;
    const std::string text = ReadAll(Out);
    EXPECT_EQ(Count(text, "no connection"), 1);
    const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    EXPECT_NE(last.find("no connection"), std::string::npos) << text;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
