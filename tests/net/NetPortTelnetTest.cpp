// The Telnet layer and the line setup of an RFC 2217 port, against a server of the test's own;
// and what a raw connection does with the same operations.
#include "net/NetPort.h"
#include "tests/net/NetPortEvents.h"
#include "tests/net/NetTestSupport.h"

#include <cerrno>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>

namespace {

using nettest::TFakeServer;
using nettest::WaitUntil;

const char I = char(255);

std::string Sub(std::initializer_list<char> payload) {
    return std::string{I, char(250), char(44)} + std::string(payload) + std::string{I, char(240)};
}

// Opens the port at the server, which then agrees to the line; true when the port is open.
bool OpenAgreed(TNetPort& port, TFakeServer& server, TNetPortEvents& events, bool binary = true) {
    if (port.BeginOpen(server.Name("rfc2217")) || !server.Accept() || !server.AgreeLine({}, binary))
        return false;
    return WaitUntil([&] { return events.Opened() == 1; }) && !events.Failure();
}

TEST(NetPortLineSetup, TheOpenFailsWithTheSettingTheServerRefused) {
    struct Case {
        const char* what;
        std::function<void(TFakeServer&)> server;
        int err;
        const char* reason;
    } cases[] = {
        {"COM-PORT-OPTION refused",
         [](TFakeServer& s) {
             s.WaitFor({I, char(251), char(44)});
             s.Send({I, char(254), char(44)}); // DONT
         },
         EPROTO, "the server refused COM-PORT-OPTION: it does not let the program set the line"},
        {"another baud rate",
         [](TFakeServer& s) {
             s.AgreeLine({{1, std::string{0, 0, char(0x25), char(0x80)}}});
         },
         EPROTO, "the server refused 19200 baud (it answered 9600 baud)"},
        {"another data size",
         [](TFakeServer& s) {
             s.AgreeLine({{2, std::string(1, 7)}});
         },
         EPROTO, "the server refused 8 data bits (it answered 7 data bits)"},
        {"two stop bits",
         [](TFakeServer& s) {
             s.AgreeLine({{4, std::string(1, 2)}});
         },
         EPROTO, "the server refused 1 stop bit (it answered 2 stop bits)"},
        {"hung up while setting the line",
         [](TFakeServer& s) {
             s.WaitFor({I, char(251), char(44)});
             s.CloseConnection();
         },
         ECONNRESET, "the server closed the connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeServer server;
        TNetPort port;
        TNetPortEvents events(port);
        ASSERT_FALSE(port.BeginOpen(server.Name("rfc2217")).has_value());
        ASSERT_TRUE(server.Accept());
        c.server(server);
        ASSERT_TRUE(WaitUntil([&] { return events.Opened() == 1; }));
        const auto failure = events.Failure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->stage, TNetStage::LineSetup);
        EXPECT_EQ(failure->err, c.err);
        EXPECT_EQ(failure->reason, c.reason);
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST(NetPortTelnet, UnwantedOptionsAreRefusedAndNothingOfTelnetReachesTheData) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_TRUE(OpenAgreed(port, server, events));
    server.ClearReceived();
    server.Send(std::string{'1', I, char(251), char(1)} +              // WILL ECHO
                std::string{I, char(253), char(24), '2'} +             // DO TERMINAL-TYPE
                std::string{I, char(251), char(200)} +                 // WILL (unknown)
                std::string{I, char(250), char(24), 1, I, char(240)} + // SB TERMINAL-TYPE SEND
                std::string{I, char(241), '\r'} +                      // NOP
                Sub({char(107), char(0x30)}) +                         // NOTIFY-MODEMSTATE
                Sub({char(100)}) +                                     // the client's signature?
                std::string{I, char(246), '\n'});                      // AYT
    ASSERT_TRUE(events.WaitData("12\r\n"));
    EXPECT_TRUE(server.WaitFor({I, char(254), char(1)}));  // DONT ECHO
    EXPECT_TRUE(server.WaitFor({I, char(252), char(24)})); // WONT TERMINAL-TYPE
    EXPECT_TRUE(server.WaitFor({I, char(254), char(200)}));
    EXPECT_TRUE(server.WaitFor(Sub({0, 'Q', 'Y', 'X', ' ', 'C', 'o', 'n', 't', 'r', 'o', 'l'})));
    server.ReadFor(200);
    EXPECT_EQ(events.Data(), "12\r\n");
    // Each refusal once: the repeated offer is answered, the answers are not answered again.
    server.ClearReceived();
    server.Send(std::string{I, char(252), char(1), I, char(251), char(1)});
    EXPECT_TRUE(server.WaitFor({I, char(254), char(1)}));
    server.ReadFor(200);
    EXPECT_EQ(server.Received(), (std::string{I, char(254), char(1)}));
}

TEST(NetPortTelnet, BytesFFPassBothWaysUnharmed) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_TRUE(OpenAgreed(port, server, events));
    server.Send(std::string{'A', I, I, 'B', I, I, I, I, '\r', '\n'});
    ASSERT_TRUE(events.WaitData("\r\n"));
    EXPECT_EQ(events.Data(), (std::string{'A', I, 'B', I, I, '\r', '\n'}));
    server.ClearReceived();
    const std::string out{I, 1, I, '\r'};
    port.Write(out.data(), uint32_t(out.size()));
    EXPECT_TRUE(server.WaitFor({I, I, 1, I, I, '\r'}));
    server.ReadFor(100);
    EXPECT_EQ(server.Received(), (std::string{I, I, 1, I, I, '\r'})); // binary: no padding
    EXPECT_TRUE(events.Terminated());
}

TEST(NetPortTelnet, WithoutBinaryABareCrIsPaddedAndThePaddingDropped) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_TRUE(OpenAgreed(port, server, events, false));
    server.ClearReceived();
    port.Write("d\r", 2);
    EXPECT_TRUE(server.WaitFor(std::string("d\r\0", 3)));
    server.Send(std::string("d 10\r\0\r\n", 8));
    ASSERT_TRUE(events.WaitData("\n"));
    EXPECT_EQ(events.Data(), "d 10\r\r\n");
}

