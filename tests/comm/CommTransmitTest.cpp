// The transmit direction: Write limits, order, purge, break, the transmit event, FlowBug.
#include "tests/comm/PtyTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace commtest;

namespace {

class CommTransmit : public testing::Test {
protected:
    void Open() {
        PrepareComm(Comm, Pty);
        Comm.Open();
    }
    PtyPair Pty;
    TComm Comm;
};

// A numbered frame of n bytes: its index in the first four, then a fill derived from it.
Bytes Frame(uint32_t index, size_t n) {
    Bytes f(n);
    std::memcpy(f.data(), &index, 4);
    for (size_t i = 4; i < n; ++i)
        f[i] = uint8_t(index * 31 + i);
    return f;
}

// Writes frames (the peer reads nothing) until a Write has waited for room for a while, so the
// pty is full and the worker is stuck on a block; the host then ends that Write. Returns the
// frames that were accepted.
std::vector<Bytes> FillUntilWriteWaits(TComm& comm, RecordingHost& host, size_t frameSize) {
    std::vector<Bytes> accepted;
    int passes = 0;
    bool ended = false;
    host.OnProcessMessages = [&] {
        if (++passes > 50) {
            host.SetTerminated(true);
            ended = true;
        }
    };
    for (uint32_t i = 0; !ended && i < 1000000; ++i) {
        Bytes f = Frame(i, frameSize);
        passes = 0;
        comm.Write(f.data(), uint32_t(f.size()));
        if (!ended)
            accepted.push_back(std::move(f));
    }
    host.OnProcessMessages = nullptr;
    host.SetTerminated(false);
    return accepted;
}

Bytes Join(const std::vector<Bytes>& parts, size_t from = 0) {
    Bytes out;
    for (size_t i = from; i < parts.size(); ++i)
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    return out;
}

TEST_F(CommTransmit, EveryByteValueAndA64KiBBurstGoOutIntactAndInOrder) {
    Open();
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = uint8_t(i);
    Comm.Write(all.data(), 256);
    EXPECT_EQ(Pty.Receive(256), all);

    const Bytes burst = Pattern(64 * 1024, 9);
    Bytes got;
    std::thread reader([&] { got = Pty.Receive(burst.size(), 20s); });
    for (size_t at = 0; at < burst.size(); at += 4096)
        Comm.Write(burst.data() + at, 4096);
    reader.join();
    EXPECT_EQ(got, burst);
}

TEST_F(CommTransmit, WriteTakesUpToQueueOutBytesAndNothingForZero) {
    Comm.QueueOut = 64;
    Open();
    const Bytes exact = Pattern(64, 5);
    Comm.Write(exact.data(), 64);
    EXPECT_EQ(Pty.Receive(64), exact);

    const Bytes tooLong = Pattern(65, 6);
    try {
        Comm.Write(tooLong.data(), 65);
        FAIL() << "accepted";
    } catch (const ECommError& e) {
        EXPECT_STREQ(e.what(), "送信データ長が長すぎます.");
        EXPECT_EQ(e.Errno(), EMSGSIZE);
    }
    Comm.Write(tooLong.data(), 0);
    EXPECT_TRUE(Pty.ReceiveFor(100ms).empty());
    Comm.Puts("ok");
    EXPECT_EQ(Pty.Receive(2), (Bytes{'o', 'k'}));
}

TEST_F(CommTransmit, ARaisedQueueOutDoesNotWritePastTheBuffersOfOpen) {
    Comm.QueueOut = 32;
    Open();
    Comm.QueueOut = 64;
    const Bytes data = Pattern(40, 1);
    EXPECT_THROW(Comm.Write(data.data(), 40), ECommError);
    Comm.Write(data.data(), 32);
    EXPECT_EQ(Pty.Receive(32), Bytes(data.begin(), data.begin() + 32));
}

TEST_F(CommTransmit, WritesWhileTheWorkerIsBusyGoOutInCallOrder) {
    RecordingHost host;
    Comm.QueueOut = 1000;
    Open();
    // The peer reads nothing yet, so the worker is soon stuck on a block and later frames
    // gather in the other buffer.
    std::vector<Bytes> frames = FillUntilWriteWaits(Comm, host, 100);
    ASSERT_GE(frames.size(), 10u);
    // Two more Writes while the worker is still busy: they wait for room, which the peer now
    // makes by reading.
    Bytes got;
    std::thread reader([&] { got = Pty.ReceiveFor(1500ms); });
    for (uint32_t i = 0; i < 2; ++i) {
        frames.push_back(Frame(uint32_t(frames.size()), 100));
        Comm.Write(frames.back().data(), 100);
    }
    reader.join();
    EXPECT_EQ(got, Join(frames));
}

TEST_F(CommTransmit, TxPurgeDropsTheRestOfTheBlockAndSendsWhatWasQueuedAfterIt) {
    RecordingHost host;
    Comm.QueueOut = 1000;
    Open();
    const std::vector<Bytes> frames = FillUntilWriteWaits(Comm, host, 100);
    ASSERT_GE(frames.size(), 10u);
    Comm.TxPurge();
    Comm.Puts("TAIL");
    const Bytes got = Pty.ReceiveFor(1000ms);

    // The fill buffer held the last ten frames; they and TAIL follow a cut-off prefix.
    Bytes queued = Join(frames, frames.size() - 10);
    queued.insert(queued.end(), {'T', 'A', 'I', 'L'});
    ASSERT_GE(got.size(), queued.size());
    EXPECT_TRUE(std::equal(queued.begin(), queued.end(), got.end() - queued.size()));
    const Bytes before = Join(frames);
    const size_t prefix = got.size() - queued.size();
    EXPECT_LT(prefix, before.size() - 1000) << "nothing of the block was dropped";
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + prefix, before.begin()));
}

