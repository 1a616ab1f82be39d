// The port's owner against the simulator and real device nodes: the start-up open and the line
// it sets, the one open routine's failures as values, and the states it reports.
#include "connection/PortConnection.h"
#include "comm/Comm.h"
#include "sim/Simulator.h"
#include "tests/support/ConnectionStates.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using S = TConnectionState;

TEST(PortConnection, TheStartUpOpenSetsTheSensorsLineAndEachChangeOfStateIsReportedOnce) {
    qysim::Simulator sim;
    sim.Start();
    TComm comm; // the component's own defaults: 9600 baud, RTS/CTS
    comm.SetFlowControls(TCommFlowControls{});
    TPortConnection port(comm);
    TConnectionStates states(port);
    EXPECT_EQ(port.PortName(), "COM1");
    EXPECT_EQ(port.State(), S::Closed);

    port.SetPortName(sim.SlavePath());
    EXPECT_FALSE(port.OpenAtStart());
    EXPECT_EQ(port.State(), S::Open);
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.CommName, sim.SlavePath());
    // The simulator takes a frame only on a line set as the sensor speaks it.
    comm.Puts("d\r");
    ASSERT_TRUE(sim.WaitForFrames(1, 3000)) << sim.LineProblem();
    EXPECT_EQ(sim.Frames()[0].bytes, "d\r");

    // Opening an open connection, or closing a closed one, changes nothing.
    EXPECT_FALSE(port.Open());
    port.Close();
    EXPECT_FALSE(comm.IsOpen());
    port.Close();
    EXPECT_FALSE(port.Open());
    EXPECT_TRUE(comm.IsOpen());
    port.Close();
    EXPECT_EQ(states.Seen, (std::vector<S>{S::Open, S::Closed, S::Open, S::Closed}));
    EXPECT_TRUE(states.AllOnUiThread);
}

TEST(PortConnection, AFailedOpenComesBackAsAValueAndLeavesThePortClosed) {
    TTempDir dir(false);
    const std::string file = dir.File("plain.txt");
    WriteFileBytes(file, "not a port\n");
    qysim::Simulator sim;
    sim.Start();
    TPlainHolder minicom(sim.SlavePath(), "minicom");
    const std::string held = sim.SlavePath().substr(5) + " is in use by minicom (pid " +
                             std::to_string(minicom.Pid()) + ")";
    const struct {
        std::string name;
        int err;
        std::string devicePath; // empty: the text is no port name
        std::string reason;
        std::string detail; // the start-up probe's line naming the cause
    } rows[] = {
        {"../ttyUSB0", ENOENT, "", "this is not a port name", ""},
        {"", ENOENT, "", "this is not a port name", ""},
        {"/dev/qyx-no-such-port", ENOENT, "/dev/qyx-no-such-port", "No such file or directory", ""},
        {file, ENOTTY, file, file + " is not Comm device.", ""},
        {"/dev/null", ENOTTY, "/dev/null", "/dev/null is not Comm device.", ""},
        {sim.SlavePath(), EBUSY, sim.SlavePath(), "Device or resource busy\n" + held, held},
    };
    for (const bool atStart : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE((atStart ? "start-up open of '" : "open of '") + row.name + "'");
            TComm comm;
            TPortConnection port(comm);
            TConnectionStates states(port);
            port.SetPortName(row.name);
            const auto failure = atStart ? port.OpenAtStart() : port.Open();
            ASSERT_TRUE(failure);
            const TOpenStage stage = row.devicePath.empty() ? TOpenStage::Name
                                     : atStart              ? TOpenStage::Probe
                                                            : TOpenStage::Open;
            EXPECT_EQ(failure->stage, stage);
            EXPECT_EQ(failure->err, row.err);
            EXPECT_EQ(failure->devicePath, row.devicePath);
            EXPECT_EQ(failure->reason, row.reason);
            EXPECT_EQ(failure->detail, atStart ? row.detail : "");
            EXPECT_FALSE(failure->groupHelps);
            EXPECT_FALSE(comm.IsOpen());
            EXPECT_EQ(port.State(), S::Closed);
            EXPECT_TRUE(states.Seen.empty());
            // A refused start-up leaves the component's line settings alone.
            if (atStart) {
                EXPECT_EQ(comm.BaudRate(), 9600u);
            }
        }
    }
}

} // namespace
