// The serial port read by its owner's loop, against pseudo-terminals and real device nodes: it
// refuses what the serial component refuses with the same texts, hands each chunk over on the
// test's own thread, writes and purges, and tells a hang-up once without spinning after it.
#include "platform/LoopSerialPort.h"

#include "comm/Comm.h"
#include "tests/comm/PtyTestSupport.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

namespace {

using commtest::Bytes;
using commtest::PtyPair;

double ThreadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(LoopSerialPort, RefusesWhatTheSerialComponentRefusesWithItsTexts) {
    TTempDir dir(false);
    const std::string file = dir.File("plain.txt");
    WriteFileBytes(file, "not a port\n");
    PtyPair held;
    TPlainHolder minicom(held.SlavePath(), "minicom");
    const std::string rows[] = {"/dev/qyx-no-such-port", file, "/dev/null", dir.Path(),
                                held.SlavePath()};
    for (const std::string& path : rows) {
        SCOPED_TRACE(path);
        TComm comm;
        const auto expected = comm.Open(path);
        ASSERT_TRUE(expected);
        TLoopSerialPort port;
        const auto failure = port.Open(path);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->err, expected->err);
        EXPECT_EQ(failure->reason, expected->reason);
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST(LoopSerialPort, ChunksComeOnTheOwnersThreadAndWritesAndPurgesReachTheLine) {
    PtyPair pty;
    TLoopSerialPort port;
    const auto owner = std::this_thread::get_id();
    std::vector<Bytes> chunks;
    bool offThread = false;
    bool zeroAfterEach = true;
    port.SetReceiveHandler([&](char* bytes, uint32_t size) {
        offThread = offThread || std::this_thread::get_id() != owner;
        zeroAfterEach = zeroAfterEach && bytes[size] == '\0';
        chunks.emplace_back(bytes, bytes + size);
    });
    ASSERT_FALSE(port.Open(pty.SlavePath()));
    ASSERT_TRUE(port.IsOpen());
    // A second open of an open port changes nothing.
    EXPECT_FALSE(port.Open("/dev/null"));

    pty.Send("12\r\n", 4);
    ASSERT_TRUE(WaitUntil([&] { return !chunks.empty(); }, 3000));
    EXPECT_EQ(chunks[0], (Bytes{'1', '2', '\r', '\n'}));
    // A zero byte in the data: the size tells how many came, the text stops at the zero.
    const char withZero[] = {'a', '\0', 'b', '\r'};
    pty.Send(withZero, sizeof withZero);
    ASSERT_TRUE(WaitUntil([&] { return chunks.size() >= 2; }, 3000));
    EXPECT_EQ(chunks[1], (Bytes{'a', '\0', 'b', '\r'}));
    EXPECT_FALSE(offThread);
    EXPECT_TRUE(zeroAfterEach);

    port.Write("d\r", 2);
    EXPECT_EQ(pty.Receive(2), (Bytes{'d', '\r'}));

    // What nobody handed over yet is gone after a purge: only what comes after it arrives.
    pty.Send("99\r\n", 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const size_t before = chunks.size();
    port.RxPurge();
    Pump(50);
    EXPECT_EQ(chunks.size(), before);
    pty.Send("7\r\n", 3);
    ASSERT_TRUE(WaitUntil([&] { return chunks.size() > before; }, 3000));
    EXPECT_EQ(chunks.back(), (Bytes{'7', '\r', '\n'}));

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    // Closed: nothing more is read, and a write goes nowhere.
    pty.Send("5\r\n", 3);
    Pump(100);
    EXPECT_EQ(chunks.back(), (Bytes{'7', '\r', '\n'}));
    port.Write("d\r", 2);
}

TEST(LoopSerialPort, AHangUpIsToldOnceAndTheLoopDoesNotSpinAfterIt) {
    PtyPair pty;
    TLoopSerialPort port;
    int hangUps = 0;
    port.SetHangUpHandler([&] { ++hangUps; });
    ASSERT_FALSE(port.Open(pty.SlavePath()));
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return hangUps > 0; }, 3000));
    // Still open until closed, as the serial component stays; writes and purges do no harm.
    EXPECT_TRUE(port.IsOpen());
    port.Write("d\r", 2);
    port.RxPurge();
    const double cpu0 = ThreadCpuSeconds();
    Pump(500);
    EXPECT_EQ(hangUps, 1);
    // A loop that kept waking on the hung-up line would have used most of the half second.
    EXPECT_LT(ThreadCpuSeconds() - cpu0, 0.2);
    port.Close();
    // It opens again, as a replugged adapter does.
    PtyPair again;
    EXPECT_FALSE(port.Open(again.SlavePath()));
    EXPECT_TRUE(port.IsOpen());
}

} // namespace
