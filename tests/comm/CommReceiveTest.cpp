// The receive direction: what OnCommReceive gets, Read without a handler, hang-up.
#include "tests/comm/PtyTestSupport.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace commtest;

namespace {

// Sends bytes from the master side of a pseudo-terminal and checks what a TComm on the other side
// makes of them. They come out by two routes: as chunks given to OnCommReceive by the receive
// worker, or through Read when no handler is set. Since the worker is another thread, the tests
// wait for a condition before they compare, and small subclasses hold or fail its calls at a
// chosen point. In the fixture Comm is declared last and so destroyed first, while the recorder
// and the terminal it uses still exist.
class CommReceive : public testing::Test {
protected:
    // The handler is in place before Open starts the worker, so no byte can arrive without it.
    // Tests that need another handler, or none, call PrepareComm and Open themselves.
    void OpenWithRecorder() {
        PrepareComm(Comm, Pty);
        Comm.OnCommReceive = Rx.Handler();
        Comm.Open();
    }
    PtyPair Pty;
    ChunkRecorder Rx;
    TComm Comm;
};

TEST_F(CommReceive, EveryByteValueArrivesIntactAndInOrder) {
    OpenWithRecorder();
    // All 256 values include those a terminal might act on, such as 0x00, 0x03, 0x0D, 0x11 and
    // 0x13.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = uint8_t(i);
    Pty.Send(all);
    ASSERT_TRUE(Rx.WaitForSize(256));
    EXPECT_EQ(Rx.All(), all);
    EXPECT_TRUE(Rx.EveryChunkZeroTerminated());
}

TEST_F(CommReceive, A64KiBBurstArrivesIntactAndInOrder) {
    OpenWithRecorder();
    const Bytes burst = Pattern(64 * 1024, 7);
    Pty.Send(burst);
    ASSERT_TRUE(Rx.WaitForSize(burst.size(), 10s));
    // The stream may be cut into chunks anywhere, so the joined bytes are compared and not the
    // chunks.
    EXPECT_EQ(Rx.All(), burst);
    EXPECT_TRUE(Rx.EveryChunkZeroTerminated());
    for (const Bytes& chunk : Rx.Chunks())
        EXPECT_GE(chunk.size(), 1u);
}

TEST_F(CommReceive, RandomChunksOfAStreamAreDeliveredOnceInOrder) {
    OpenWithRecorder();
    const Bytes stream = Pattern(20000, 3);
    // A fixed seed gives the same sizes and pauses on each run.
    std::mt19937 rng(42);
    size_t at = 0;
    while (at < stream.size()) {
        // Gives 1 to 700 bytes, cut to what is left: at 19900 of 20000 it is at most 100. It is
        // never 0, so the loop always moves on.
        const size_t n = std::min<size_t>(stream.size() - at, 1 + rng() % 700);
        Pty.Send(stream.data() + at, n);
        at += n;
        if (rng() % 4 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
    }
    ASSERT_TRUE(Rx.WaitForSize(stream.size()));
    EXPECT_EQ(Rx.All(), stream);
    EXPECT_TRUE(Rx.EveryChunkZeroTerminated());
}

// Waits until the whole test chunk is in the driver before the base reads it, so the chunk
// boundary is the one the test wrote.
class WholeChunkComm : public TComm {
public:
    // Must close here: once this destructor is done, the worker's virtual call would no longer
    // reach the override, and Expect would be gone.
    ~WholeChunkComm() override { Close(); }
    uint32_t Expect = 0;
    // The result of the wait is ignored, so if the bytes don't come in time the base still runs
    // and the test fails on its comparison instead of hanging.
    void DoCommReceive() override {
        WaitUntil([&] { return Rxlen() >= Expect; });
        TComm::DoCommReceive();
    }
};

TEST(CommReceiveContract, AChunkHoldsExactlySizeRawBytesAndAZeroAfterThem) {
    PtyPair pty;
    WholeChunkComm comm;
    PrepareComm(comm, pty);
    // Set before Open, because the worker reads it without a lock.
    comm.Expect = 4;
    std::mutex lock;
    std::vector<Bytes> raw; // Size + 1 bytes as handed over
    std::vector<size_t> textLength;
    comm.OnCommReceive = [&](TComm* sender, char* buffer, uint32_t size) {
        EXPECT_EQ(sender, &comm);
        std::lock_guard<std::mutex> g(lock);
        // Copies one byte past size to catch the zero that the component adds.
        raw.emplace_back(buffer, buffer + size + 1);
        textLength.push_back(std::strlen(buffer));
    };
    comm.Open();
    const uint8_t chunk[] = {0x31, 0x32, 0x00, 0x33};
    pty.Send(chunk, sizeof chunk);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> g(lock);
        return !raw.empty();
    }));
    // Ends the worker, so the vectors can be read below without the lock.
    comm.Close();
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0], (Bytes{0x31, 0x32, 0x00, 0x33, 0x00}));
    // strlen stops at the zero inside the data and gives 2 where size was 4, so a handler must go
    // by size.
    EXPECT_EQ(textLength[0], 2u);
}

