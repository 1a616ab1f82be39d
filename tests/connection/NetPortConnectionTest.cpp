// The port's owner and its watch with a port on the network, and the two transports that carry
// one under a session: the one a port name chooses, and the one that hands its bytes over on
// the owner's thread.
#include "comm/Comm.h"
#include "connection/LoopNetPort.h"
#include "connection/PortConnection.h"
#include "connection/PortTransport.h"
#include "connection/PortWatch.h"
#include "net/NetTransport.h"
#include "platform/MessageLoop.h"
#include "tests/comm/PtyTestSupport.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QObject>
#include <QTimer>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <thread>

namespace {

using nettest::TFakeServer;
using nettest::TServerThread;

// A network transport whose waits run this thread's event loop, as the programs' do.
std::unique_ptr<TNetTransport> LoopNetTransport(std::chrono::milliseconds limit = {}) {
    auto net = std::make_unique<TNetTransport>([] { ProcessMessagesFor(2); });
    if (limit.count() > 0)
        net->Port().OpenLimit = limit;
    return net;
}

// The owner of a port that is either local or on the network, watched every reprobeMs.
struct TNetOwned {
    explicit TNetOwned(int reprobeMs, std::chrono::milliseconds limit = {}) {
        auto net = LoopNetTransport(limit);
        Net = net.get();
        Transport = std::make_unique<TPortTransport>(std::make_unique<TComm>(), std::move(net));
        Port = std::make_unique<TPortConnection>(*Transport);
        Watch = std::make_unique<TPortWatch>(*Port, nullptr, nullptr, TPortPlaces{}, reprobeMs);
        QObject::connect(Watch.get(), &TPortWatch::Reopened, [this] { ++Reopened; });
        QObject::connect(Port.get(), &TPortConnection::OpenFailed, [this] { ++Failed; });
        QObject::connect(Port.get(), &TPortConnection::OpenRefused, [this] { ++Refused; });
        QObject::connect(Port.get(), &TPortConnection::Released, [this] { ++Released; });
    }
    ~TNetOwned() { Port->Close(); }

    TNetTransport* Net;
    std::unique_ptr<TPortTransport> Transport;
    std::unique_ptr<TPortConnection> Port;
    std::unique_ptr<TPortWatch> Watch;
    int Reopened = 0, Failed = 0, Refused = 0, Released = 0;
};

// Gone as an unplugged adapter is gone: the port stays lost, with nothing told but the loss,
// while the server is away, and is open again once it is back.
TEST(NetPortConnection, ALostNetworkPortStaysLostUntilTheServerIsBack) {
    auto server = std::make_unique<TFakeServer>();
    const uint16_t port = server->Port();
    TNetOwned owned(100);
    owned.Port->SetPortName("tcp://127.0.0.1:" + std::to_string(port));
    ASSERT_FALSE(owned.Port->OpenAtStart().has_value());
    ASSERT_TRUE(server->Accept());
    server.reset(); // the connection and the listener both go
    ASSERT_TRUE(WaitUntil([&] { return owned.Port->State() == TConnectionState::Lost; }));
    EXPECT_TRUE(owned.Watch->Watching());
    Pump(600); // several tries, each refused
    EXPECT_EQ(owned.Port->State(), TConnectionState::Lost);
    EXPECT_EQ(owned.Failed, 0);
    EXPECT_EQ(owned.Refused, 0);
    EXPECT_EQ(owned.Released, 0);
    EXPECT_TRUE(owned.Watch->Watching());

    TFakeServer back(AF_INET, port);
    ASSERT_TRUE(back.Listening());
    ASSERT_TRUE(WaitUntil([&] { return owned.Port->State() == TConnectionState::Open; }));
    EXPECT_EQ(owned.Reopened, 1);
    EXPECT_FALSE(owned.Watch->Watching());
    ASSERT_TRUE(back.Accept());
    owned.Transport->Write("d\r", 2);
    EXPECT_TRUE(back.WaitFor("d\r"));
}

// The operator's Close while the network is awaited wins: the open gives up without telling
// anyone that it failed, so nothing starts looking for the port the operator let go.
TEST(NetPortConnection, ACloseWhileTheConnectionIsAwaitedCancelsItSilently) {
    TServerThread silent(nettest::StaySilent);
    TNetOwned owned(3600 * 1000);
    owned.Port->SetPortName(silent.Name("rfc2217"));
    QTimer::singleShot(300, [&] { owned.Port->Close(); });
    const auto failure = owned.Port->OpenAtStart();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->stage, TOpenStage::Connect);
    EXPECT_EQ(failure->err, ECANCELED);
    EXPECT_EQ(owned.Port->State(), TConnectionState::Closed);
    EXPECT_EQ(owned.Failed, 0);
    EXPECT_EQ(owned.Refused, 0);
    EXPECT_EQ(owned.Released, 1);
    EXPECT_FALSE(owned.Watch->Watching());
}

