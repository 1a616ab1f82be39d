// Opening, failing, hanging up and closing a network port, against servers of the test's own.
#include "net/NetPort.h"
#include "comm/CommError.h"
#include "net/NetConnect.h"
#include "tests/net/NetPortEvents.h"
#include "tests/net/NetTestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using nettest::TFakeServer;
using nettest::WaitUntil;

// The open waits running the caller's loop: here that loop is where the server answers, so
// the open could not succeed if the wait held the caller.
TEST(NetPortOpen, TheWaitRunsTheCallersLoopUntilTheOutcomeIsKnown) {
    TFakeServer server;
    // Without a listener the open would fail for a reason that has nothing to do with the loop.
    ASSERT_TRUE(server.Listening());
    TCountingHost host;
    TNetPort port;
    TNetPortEvents events(port);
    bool agreed = false;
    host.OnPass = [&] {
        // Passes is already raised when the hook runs, so this holds on the third pass only.
        // Accept and AgreeLine block inside that pass while the port's worker carries on the
        // negotiation.
        if (host.Passes == 3)
            agreed = server.Accept() && server.AgreeLine();
    };
    const auto failure = port.Open(server.Name("rfc2217"));
    ASSERT_FALSE(failure.has_value()) << failure->reason;
    EXPECT_TRUE(agreed);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(events.Opened(), 1);
    EXPECT_FALSE(events.Failure().has_value());
    EXPECT_EQ(port.Endpoint().protocol, TNetProtocol::Rfc2217);
}

TEST(NetPortOpen, ARawConnectionIsOpenOnceConnected) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    // Succeeds before the server calls Accept, because the kernel completes the TCP handshake for
    // a listening socket by itself. A raw port has no line to negotiate, so connected is enough.
    const auto failure = port.Open(server.Name("tcp"));
    ASSERT_FALSE(failure.has_value()) << failure->reason;
    ASSERT_TRUE(server.Accept());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(events.Opened(), 1);
    port.Write("d\r", 2);
    EXPECT_TRUE(server.WaitFor("d\r"));
    // Nothing of Telnet on a raw connection.
    server.ReadFor(200);
    EXPECT_EQ(server.Received(), "d\r");
}

TEST(NetPortOpen, NothingListeningIsConnectionRefused) {
    // The port was bound a moment ago and closed again, so a connect to it is answered with a
    // refusal instead of running into a time-out.
    const uint16_t closed = nettest::FreePort();
    TNetPort port;
    TNetPortEvents events(port);
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        const auto failure =
            port.Open(std::string(scheme) + "://127.0.0.1:" + std::to_string(closed));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->stage, TNetStage::Connect);
        EXPECT_EQ(failure->err, ECONNREFUSED);
        EXPECT_EQ(failure->reason, "Connection refused");
        EXPECT_FALSE(port.IsOpen());
    }
    // Both failed opens raised OnOpened, one for each scheme, besides returning the failure.
    EXPECT_EQ(events.Opened(), 2);
    ASSERT_TRUE(events.Failure().has_value());
    EXPECT_EQ(events.Failure()->reason, "Connection refused");
}

TEST(NetPortOpen, AnUnresolvableNameIsNameOrServiceNotKnown) {
    // Names under .invalid never exist; a resolver that cannot say so (no DNS answers at all)
    // gives another reason, which is no fault of the port.
    addrinfo* found = nullptr;
    const int direct = ::getaddrinfo("qy-sensor.invalid", "7000", nullptr, &found);
    if (found)
        ::freeaddrinfo(found);
    // Asks the system's resolver directly first, so the expected text is checked only where the
    // resolver gives the matching error.
    if (direct != EAI_NONAME)
        GTEST_SKIP() << "this system's resolver answers .invalid with: " << gai_strerror(direct);
    TNetPort port;
    const auto failure = port.Open("rfc2217://qy-sensor.invalid:7000");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->stage, TNetStage::Resolve);
    EXPECT_EQ(failure->reason, "Name or service not known");
}

