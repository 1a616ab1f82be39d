// A line that hangs up: the far end of a pseudo-terminal closed. The connection becomes lost
// once, on the user-interface thread, and nothing else changes; the simulator hanging up under
// the main window is in HostileSensorTest.
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "tests/comm/PtyTestSupport.h"
#include "tests/support/ConnectionStates.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using S = TConnectionState;

// A connection on a component set up as the serial tests set it, opened on pty.
struct TOpenedOnPty {
    explicit TOpenedOnPty(const commtest::PtyPair& pty) {
        commtest::PrepareComm(Comm, pty);
        Comm.OnCommReceive = Rx.Handler();
        Port.SetPortName(pty.SlavePath());
        EXPECT_FALSE(Port.Open());
    }
    ~TOpenedOnPty() { Port.Close(); }
    commtest::ChunkRecorder Rx;
    TComm Comm;
    TPortConnection Port{Comm};
    TConnectionStates States{Port};
};

TEST(LostConnection, TheFarEndClosingMakesTheConnectionLostOnceAndNothingElse) {
    commtest::PtyPair pty;
    TOpenedOnPty c(pty);
    pty.Send("ab", 2);
    ASSERT_TRUE(c.Rx.WaitForSize(2));
    EXPECT_EQ(c.Port.State(), S::Open);

    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return c.Port.State() == S::Lost; }, 5000));
    Pump(500);
    EXPECT_EQ(c.States.Seen, (std::vector<S>{S::Open, S::Lost}));
    EXPECT_TRUE(c.States.AllOnUiThread);
    // The component stays open until the owner closes it; the name stays.
    EXPECT_TRUE(c.Comm.IsOpen());
    EXPECT_EQ(c.Port.PortName(), pty.SlavePath());
    EXPECT_NO_THROW(c.Comm.Puts("into the void"));

    c.Port.Close();
    EXPECT_FALSE(c.Comm.IsOpen());
    EXPECT_EQ(c.States.Seen, (std::vector<S>{S::Open, S::Lost, S::Closed}));
}

TEST(LostConnection, OpeningALostConnectionClosesItFirstAndTalksToTheNewPort) {
    commtest::PtyPair first, second;
    TOpenedOnPty c(first);
    first.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return c.Port.State() == S::Lost; }, 5000));

    c.Port.SetPortName(second.SlavePath());
    EXPECT_FALSE(c.Port.Open());
    EXPECT_EQ(c.Port.State(), S::Open);
    EXPECT_EQ(c.Comm.CommName, second.SlavePath());
    second.Send("new", 3);
    EXPECT_TRUE(c.Rx.WaitForSize(3));
    EXPECT_EQ(c.States.Seen, (std::vector<S>{S::Open, S::Lost, S::Closed, S::Open}));
}

TEST(LostConnection, AHangUpReportedForAnEarlierOpenDoesNotMarkTheNewOneLost) {
    commtest::PtyPair first, second;
    TOpenedOnPty c(first);
    first.CloseMaster();
    // The worker reports the hang-up at once; its report waits for the event loop, which does
    // not run before the port is closed and opened on the next name.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.Port.Close();
    c.Port.SetPortName(second.SlavePath());
    EXPECT_FALSE(c.Port.Open());
    Pump(300);
    EXPECT_EQ(c.Port.State(), S::Open);
    EXPECT_EQ(c.States.Seen, (std::vector<S>{S::Open, S::Closed, S::Open}));
}

} // namespace