// Each try of the watch waits for the network in the event loop, where the watch's next tick
// comes: that tick starts no second try, which would cancel the first.
TEST(NetPortConnection, TheWatchTriesOneConnectionAtATime) {
    TServerThread silent(nettest::StaySilent);
    TNetOwned owned(20, std::chrono::milliseconds(300));
    owned.Port->SetPortName(silent.Name("rfc2217"));
    const auto failure = owned.Port->OpenAtStart();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->reason, "timed out after 0.3 s");
    EXPECT_EQ(failure->detail, failure->reason);
    EXPECT_TRUE(owned.Watch->Watching());
    const int before = silent.Connections();
    Pump(1500);
    // 1.5 s of 0.3 s tries: five or six, not one per 20 ms tick.
    EXPECT_LE(silent.Connections() - before, 7);
    EXPECT_GE(silent.Connections() - before, 3);
    EXPECT_EQ(owned.Port->State(), TConnectionState::Closed);
}

TEST(PortTransport, ThePortNameChoosesTheTransportAndOnlyOneIsOpen) {
    commtest::PtyPair pty;
    TFakeServer server;
    auto local = std::make_unique<TComm>();
    TComm* comm = local.get();
    comm->SetFlowControls(TCommFlowControls{});
    TPortTransport transport(std::move(local), LoopNetTransport());
    ASSERT_FALSE(transport.Open(pty.SlavePath()).has_value());
    EXPECT_TRUE(comm->IsOpen());
    EXPECT_EQ(&transport.Active(), comm);
    transport.Write("a", 1);
    EXPECT_EQ(pty.Receive(1), commtest::Bytes{'a'});

    ASSERT_FALSE(transport.Open(server.Name("tcp")).has_value());
    EXPECT_FALSE(comm->IsOpen());
    EXPECT_EQ(&transport.Active(), &transport.Network());
    ASSERT_TRUE(server.Accept());
    transport.Write("b", 1);
    EXPECT_TRUE(server.WaitFor("b"));

    ASSERT_FALSE(transport.Open(pty.SlavePath()).has_value());
    EXPECT_FALSE(transport.Network().IsOpen());
    server.ReadFor(300);
    EXPECT_TRUE(server.ClientClosed());
    transport.Close();
    EXPECT_FALSE(transport.IsOpen());
}

// Read by the owner's loop: bytes and the hang-up come on its thread, from its loop, and the
// port's worker is gone once it is open.
TEST(LoopNetPort, HandsBytesAndTheHangUpOverOnTheOwnersThreadFromItsLoop) {
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        TFakeServer server;
        TLoopNetPort transport([] { ProcessMessagesFor(2); });
        std::string got;
        bool onOwner = true, hungUp = false, hangUpAfterBytes = false;
        const auto owner = std::this_thread::get_id();
        transport.SetReceiveHandler([&](char* bytes, uint32_t size) {
            onOwner = onOwner && std::this_thread::get_id() == owner && bytes[size] == '\0';
            got.append(bytes, size);
        });
        transport.SetHangUpHandler([&] {
            onOwner = onOwner && std::this_thread::get_id() == owner;
            hungUp = true;
            hangUpAfterBytes = got == std::string("-12\r\n\0+3\r\n\xff", 11);
        });
        const int threadsBefore = commtest::CountThreads();
        const bool rfc2217 = std::string(scheme) == "rfc2217";
        bool agreed = !rfc2217;
        // The server answers from inside the open's wait, which runs this thread's loop.
        if (rfc2217)
            QTimer::singleShot(0, [&] { agreed = server.Accept() && server.AgreeLine(); });
        ASSERT_FALSE(transport.Open(server.Name(scheme)).has_value());
        ASSERT_TRUE(agreed);
        if (!rfc2217) {
            ASSERT_TRUE(server.Accept());
        }
        EXPECT_TRUE(WaitUntil([&] { return commtest::CountThreads() <= threadsBefore; }))
            << "the worker still runs";
        // Nothing is read while this thread runs no loop.
        server.Send(rfc2217 ? std::string("-12\r\n\0+3\r\n\xff\xff", 12)
                            : std::string("-12\r\n\0+3\r\n\xff", 11));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(got, "");
        transport.Write("d\r", 2);
        EXPECT_TRUE(server.WaitFor("d\r"));
        server.CloseConnection();
        ASSERT_TRUE(WaitUntil([&] { return hungUp; }));
        EXPECT_TRUE(onOwner);
        EXPECT_TRUE(hangUpAfterBytes) << got;
        // A connection that ended is readable for good: it is no longer watched.
        Pump(100);
        transport.Close();
    }
}

} // namespace