TEST_F(CommReceive, AThrowingHandlerIsReportedAndLaterChunksStillArrive) {
    RecordingHost host;
    PrepareComm(Comm, Pty);
    std::atomic<int> calls{0};
    auto record = Rx.Handler();
    Comm.OnCommReceive = [&](TComm* sender, char* buffer, uint32_t size) {
        // The first chunk throws before it is recorded, so "A" is lost to the recorder and only
        // "BC" shows up in it.
        if (calls++ == 0)
            throw ECommError("handler failed");
        record(sender, buffer, size);
    };
    Comm.Open();
    Pty.Send("A", 1);
    // Waiting for the report keeps "BC" out of the first chunk, where it would be lost along with
    // "A".
    ASSERT_TRUE(WaitUntil([&] { return !host.Reports().empty(); }));
    EXPECT_EQ(host.Reports(), std::vector<std::string>{"handler failed"});
    Pty.Send("BC", 2);
    ASSERT_TRUE(Rx.WaitForSize(2));
    EXPECT_EQ(Rx.All(), (Bytes{'B', 'C'}));
    EXPECT_EQ(host.Reports().size(), 1u);
}

TEST_F(CommReceive, WithoutAHandlerBytesWaitForReadAndCostNoCpu) {
    PrepareComm(Comm, Pty);
    Comm.Open();
    Pty.Send("0123456789", 10);
    ASSERT_TRUE(WaitUntil([&] { return Comm.Rxlen() == 10; }));
    // Untaken bytes must not make the receive worker spin.
    const double cpu0 = ProcessCpuSeconds();
    std::this_thread::sleep_for(500ms);
    // A spinning worker would use about 0.5 s of processor time in this half second, twice the
    // limit.
    EXPECT_LT(ProcessCpuSeconds() - cpu0, 0.25);
    EXPECT_EQ(Comm.Rxlen(), 10u);

    char buf[8] = {};
    EXPECT_EQ(Comm.Read(buf, 6), 6u);
    EXPECT_EQ(std::string(buf, 6), "012345");
    EXPECT_EQ(Comm.Rxlen(), 4u);
    EXPECT_EQ(Comm.Getch(), '6');
    Pty.Send("\xff", 1);
    // Ten bytes less the six from Read and the one from Getch leave three; the new one makes four.
    ASSERT_TRUE(WaitUntil([&] { return Comm.Rxlen() == 4; }));
    EXPECT_EQ(Comm.Read(buf, 4), 4u);
    // 0xff must come through as data, neither stripped to 0x7f nor taken for an end or error mark.
    EXPECT_EQ(std::string(buf, 4), "789\xff");
    EXPECT_EQ(Comm.Rxlen(), 0u);
}

TEST_F(CommReceive, ReadWaitsForEveryRequestedByte) {
    PrepareComm(Comm, Pty);
    Comm.Open();
    std::thread peer([&] {
        for (const char* piece : {"ab", "c", "def"}) {
            std::this_thread::sleep_for(20ms);
            Pty.Send(piece, std::strlen(piece));
        }
    });
    char buf[6] = {};
    // The pieces of 2, 1 and 3 bytes come about 20 ms apart, so Read has to go on waiting twice
    // after it already has something.
    EXPECT_EQ(Comm.Read(buf, 6), 6u);
    peer.join();
    EXPECT_EQ(std::string(buf, 6), "abcdef");
}

TEST_F(CommReceive, ReadReturnsShortWhenTheHostTerminates) {
    RecordingHost host;
    PrepareComm(Comm, Pty);
    Comm.Open();
    Pty.Send("xy", 2);
    ASSERT_TRUE(WaitUntil([&] { return Comm.Rxlen() == 2; }));
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        host.SetTerminated(true);
    });
    char buf[5] = {};
    // Two of the five bytes are there and no more will come, so only the host's termination can
    // end this call.
    const uint32_t got = Comm.Read(buf, 5);
    stopper.join();
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(buf, 2), "xy");
}

TEST_F(CommReceive, RxPurgeDropsWaitingInput) {
    PrepareComm(Comm, Pty);
    Comm.Open();
    Pty.Send("stale", 5);
    // The purge can only drop what has arrived, so "stale" must be in the driver first.
    ASSERT_TRUE(WaitUntil([&] { return Comm.Rxlen() == 5; }));
    Comm.RxPurge();
    EXPECT_EQ(Comm.Rxlen(), 0u);
    Pty.Send("new", 3);
    char buf[3];
    EXPECT_EQ(Comm.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "new");
}

