// The watch for a port that is gone or not there yet, on pseudo-terminals behind links in a
// temporary folder: which device event names the port, the re-probe, the device monitor's add
// event, and when the watch starts and stops.
#include "connection/PortWatch.h"
#include "comm/Comm.h"
#include "sim/Pty.h"
#include "tests/comm/PtyTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using S = TConnectionState;

TEST(NamesDevice, TheNamesPathOrWhereItsLinkPointsNow) {
    commtest::PtyPair pty, other;
    TTempDir dir(false);
    const std::string byId = dir.File("usb-QY_Sensor_QY01-if00-port0");
    qysim::MakeLink(byId, pty.SlavePath());
    qysim::MakeLink(dir.File("dangling"), dir.File("nothing"));
    struct Case {
        const char* what;
        std::string portName, devNode;
        bool names;
    } const cases[] = {
        {"the device itself", pty.SlavePath(), pty.SlavePath(), true},
        {"another device", pty.SlavePath(), other.SlavePath(), false},
        {"a link to the device", byId, pty.SlavePath(), true},
        {"a link to another device", byId, other.SlavePath(), false},
        {"a link to nothing", dir.File("dangling"), dir.File("nothing"), false},
        {"no port name", "../ttyUSB0", "/dev/ttyUSB0", false},
        {"a short name in the device folder", "ttyUSB0", "/dev/ttyUSB0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesDevice(c.portName, c.devNode), c.names) << c.what;
    qysim::RemoveLink(byId, pty.SlavePath());
}

// A connection whose port is a link in a temporary folder, not pointing anywhere yet, watched
// with a re-probe too slow to matter unless the test asks for a fast one.
struct TWatched {
    explicit TWatched(int reprobeMs = 3600 * 1000) {
        Port.SetPortName(Link);
        auto monitor = std::make_unique<TToldDeviceMonitor>();
        Monitor = monitor.get();
        Watch = std::make_unique<TPortWatch>(Port, std::move(monitor), nullptr, TPortPlaces{},
                                             reprobeMs);
        QObject::connect(Watch.get(), &TPortWatch::Reopened, [this] { ++Reopened; });
    }
    ~TWatched() {
        Port.Close();
        qysim::RemoveLink(Link, Pty.SlavePath());
    }
    void Plug() { qysim::MakeLink(Link, Pty.SlavePath()); }

    TTempDir Dir{false};
    std::string Link = Dir.File("usb-QY_Sensor_QY01-if00-port0");
    commtest::PtyPair Pty;
    TComm Comm;
    TPortConnection Port{Comm};
    TToldDeviceMonitor* Monitor = nullptr;
    std::unique_ptr<TPortWatch> Watch;
    int Reopened = 0;
};

TEST(PortWatch, AFailedOpenIsWatchedAndTheMonitorsAddEventForItsDeviceOpensIt) {
    TWatched w;
    EXPECT_FALSE(w.Watch->Watching());
    ASSERT_TRUE(w.Port.OpenAtStart());
    EXPECT_TRUE(w.Watch->Watching());

    commtest::PtyPair other;
    w.Monitor->Tell(other.SlavePath()); // some other device: not ours
    w.Monitor->Tell(w.Pty.SlavePath()); // ours, but its link is not there yet
    EXPECT_EQ(w.Port.State(), S::Closed);

    w.Plug();
    w.Monitor->Tell(other.SlavePath());
    EXPECT_EQ(w.Port.State(), S::Closed);
    w.Monitor->Tell(w.Pty.SlavePath());
    EXPECT_EQ(w.Port.State(), S::Open);
    EXPECT_EQ(w.Reopened, 1);
    EXPECT_FALSE(w.Watch->Watching());
    // Opened as at start-up: the sensor's line.
    EXPECT_EQ(w.Comm.BaudRate(), 19200u);
    // A later event for an open port changes nothing.
    w.Monitor->Tell(w.Pty.SlavePath());
    EXPECT_EQ(w.Reopened, 1);
}

TEST(PortWatch, TheReprobeFindsThePortWithoutAnyEvent) {
    TWatched w(50);
    ASSERT_TRUE(w.Port.OpenAtStart());
    Pump(200);
    EXPECT_EQ(w.Port.State(), S::Closed);
    w.Plug();
    EXPECT_TRUE(WaitUntil([&] { return w.Port.State() == S::Open; }, 3000));
    EXPECT_EQ(w.Reopened, 1);
}

TEST(PortWatch, ALostPortIsWatchedUntilACallerClosesIt) {
    TWatched w;
    w.Plug();
    ASSERT_FALSE(w.Port.OpenAtStart());
    EXPECT_FALSE(w.Watch->Watching());
    w.Pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return w.Port.State() == S::Lost; }, 5000));
    EXPECT_TRUE(w.Watch->Watching());
    // The operator's close (a Communication setup, the exit) ends the watch.
    w.Port.Close();
    EXPECT_FALSE(w.Watch->Watching());
    EXPECT_FALSE(w.Watch->TryReopen());
}

TEST(PortWatch, ALostPortComesBackOnItsLinkPointedAtANewTerminal) {
    TWatched w;
    w.Plug();
    ASSERT_FALSE(w.Port.OpenAtStart());
    w.Pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return w.Port.State() == S::Lost; }, 5000));
    commtest::PtyPair replugged;
    qysim::MakeLink(w.Link, replugged.SlavePath());
    w.Monitor->Tell(replugged.SlavePath());
    EXPECT_EQ(w.Port.State(), S::Open);
    EXPECT_EQ(w.Reopened, 1);
    const char bytes[] = "from the new adapter";
    w.Comm.Write(bytes, sizeof bytes - 1);
    EXPECT_EQ(replugged.Receive(sizeof bytes - 1).size(), sizeof bytes - 1);
    qysim::RemoveLink(w.Link, replugged.SlavePath());
}

} // namespace