TEST(NetPortRaw, BytesPassAsTheyAreAndABreakSendsNothing) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_FALSE(port.Open(server.Name("tcp")).has_value());
    ASSERT_TRUE(server.Accept());
    server.Send(std::string{'A', I, I, char(251), char(1), '\r', '\0'});
    ASSERT_TRUE(WaitUntil([&] { return events.Data().size() == 7; }));
    EXPECT_EQ(events.Data(), (std::string{'A', I, I, char(251), char(1), '\r', '\0'}));
    const std::string out{I, '\r'};
    port.Write(out.data(), 2);
    port.SendBreak();
    port.RxPurge();
    EXPECT_TRUE(server.WaitFor(out));
    server.ReadFor(300);
    EXPECT_EQ(server.Received(), out);
}

TEST(NetPortTelnet, ABreakIsSetControlOnAndHalfASecondLaterOff) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_TRUE(OpenAgreed(port, server, events));
    server.ClearReceived();
    // The server reads while the break holds the caller's loop.
    TCountingHost host;
    host.OnPass = [&] { server.ReadFor(1); };
    port.SendBreak();
    ASSERT_TRUE(server.WaitFor(Sub({5, 5}) + Sub({5, 6})));
    std::chrono::steady_clock::time_point on, off;
    ASSERT_TRUE(server.ArrivalOf(Sub({5, 5}), on));
    ASSERT_TRUE(server.ArrivalOf(Sub({5, 6}), off));
    EXPECT_GE(off - on, std::chrono::milliseconds(450));
    EXPECT_EQ(server.Received(), Sub({5, 5}) + Sub({5, 6}));
}

// A purge drops what had arrived before it, here while the receive handler was busy, and
// asks the server to drop what it holds; what arrives after it is handed on.
TEST(NetPortTelnet, APurgeDropsWhatArrivedBeforeItLocallyAndAtTheServer) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_TRUE(OpenAgreed(port, server, events));
    std::mutex lock;
    std::condition_variable changed;
    bool inHandler = false, release = false;
    std::string data;
    port.Close();
    port.OnReceive = [&](TNetPort*, char* buffer, uint32_t size) {
        std::unique_lock<std::mutex> guard(lock);
        data.append(buffer, size);
        inHandler = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    };
    ASSERT_FALSE(port.BeginOpen(server.Name("rfc2217")).has_value());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.AgreeLine());
    ASSERT_TRUE(WaitUntil([&] { return port.IsOpen(); }));
    server.ClearReceived();
    server.Send("old1\r\n");
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] { return inHandler; }));
    }
    server.Send("old2\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // into the client's socket
    port.RxPurge();
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    server.Send("new\r\n");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return data.find("new\r\n") != std::string::npos;
    }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(data, "old1\r\nnew\r\n");
    }
    EXPECT_TRUE(server.WaitFor(Sub({12, 1})));
    port.Close();
}

// A server that floods requests and reads none of the answers: the port gives up on it as on
// a dead link instead of keeping answers without end.
TEST(NetPortTelnet, AServerThatNeverReadsItsAnswersIsAHangUp) {
    TFakeServer server;
    TNetPort port;
    TNetPortEvents events(port);
    ASSERT_TRUE(OpenAgreed(port, server, events));
    std::string flood;
    for (int i = 0; i < 100000; ++i)
        flood += std::string{I, char(251), char(200 + i % 2)};
    // Up to 90 MB of requests, until the port hangs up; none of its answers is read here. The
    // sends block once the port reads no more: closing it ends them.
    std::thread flooding([&] {
        for (int i = 0; i < 300 && events.HangUps() == 0; ++i)
            server.Send(flood);
    });
    EXPECT_TRUE(WaitUntil([&] { return events.HangUps() == 1; }, 20000));
    EXPECT_TRUE(port.HungUp());
    port.Close();
    flooding.join();
}

} // namespace