TEST(NetPortOpen, ATextThatIsNoNetworkPortNameFailsAtOnceWithoutTheEvent) {
    TNetPort port;
    TNetPortEvents events(port);
    for (const char* text : {"COM1", "tcp://host", "tcp://[::1]:x", "rfc2217://a b:1"}) {
        SCOPED_TRACE(text);
        // The name is checked before any work starts, so the failure comes back as the return
        // value and OnOpened stays silent, as the count of 0 below shows.
        const auto failure = port.BeginOpen(text);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->stage, TNetStage::Name);
        EXPECT_FALSE(port.Opening());
        EXPECT_FALSE(port.IsOpen());
    }
    EXPECT_EQ(events.Opened(), 0);
}

TEST(NetPortOpen, IPv6LiteralsInBrackets) {
    TFakeServer server(AF_INET6);
    // The server's constructor leaves no listening socket when it cannot bind to ::1, and then
    // there is nothing to test.
    if (!server.Listening())
        GTEST_SKIP() << "no IPv6 loopback here";
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_FALSE(port.BeginOpen(server.Name("tcp")).has_value());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitUntil([&] { return events.Opened() == 1; }));
    EXPECT_FALSE(events.Failure().has_value());
    port.Write("ping", 4);
    EXPECT_TRUE(server.WaitFor("ping"));
}

// A server that takes the connection and then says nothing never sets the line: the whole
// open has 5 s, and the wait for it never held the caller.
TEST(NetPortOpen, ASilentTelnetServerTimesOutAfterFiveSeconds) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_FALSE(port.BeginOpen(server.Name("rfc2217")).has_value());
    EXPECT_TRUE(port.Opening()); // returned before the outcome
    ASSERT_TRUE(server.Accept());
    // The client speaks first, offering option 44 (COM-PORT-OPTION) with IAC WILL. The server
    // reads the offer and leaves it unanswered.
    EXPECT_TRUE(server.WaitFor(std::string{char(255), char(251), char(44)}));
    // 8 s leaves room above the port's own 5 s limit, so a late outcome shows as a wrong result
    // and not as a short wait.
    ASSERT_TRUE(WaitUntil([&] { return events.Opened() == 1; }, 8000));
    ASSERT_TRUE(events.Failure().has_value());
    EXPECT_EQ(events.Failure()->stage, TNetStage::LineSetup);
    EXPECT_EQ(events.Failure()->err, ETIMEDOUT);
    EXPECT_EQ(events.Failure()->reason, "timed out after 5 s");
    EXPECT_FALSE(port.IsOpen());
    // The failed open let the server go.
    server.ReadFor(500);
    // The close is seen only by a read that returns no bytes, which is why ReadFor has to come
    // first.
    EXPECT_TRUE(server.ClientClosed());
}

TEST(NetPortOpen, ClosingWhileOpeningEndsTheOpenWithoutItsEvent) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_FALSE(port.BeginOpen(server.Name("rfc2217")).has_value());
    ASSERT_TRUE(server.Accept());
    // The connection is accepted but the line is not agreed, so the open is still under way here.
    port.Close();
    EXPECT_FALSE(port.Opening());
    EXPECT_FALSE(port.IsOpen());
    server.ReadFor(300);
    EXPECT_TRUE(server.ClientClosed());
    EXPECT_EQ(events.Opened(), 0);
}

TEST(NetPortOpen, TheSynchronousOpenGivesUpWhenTheProgramEnds) {
    TFakeServer server;
    TCountingHost host;
    host.OnPass = [&] {
        // Nobody accepts or answers, so the open cannot finish by itself. Thirty passes of about 1
        // ms each end it long before the 5 s limit.
        if (host.Passes == 30)
            host.Terminate = true;
    };
    TNetPort port;
    const auto failure = port.Open(server.Name("rfc2217"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->stage, TNetStage::Cancelled);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Opening());
}