// Holds the receive worker's first Read between the count of the waiting bytes and the read
// itself, so a test can purge in that gap.
class GatedReadComm : public TComm {
public:
    ~GatedReadComm() override { Close(); }
    // The first call stops here with the count the worker chose, and later calls go straight to
    // the base. The wait has a limit, so a test that fails before setting Release can still end.
    uint32_t Read(void* buffer, uint32_t count) override {
        if (Gated.exchange(true))
            return TComm::Read(buffer, count);
        Counted = count;
        Held = true;
        WaitUntil([&] { return Release.load(); }, 10s);
        const uint32_t got = TComm::Read(buffer, count);
        // Stored before FirstDone is set, so whoever sees FirstDone also sees the final result.
        FirstResult = got;
        FirstDone = true;
        return got;
    }
    std::atomic<bool> Gated{false}, Held{false}, Release{false}, FirstDone{false};
    std::atomic<uint32_t> Counted{0}, FirstResult{0};
};

TEST(CommRxPurge, APurgeBetweenTheCountAndTheReadDoesNotHoldBackWhatFollows) {
    for (const bool freshBeforeRead : {false, true}) {
        SCOPED_TRACE(freshBeforeRead ? "fresh bytes before the read" : "fresh bytes after it");
        PtyPair pty;
        // Declared before comm and so destroyed after it, when the worker that calls the handler
        // has been stopped.
        ChunkRecorder rx;
        GatedReadComm comm;
        PrepareComm(comm, pty);
        comm.OnCommReceive = rx.Handler();
        comm.Open();
        pty.Send("old", 3);
        ASSERT_TRUE(WaitUntil([&] { return comm.Held.load(); }));
        EXPECT_EQ(comm.Counted, 3u);
        comm.RxPurge();
        EXPECT_EQ(comm.Rxlen(), 0u);
        if (freshBeforeRead) {
            pty.Send("xy", 2);
            ASSERT_TRUE(WaitUntil([&] { return comm.Rxlen() == 2; }));
        }
        comm.Release = true;
        // Fewer bytes than were counted: the read must not wait for the rest.
        ASSERT_TRUE(WaitUntil([&] { return comm.FirstDone.load(); }))
            << "the read waits for bytes the purge removed";
        // Three bytes were counted and purged. With "xy" already there the read returns 2 of the
        // 3, otherwise 0.
        EXPECT_EQ(comm.FirstResult, freshBeforeRead ? 2u : 0u);
        if (!freshBeforeRead)
            pty.Send("xy", 2);
        ASSERT_TRUE(rx.WaitForSize(2));
        // No empty chunk for the purged read; the reply comes whole.
        EXPECT_EQ(rx.Chunks(), std::vector<Bytes>{Bytes({'x', 'y'})});
        // Shows that the worker goes on as usual after the short read.
        pty.Send("z", 1);
        ASSERT_TRUE(rx.WaitForSize(3));
        EXPECT_EQ(rx.All(), (Bytes{'x', 'y', 'z'}));
    }
}