TEST_F(CommTransmit, SendBreakHoldsHalfASecondRunningTheMessageLoop) {
    RecordingHost host;
    Open();
    const auto start = std::chrono::steady_clock::now();
    Comm.SendBreak();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_GT(host.Passes(), 0);
    Comm.Puts("after");
    EXPECT_EQ(Pty.Receive(5), (Bytes{'a', 'f', 't', 'e', 'r'}));
}

TEST_F(CommTransmit, TransmitEventFollowsSentBytesOnlyWhenAssignedBeforeOpen) {
    std::atomic<int> events{0};
    Comm.OnCommTransmit = [&](TComm* sender) {
        EXPECT_EQ(sender, &Comm);
        ++events;
    };
    Open();
    Comm.Puts("abc");
    EXPECT_EQ(Pty.Receive(3).size(), 3u);
    EXPECT_TRUE(WaitUntil([&] { return events > 0; }));
    Comm.Close();

    std::atomic<int> late{0};
    Comm.OnCommTransmit = nullptr;
    Comm.Open();
    Comm.OnCommTransmit = [&](TComm*) { ++late; };
    Comm.Puts("def");
    EXPECT_EQ(Pty.Receive(3).size(), 3u);
    std::this_thread::sleep_for(100ms);
    Comm.Close();
    EXPECT_EQ(late, 0);
}

TEST_F(CommTransmit, FlowBugOnAPortWithoutModemLinesEndsTheWorkerAndWriteFillsUp) {
    RecordingHost host;
    const int threads = BaselineThreads();
    Comm.QueueOut = 16;
    Comm.FlowBug = true;
    Comm.CommName = Pty.SlavePath();
    Comm.SetFlowControls({cfRtsCts});
    Comm.Open();
    ASSERT_EQ(CountThreads(), threads + 2);
    Comm.Putch('1');
    // The status read fails, so the transmit worker ends without a report.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threads + 1; }));
    EXPECT_TRUE(host.Reports().empty());

    // Write goes on filling the buffer nobody drains, then waits for room until terminated.
    int accepted = 0;
    host.OnProcessMessages = [&] { host.SetTerminated(true); };
    while (host.Passes() == 0 && accepted < 100) {
        Comm.Putch('x');
        if (host.Passes() == 0)
            ++accepted;
    }
    EXPECT_EQ(accepted, 16); // the first byte sits in the other buffer, which the worker took
    EXPECT_TRUE(Pty.ReceiveFor(100ms).empty());
    const auto start = std::chrono::steady_clock::now();
    Comm.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threads; }));
}

} // namespace
