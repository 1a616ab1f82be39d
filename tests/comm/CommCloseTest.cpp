// Close while the workers are waiting or busy: it returns promptly and loses nothing that was
// already handed over.
#include "tests/comm/PtyTestSupport.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace commtest;

namespace {

template <typename F> std::chrono::steady_clock::duration Timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::steady_clock::now() - start;
}

TEST(CommClose, ReturnsPromptlyWhileTheReceiveWorkerWaits) {
    PtyPair pty;
    const int threads = BaselineThreads();
    TComm comm;
    PrepareComm(comm, pty);
    comm.OnCommReceive = [](TComm*, char*, uint32_t) {};
    comm.Open();
    std::this_thread::sleep_for(20ms); // let the worker reach its wait
    EXPECT_LT(Timed([&] { comm.Close(); }), 5s);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threads; }));
}

TEST(CommClose, ReturnsPromptlyWhileTheTransmitWorkerWaitsForRoom) {
    PtyPair pty;
    RecordingHost host;
    TComm comm;
    PrepareComm(comm, pty);
    comm.QueueOut = 1000;
    comm.Open();
    // The peer reads nothing: the pty fills, the worker waits with a block, Write finds no room.
    host.OnProcessMessages = [&] { host.SetTerminated(true); };
    const Bytes frame = Pattern(500);
    for (int i = 0; i < 100000 && host.Passes() == 0; ++i)
        comm.Write(frame.data(), uint32_t(frame.size()));
    ASSERT_GT(host.Passes(), 0);
    EXPECT_LT(Timed([&] { comm.Close(); }), 5s);
    EXPECT_FALSE(comm.IsOpen());
}

TEST(CommClose, CloseFromTheMessageLoopEndsAWriteWaitingForRoom) {
    PtyPair pty;
    RecordingHost host;
    TComm comm;
    PrepareComm(comm, pty);
    comm.QueueOut = 1000;
    comm.Open();
    host.OnProcessMessages = [&] { comm.Close(); };
    const Bytes frame = Pattern(1000);
    int writes = 0;
    while (comm.IsOpen() && writes < 100000) {
        comm.Write(frame.data(), uint32_t(frame.size()));
        ++writes;
    }
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(host.Passes(), 1);
    // The component is still usable.
    host.OnProcessMessages = nullptr;
    comm.Open();
    comm.Puts("fresh");
    const Bytes got = pty.ReceiveFor(300ms);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(Bytes(got.end() - 5, got.end()), (Bytes{'f', 'r', 'e', 's', 'h'}));
}

TEST(CommClose, CloseInsideAFloodKeepsEveryByteHandedOverInOrder) {
    PtyPair pty;
    ChunkRecorder rx;
    TComm comm;
    PrepareComm(comm, pty);
    comm.OnCommReceive = rx.Handler();
    comm.Open();

    const Bytes stream = Pattern(4 << 20, 11);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        size_t at = 0;
        while (!stop && at < stream.size()) {
            const ssize_t w = ::write(pty.Master(), stream.data() + at,
                                      std::min<size_t>(4096, stream.size() - at));
            if (w > 0)
                at += size_t(w);
            else
                std::this_thread::sleep_for(100us);
        }
    });
    EXPECT_TRUE(rx.WaitForSize(64 * 1024, 10s)) << rx.Size();
    EXPECT_LT(Timed([&] { comm.Close(); }), 5s);
    stop = true;
    flood.join();

    const Bytes got = rx.All();
    ASSERT_LE(got.size(), stream.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), stream.begin()));
    EXPECT_TRUE(rx.EveryChunkZeroTerminated());
}

TEST(CommClose, WaitsForAReceiveHandlerThatIsRunning) {
    PtyPair pty;
    TComm comm;
    PrepareComm(comm, pty);
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    comm.OnCommReceive = [&](TComm*, char*, uint32_t) {
        inside = true;
        std::this_thread::sleep_for(200ms);
        finished = true;
    };
    comm.Open();
    pty.Send("x", 1);
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    comm.Close();
    EXPECT_TRUE(finished);
}

// An answering receive handler whose peer reads nothing: the pty fills, the handler's Write waits
// for room on the receive worker, and Close, which waits for that worker, must end the wait.
TEST(CommClose, EndsAReceiveHandlerThatWaitsInWriteForRoom) {
    PtyPair pty;
    RecordingHost host;
    TComm comm;
    PrepareComm(comm, pty);
    comm.QueueOut = 1024;
    std::atomic<bool> waiting{false};
    std::atomic<bool> handlerDone{false};
    host.OnProcessMessages = [&] { waiting = true; }; // only Write's room wait runs it
    comm.OnCommReceive = [&](TComm* sender, char*, uint32_t) {
        const Bytes frame = Pattern(1024);
        // Far more than the pty and both buffers hold.
        for (int i = 0; i < 300; ++i)
            sender->Write(frame.data(), uint32_t(frame.size()));
        handlerDone = true;
    };
    comm.Open();
    pty.Send("?", 1);
    ASSERT_TRUE(WaitUntil([&] { return waiting.load(); }));

    auto closing = std::async(std::launch::async, [&] { comm.Close(); });
    const bool closed = closing.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(closed) << "Close hangs while the handler waits for room";
    if (!closed)
        host.SetTerminated(true); // lets the handler go so the test can end
    closing.wait();
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_TRUE(handlerDone);
    EXPECT_TRUE(host.Reports().empty());
}

} // namespace