TEST_F(CommReceive, RxPurgeEndsAPendingReadWithWhatItHas) {
    PrepareComm(Comm, Pty);
    Comm.Open();
    Pty.Send("abc", 3);
    ASSERT_TRUE(WaitUntil([&] { return Comm.Rxlen() == 3; }));
    std::atomic<bool> done{false};
    uint32_t got = 0;
    char buf[10] = {};
    std::thread reader([&] {
        got = Comm.Read(buf, 10);
        done = true;
    });
    // Nothing else reads: once the queue is empty the reader holds the three bytes and waits.
    ASSERT_TRUE(WaitUntil([&] { return Comm.Rxlen() == 0; }));
    // Gives a Read that wrongly returns early the time to do so.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(done);
    Comm.RxPurge();
    const bool ended = WaitUntil([&] { return done.load(); });
    EXPECT_TRUE(ended) << "RxPurge left the read waiting";
    // The thread must be joined in any case, as destroying a joinable std::thread ends the
    // program.
    if (!ended)
        Comm.Close(); // ends the read so the test can finish
    reader.join();
    // The purge drops what waits in the driver, not the bytes Read had already taken.
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST(CommHangUp, PeerHangUpIsReportedOnceAndEndsTheReceiveWorkerWithoutSpinning) {
    RecordingHost host;
    const int threads = BaselineThreads();
    // Held by pointer so that the test can replace the pair and reopen on a new one.
    auto pty = std::make_unique<PtyPair>();
    ChunkRecorder rx;
    TComm comm;
    PrepareComm(comm, *pty);
    comm.OnCommReceive = rx.Handler();
    std::atomic<int> hangUps{0};
    comm.OnCommHangUp = [&](TComm* sender) {
        EXPECT_EQ(sender, &comm);
        ++hangUps;
    };
    comm.Open();
    // An open port runs two threads, one receiving and one transmitting. The counts below follow
    // them as they end, to one and then to none.
    ASSERT_EQ(CountThreads(), threads + 2);
    pty->Send("hi", 2);
    ASSERT_TRUE(rx.WaitForSize(2));
    EXPECT_EQ(hangUps, 0);

    pty->CloseMaster();
    EXPECT_TRUE(WaitUntil([&] { return hangUps == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threads + 1; })) << CountThreads();
    // The transmit worker finds the port gone at its next block and ends too.
    comm.Puts("lost");
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threads; })) << CountThreads();

    const double cpu0 = ProcessCpuSeconds();
    std::this_thread::sleep_for(1s);
    EXPECT_LT(ProcessCpuSeconds() - cpu0, 0.3);
    // A hang-up doesn't close the port: it counts as open until Close, and calls on it must stay
    // harmless.
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.Rxlen(), 0u);
    EXPECT_NO_THROW(comm.Puts("into the void"));
    EXPECT_EQ(hangUps, 1);
    EXPECT_TRUE(host.Reports().empty()) << "a hang-up is an event, not an error";

    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
    pty = std::make_unique<PtyPair>();
    comm.CommName = pty->SlavePath();
    comm.Open();
    pty->Send("again", 5);
    // The recorder still holds the 2 bytes of "hi", so with the 5 of "again" it reaches 7.
    ASSERT_TRUE(rx.WaitForSize(7));
    EXPECT_EQ(rx.All(), (Bytes{'h', 'i', 'a', 'g', 'a', 'i', 'n'}));
    // Closing the port ourselves is no hang-up.
    comm.Close();
    EXPECT_EQ(hangUps, 1);
}

// A component whose next Read fails with a chosen errno, as a read does when the line drops
// between the wait and the read.
class TFailingReadComm : public TComm {
public:
    ~TFailingReadComm() override { Close(); }
    uint32_t Read(void* buffer, uint32_t count) override {
        // The exchange clears the error as it takes it, so one read fails and the next ones reach
        // the base.
        if (const int err = FailWith.exchange(0))
            throw ECommError(SystemErrorText(err), err);
        return TComm::Read(buffer, count);
    }
    std::atomic<int> FailWith{0};
};

TEST(CommHangUp, AReadFailingWithEioOrEnxioIsAHangUpAndAnyOtherFailureAnError) {
    const struct {
        int err;
        bool hangUp;
    } rows[] = {{EIO, true}, {ENXIO, true}, {EINVAL, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(SystemErrorText(row.err));
        RecordingHost host;
        const int threads = BaselineThreads();
        PtyPair pty;
        ChunkRecorder rx;
        TFailingReadComm comm;
        PrepareComm(comm, pty);
        comm.OnCommReceive = rx.Handler();
        std::atomic<int> hangUps{0};
        comm.OnCommHangUp = [&](TComm*) { ++hangUps; };
        // Set before Open so that the worker's very first read is the one that fails. The
        // pseudo-terminal itself stays connected throughout.
        comm.FailWith = row.err;
        comm.Open();
        pty.Send("A", 1);
        if (row.hangUp) {
            ASSERT_TRUE(WaitUntil([&] { return hangUps == 1; }));
            // The receive worker has ended: nothing that arrives later is handed on.
            EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threads + 1; }));
            pty.Send("B", 1);
            // There is no event to wait for when nothing should happen, so a fixed pause gives a
            // stray chunk time to appear.
            std::this_thread::sleep_for(100ms);
            EXPECT_EQ(rx.Size(), 0u);
            EXPECT_TRUE(host.Reports().empty());
        } else {
            ASSERT_TRUE(WaitUntil([&] { return !host.Reports().empty(); }));
            EXPECT_EQ(host.Reports(), std::vector<std::string>{SystemErrorText(row.err)});
            pty.Send("B", 1);
            // One byte is enough, because the failed read left "A" in the driver and it may be
            // handed on before "B" or together with it.
            EXPECT_TRUE(rx.WaitForSize(1)) << "the worker goes on after an error";
            EXPECT_EQ(hangUps, 0);
        }
        comm.Close();
        EXPECT_EQ(hangUps, row.hangUp ? 1 : 0);
    }
}

} // namespace
