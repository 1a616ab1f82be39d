// The network port against Debian's ser2net in front of the simulated sensor's pty, raw and
// with RFC 2217.
#include "net/NetPort.h"
#include "sim/Simulator.h"
#include "tests/net/NetPortEvents.h"
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using nettest::TSer2net;
using nettest::WaitUntil;

class Ser2netTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSim.Start();
        ASSERT_FALSE(FSim.SlavePath().empty());
    }

    // ser2net with the given connections to the simulator's pty, started.
    std::unique_ptr<TSer2net> StartServer(std::vector<TSer2net::TConnection> connections) {
        for (auto& c : connections)
            c.device = FSim.SlavePath();
        auto server = std::make_unique<TSer2net>(std::move(connections));
        std::string why;
        EXPECT_TRUE(server->Start(&why)) << why;
        return server;
    }

    qysim::Simulator FSim;
};

TEST_F(Ser2netTest, ARawConnectionReachesTheSensorOnTheLineTheServerSets) {
    auto server = StartServer({{false, "", "19200n81"}});
    ASSERT_TRUE(server->Running());
    TNetPort port;
    TNetPortEvents events(port);
    const auto failure = port.Open(server->Name(0));
    ASSERT_FALSE(failure.has_value()) << failure->reason;
    // Data output is on: data lines come by themselves; a query gets its answer.
    EXPECT_TRUE(WaitUntil([&] { return FSim.DataLinesSent() >= 2; }));
    port.Write("d\r", 2);
    EXPECT_TRUE(events.WaitData("d 10\r\n")) << events.Data();
    EXPECT_EQ(FSim.LineProblem(), "");
}

// ser2net sets the device to 9600 baud and two stop bits on every connection. A raw
// connection leaves it so and the sensor understands nothing; over RFC 2217 the program asks
// for 19200 baud and one stop bit, and the sensor answers.
TEST_F(Ser2netTest, OverRfc2217TheProgramsRequestSetsTheLine) {
    auto raw = StartServer({{false, "", "9600n82"}});
    ASSERT_TRUE(raw->Running());
    TNetPort port;
    TNetPortEvents events(port);

    ASSERT_FALSE(port.Open(raw->Name(0)).has_value());
    ASSERT_TRUE(WaitUntil([&] {
        port.Write("d\r", 2);
        return FSim.FramesNotUnderstood() > 0;
    }));
    EXPECT_NE(FSim.LineProblem().find("9600 baud, not 19200"), std::string::npos)
        << FSim.LineProblem();
    EXPECT_NE(FSim.LineProblem().find("2 stop bits, not 1"), std::string::npos);
    EXPECT_EQ(events.Data().find("d 10"), std::string::npos);
    port.Close();
    raw->Stop();

    auto server = StartServer({{true, "", "9600n82"}});
    ASSERT_TRUE(server->Running());
    const auto failure = port.Open(server->Name(0));
    ASSERT_FALSE(failure.has_value()) << failure->reason;
    events.ClearData();
    port.Write("d\r", 2);
    EXPECT_TRUE(events.WaitData("d 10\r\n")) << events.Data();
    EXPECT_EQ(FSim.LineProblem(), "");
    // The data lines too, each whole and nothing of Telnet among them.
    ASSERT_TRUE(events.WaitData("\r\n", 3000));
    for (unsigned char c : events.Data())
        EXPECT_TRUE(c == '\r' || c == '\n' || c == '-' || c == ' ' || (c >= '0' && c <= '9') ||
                    c == 'd')
            << int(c);
}

TEST_F(Ser2netTest, AStoppedServerIsAHangUpAndTheStartedOneOpensAgain) {
    auto server = StartServer({{true, "", "19200n81"}});
    ASSERT_TRUE(server->Running());
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_FALSE(port.Open(server->Name(0)).has_value());
    ASSERT_TRUE(events.WaitData("\r\n"));
    server->Stop();
    ASSERT_TRUE(WaitUntil([&] { return events.HangUps() == 1; }));
    EXPECT_TRUE(port.HungUp());
    const auto down = port.Open(server->Name(0));
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->reason, "Connection refused");

    std::string why;
    ASSERT_TRUE(server->Start(&why)) << why;
    const auto failure = port.Open(server->Name(0));
    ASSERT_FALSE(failure.has_value()) << failure->reason;
    events.ClearData();
    port.Write("d\r", 2);
    EXPECT_TRUE(events.WaitData("d 10\r\n")) << events.Data();
}

} // namespace
