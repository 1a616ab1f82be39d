// The serial component inside the Qt application: its waits run the event loop without keeping
// a core busy, and an exception on a serial worker reaches the error box on the window's thread.
#include "platform/CommHostQt.h"
#include "tests/comm/PtyTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

using commtest::Bytes;
using commtest::PtyPair;
using namespace std::chrono_literals;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Wall and process CPU time of f. The bound below is generous for a shared machine: a wait
// that spins uses about as much CPU as wall time, one that sleeps almost none.
struct TCost {
    double Wall = 0;
    double Cpu = 0;
};
// The share also goes into the test report (--gtest_output=xml) as a figure.
template <typename F> TCost Measure(F&& f) {
    const double cpu0 = commtest::ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    f();
    const TCost cost{Seconds(std::chrono::steady_clock::now() - start),
                     commtest::ProcessCpuSeconds() - cpu0};
    testing::Test::RecordProperty("CpuPerWallPercent", int(100 * cost.Cpu / cost.Wall + 0.5));
    return cost;
}

class CommHostQt : public testing::Test {
protected:
    void SetUp() override {
        commtest::PrepareComm(Comm, Pty);
        Comm.QueueOut = 1000;
    }
    void TearDown() override { Comm.Close(); }
    PtyPair Pty;
    TCommHostQt Host;
    TComm Comm;
};

TEST_F(CommHostQt, SendBreakRunsTheEventLoopWithoutSpinning) {
    Comm.Open();
    bool timerRan = false;
    QTimer::singleShot(100, [&] { timerRan = true; });
    const TCost cost = Measure([&] { Comm.SendBreak(); });
    EXPECT_GE(cost.Wall, 0.5);
    EXPECT_TRUE(timerRan) << "the event loop did not run during the break";
    EXPECT_LT(cost.Cpu, 0.5 * cost.Wall) << "CPU " << cost.Cpu << " s in " << cost.Wall << " s";
    Comm.Puts("after");
    EXPECT_EQ(Pty.Receive(5), (Bytes{'a', 'f', 't', 'e', 'r'}));
}

TEST_F(CommHostQt, WriteWaitingForRoomRunsTheEventLoopWithoutSpinning) {
    Comm.Open();
    // The peer reads nothing: the pty and both buffers fill, then Write waits for room until a
    // timer of the event loop closes the port.
    QTimer::singleShot(600, [&] { Comm.Close(); });
    const Bytes frame = commtest::Pattern(1000);
    int writes = 0;
    const TCost cost = Measure([&] {
        while (Comm.IsOpen() && writes < 100000) {
            Comm.Write(frame.data(), uint32_t(frame.size()));
            ++writes;
        }
    });
    EXPECT_FALSE(Comm.IsOpen()) << "no Write ever waited";
    EXPECT_GE(cost.Wall, 0.5);
    EXPECT_LT(cost.Cpu, 0.5 * cost.Wall) << "CPU " << cost.Cpu << " s in " << cost.Wall << " s";
}

// An answering receive handler runs Write on the serial worker, where there is no event loop to
// run: the wait must sleep there, and Close must still end it.
TEST_F(CommHostQt, AReceiveHandlerWaitingForRoomSleepsAndCloseEndsIt) {
    std::atomic<bool> answering{false};
    std::atomic<bool> done{false};
    Comm.OnCommReceive = [&](TComm* sender, char*, uint32_t) {
        answering = true;
        const Bytes frame = commtest::Pattern(1000);
        for (int i = 0; i < 300; ++i)
            sender->Write(frame.data(), uint32_t(frame.size()));
        done = true;
    };
    Comm.Open();
    Pty.Send("?", 1);
    ASSERT_TRUE(commtest::WaitUntil([&] { return answering.load(); }));
    std::this_thread::sleep_for(100ms); // the pty fills within this
    EXPECT_FALSE(done) << "the handler never had to wait";
    const TCost cost = Measure([] { std::this_thread::sleep_for(500ms); });
    EXPECT_LT(cost.Cpu, 0.5 * cost.Wall) << "CPU " << cost.Cpu << " s in " << cost.Wall << " s";

    auto closing = std::async(std::launch::async, [&] { Comm.Close(); });
    const bool closed = closing.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(closed) << "Close hangs while the handler waits for room";
    if (!closed)
        Host.SetTerminated(); // lets the handler go so the test can end
    closing.wait();
    EXPECT_TRUE(done);
}

struct TReportCase {
    const char* What;
    std::function<void(TComm*)> Fail; // runs in the receive handler
    QString Box;
};

TEST_F(CommHostQt, AWorkerExceptionReachesTheErrorBoxOnTheWindowThread) {
    const TReportCase cases[] = {
        {"a message without full stop", [](TComm*) { throw std::runtime_error("handler failed"); },
         QStringLiteral("handler failed.")},
        {"the component's own error, which has its full stop",
         [](TComm* sender) {
             const Bytes tooLong = commtest::Pattern(sender->QueueOut + 1);
             sender->Write(tooLong.data(), uint32_t(tooLong.size()));
         },
         QString::fromUtf8("送信データ長が長すぎます.")},
        {"something that is not an exception class", [](TComm*) { throw 7; },
         QStringLiteral("Unknown exception in the serial receive worker.")},
    };
    for (const TReportCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMessageBoxRecorder boxes;
        std::vector<bool> onWindowThread;
        boxes.Answer = [&](const TMessageRequest&) {
            onWindowThread.push_back(QThread::currentThread() == qApp->thread());
            return TMsgResult::Ok;
        };
        Comm.OnCommReceive = [&](TComm* sender, char*, uint32_t) { c.Fail(sender); };
        Comm.Open();
        Pty.Send("!", 1);
        ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }));
        Pump(50); // one box per exception
        Comm.Close();
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text, c.Box);
        EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("QYX Control"));
        EXPECT_EQ(boxes.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(boxes.Boxes[0].Buttons, TMsgButtons::Ok);
        EXPECT_EQ(onWindowThread, std::vector<bool>{true});
    }
}

} // namespace