TEST(NetPortOpen, TimedOutTextNamesTheLimit) {
    // Whole seconds are written without a fraction: 5000 ms gives "5 s" and 300 ms gives "0.3 s".
    EXPECT_EQ(TimedOutText(std::chrono::milliseconds(5000)), "timed out after 5 s");
    EXPECT_EQ(TimedOutText(std::chrono::milliseconds(300)), "timed out after 0.3 s");
}

TEST(NetPortLink, TheServerClosingIsOneHangUpAndThePortStaysOpenUntilClosed) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_FALSE(port.BeginOpen(server.Name("tcp")).has_value());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitUntil([&] { return events.Opened() == 1; }));
    server.Send("-123\r\n");
    ASSERT_TRUE(events.WaitData("-123\r\n"));
    server.CloseConnection();
    ASSERT_TRUE(WaitUntil([&] { return events.HangUps() == 1; }));
    EXPECT_TRUE(port.HungUp());
    // A hang-up is only reported. The port counts as open until Close, so the write and purge
    // below must be accepted without a second hang-up event.
    EXPECT_TRUE(port.IsOpen());
    port.Write("d\r", 2); // goes nowhere, harms nothing
    port.RxPurge();
    EXPECT_EQ(events.HangUps(), 1);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(events.Terminated());
}

TEST(NetPortLink, ReopeningAfterAHangUpStartsAFreshConnection) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_FALSE(port.BeginOpen(server.Name("tcp")).has_value());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitUntil([&] { return events.Opened() == 1; }));
    server.CloseConnection();
    ASSERT_TRUE(WaitUntil([&] { return events.HangUps() == 1; }));
    // Opens again without a Close in between. The listener is still there, and Accept starts with
    // an empty record for the new connection.
    ASSERT_FALSE(port.BeginOpen(server.Name("tcp")).has_value());
    ASSERT_TRUE(server.Accept());
    // The recorder counts over the port's whole life, so the second open is outcome number 2.
    ASSERT_TRUE(WaitUntil([&] { return events.Opened() == 2; }));
    server.Send("again\r\n");
    EXPECT_TRUE(events.WaitData("again\r\n"));
    port.Write("r\r", 2);
    EXPECT_TRUE(server.WaitFor("r\r"));
}

// Checks the options that SetLinkOptions puts on a plain socket, since a really dead link would
// take the full time to show.
TEST(NetPortLink, ADeadLinkIsNoticedWithinFifteenSeconds) {
    TFakeServer server;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.Port());
    // Connects without an Accept on the server's side; the listen queue is enough for the options
    // to be set and read back.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(net::SetLinkOptions(fd));
    int keepAlive = 0, idle = 0, interval = 0, count = 0, noDelay = 0;
    unsigned userTimeout = 0;
    socklen_t size = sizeof(int);
    ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &size);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &size);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, &size);
    ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size);
    // getsockopt writes the length back through size, so it is set anew for the unsigned value.
    size = sizeof userTimeout;
    ::getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, &size);
    ::close(fd);
    EXPECT_TRUE(keepAlive);
    EXPECT_TRUE(noDelay);
    // A silent dead link: the last probe unanswered; one with a command unacknowledged: the
    // user time-out. Both within about 15 s.
    EXPECT_LE(idle + interval * count, 15);
    // The variables start at 0 and would pass the upper bounds even if nothing had been read. For
    // the user time-out, 0 would also mean the system's default and not a limit.
    EXPECT_GT(idle, 0);
    EXPECT_LE(userTimeout, 15000u);
    EXPECT_GT(userTimeout, 0u);
}

TEST(NetPortLink, AWriteOfMoreThanTheSendLimitIsRefused) {
    TNetPort port;
    // One byte over the limit. The port was never opened, so the refusal depends on the size and
    // not on a connection.
    std::string big(TNetPort::kSendLimit + 1, 'x');
    EXPECT_THROW(port.Write(big.data(), uint32_t(big.size())), ECommError);
}

} // namespace
