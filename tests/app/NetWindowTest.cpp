// The window program with its sensor on the network: Debian's ser2net in front of the
// simulator's pty, raw and with RFC 2217, and servers of the test's own that refuse or say
// nothing.
#include "app/Globals.h"
#include "app/MainForm.h"
#include "connection/PortConnection.h"
#include "connection/PortWatch.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/NetPortDlg.h"
#include "dialogs/RadioGroup.h"
#include "display/MainDisplay.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "sim/Simulator.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

namespace {

using nettest::TSer2net;
using nettest::TServerThread;

const QString NoSensor = QStringLiteral("NO SENSOR");
const QString Reading = QStringLiteral("1230V"); // 123 data units at 10 mm

// The main window in a temporary start folder whose settings file names portName.
class TNetWindow {
public:
    explicit TNetWindow(const std::string& portName) {
        WriteFileBytes(FDir.File("QyxCnt.ini"), "[RS]\nCH=" + portName + "\n");
        // A log with text asks whether to save it when the window closes: not here.
        FBoxes.Answer = [](const TMessageRequest& r) {
            return r.Buttons == TMsgButtons::YesNoCancel ? TMsgResult::No : TMsgResult::Ok;
        };
        WindowCaption = " QYX Control Ver 1.11 (1)";
        FForm = std::make_unique<TMainForm>();
        FForm->show();
        FForm->CreateDialogs();
    }
    ~TNetWindow() {
        if (FForm && FForm->isVisible())
            FForm->close();
    }
    TMainForm& Form() { return *FForm; }
    TMessageBoxRecorder& Boxes() { return FBoxes; }
    const TTempDir& Dir() const { return FDir; }
    QString Label() { return Parts(*FForm).Display->Label1->text(); }
    TConnectionState State() { return Parts(*FForm).Connection->State(); }

private:
    TTempDir FDir;
    TMessageBoxRecorder FBoxes;
    std::unique_ptr<TMainForm> FForm;
};

qysim::Options SensorOptions() {
    qysim::Options o;
    o.initial.interval = 3; // 100 ms
    return o;
}

std::unique_ptr<TSer2net> StartServer(const qysim::Simulator& sim, bool rfc2217,
                                      const std::string& line) {
    auto server = std::make_unique<TSer2net>(
        std::vector<TSer2net::TConnection>{{rfc2217, sim.SlavePath(), line}});
    std::string why;
    EXPECT_TRUE(server->Start(&why)) << why;
    return server;
}

// A Monitor setup from the menu that sets the distance.
void SetDistance(TMainForm& f, const QString& distance) {
    TMsetupDlg* dlg = Parts(f).MsetupDlg;
    TWhenShown when(dlg, [&] {
        TypeOver(dlg->Edit3, distance);
        Click(dlg->OKBtn);
    });
    Parts(f).N6->trigger();
    EXPECT_TRUE(when.Ran()) << "the Monitor setup did not come up";
}

// Raw, ser2net sets the line (19200n81); over RFC 2217 ser2net starts the device at 9600 baud
// and two stop bits, and the sensor answers only once the program has set the line itself.
TEST(NetWindow, StartsOverEitherFormReadsTheSettingsAndTheMonitorSetupWrites) {
    for (const bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217 ? "rfc2217" : "raw");
        qysim::Simulator sim(SensorOptions());
        sim.SetReadings({"123"});
        sim.Start();
        auto server = StartServer(sim, rfc2217, rfc2217 ? "9600n82" : "19200n81");
        ASSERT_TRUE(server->Running());
        TNetWindow w(server->Name(0));
        TMainForm& f = w.Form();
        ASSERT_TRUE(WaitUntil([&] { return Parts(f).Polling->SettingsRead(); }, 10000));
        ASSERT_TRUE(WaitUntil([&] { return w.Label() == Reading; })) << w.Label().toStdString();
        EXPECT_EQ(sim.LineProblem(), "");
        EXPECT_EQ(Parts(f).Display->Panel5->text(), "10");

        SetDistance(f, "25");
        EXPECT_EQ(sim.GetSettings().distance, 25);
        EXPECT_EQ(Parts(f).Display->Panel5->text(), "25");
        // 123 units at 25 mm: 30 V per unit.
        EXPECT_TRUE(WaitUntil([&] { return w.Label() == "3690V"; })) << w.Label().toStdString();
        EXPECT_TRUE(w.Boxes().Boxes.empty());
        EXPECT_FALSE(f.windowTitle().contains("disconnected"));
        // The program only connects: nothing in this process listens (ser2net is another).
        EXPECT_EQ(nettest::ListeningSockets(::getpid()), 0);
    }
}

TEST(NetWindow, AStoppedServerIsALostPortAndItsReturnBringsTheReadingsBack) {
    qysim::Simulator sim(SensorOptions());
    sim.SetReadings({"123"});
    sim.Start();
    auto server = StartServer(sim, true, "19200n81");
    TNetWindow w(server->Name(0));
    TMainForm& f = w.Form();
    ASSERT_TRUE(WaitUntil([&] { return w.Label() == Reading; }, 10000));

    server->Stop();
    ASSERT_TRUE(WaitUntil([&] { return w.State() == TConnectionState::Lost; }));
    EXPECT_TRUE(WaitUntil([&] { return w.Label() == NoSensor; }));
    EXPECT_TRUE(f.windowTitle().endsWith(QString::fromStdString(server->Name(0)) + " disconnected"))
        << f.windowTitle().toStdString();
    // Nothing comes back while the server is away; the watch keeps trying.
    Pump(2500);
    EXPECT_EQ(w.State(), TConnectionState::Lost);
    EXPECT_TRUE(Parts(f).Watch->Watching());

    std::string why;
    ASSERT_TRUE(server->Start(&why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return w.State() == TConnectionState::Open; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return w.Label() == Reading; }, 8000)) << w.Label().toStdString();
    EXPECT_FALSE(f.windowTitle().contains("disconnected"));
    EXPECT_TRUE(w.Boxes().Boxes.empty());
}

TEST(NetWindow, AFailedStartUpOpenTellsWhyOnTheTransferErrorBoxsLastLine) {
    TServerThread refusing(nettest::RefuseComPort);
    addrinfo* found = nullptr;
    const bool resolverSaysNoName =
        ::getaddrinfo("qy-sensor.invalid", "1", nullptr, &found) == EAI_NONAME;
    if (found)
        ::freeaddrinfo(found);
    struct Case {
        std::string name;
        const char* reason;
    } cases[] = {
        {"tcp://127.0.0.1:" + std::to_string(nettest::FreePort()), "Connection refused"},
        {refusing.Name("rfc2217"),
         "the server refused COM-PORT-OPTION: it does not let the program set the line"},
        {"rfc2217://qy-sensor.invalid:7000", "Name or service not known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name.find(".invalid") != std::string::npos && !resolverSaysNoName)
            continue; // this system's resolver cannot say that the name does not exist
        TNetWindow w(c.name);
        ASSERT_TRUE(WaitUntil([&] { return w.Boxes().Boxes.size() == 1; }, 8000));
        const TMessageRequest& box = w.Boxes().Boxes[0];
        EXPECT_EQ(box.Caption, "Transfer error");
        EXPECT_EQ(box.Text.toStdString(),
                  "Cant open " + c.name + "\nRetry transfer setup.    \n" + c.reason);
        EXPECT_TRUE(WaitUntil([&] { return w.Label() == NoSensor; }));
        // The polling goes on, and the port is looked for again.
        EXPECT_TRUE(Parts(w.Form()).Timer2->Enabled() || Parts(w.Form()).Link->Waiting());
        EXPECT_TRUE(Parts(w.Form()).Watch->Watching());
    }
}

// A server that takes the connection and says nothing: the window is up and its loop runs
// while the program waits, the timers stay stopped until the 5 s are over, and then the box.
// The wait runs the loop beneath the test's own waits, so what holds meanwhile is noted by a
// timer of the test that runs inside it.
TEST(NetWindow, TheStartUpOpenLeavesTheWindowResponsiveAndTheTimersWaitForTheOutcome) {
    TServerThread silent(nettest::StaySilent);
    struct TSeen {
        bool noted = false, visible = false, polling = true, handOff = true, open = true;
        std::size_t boxes = 0;
        int connections = 0;
    } seen;
    std::unique_ptr<TNetWindow> w;
    QTimer::singleShot(1500, [&] {
        TMainForm& f = w->Form();
        seen = {true,
                f.isVisible(),
                Parts(f).Timer2->Enabled(),
                Parts(f).Timer4->Enabled(),
                Parts(f).Connection->State() == TConnectionState::Open,
                w->Boxes().Boxes.size(),
                silent.Connections()};
    });
    w = std::make_unique<TNetWindow>(silent.Name("rfc2217"));
    TMainForm& f = w->Form();
    ASSERT_TRUE(WaitUntil([&] { return !w->Boxes().Boxes.empty(); }, 8000));
    ASSERT_TRUE(seen.noted) << "the event loop did not run while the program waited";
    EXPECT_TRUE(seen.visible);
    EXPECT_FALSE(seen.polling);
    EXPECT_FALSE(seen.handOff);
    EXPECT_FALSE(seen.open);
    EXPECT_EQ(seen.boxes, 0u);
    EXPECT_EQ(seen.connections, 1);
    EXPECT_EQ(w->Boxes().Boxes[0].Text.toStdString(),
              "Cant open " + silent.Name("rfc2217") +
                  "\nRetry transfer setup.    \ntimed out after 5 s");
    EXPECT_TRUE(Parts(f).Timer4->Enabled());
}

// From a local port to one on the network and back through the Network port setup: the
// name it makes is the port, opened as the Communication setup opens one, and kept in the
// settings file.
TEST(NetWindow, TheNetworkPortSetupReopensTheLinkUnderTheNameItMakes) {
    auto w = std::make_unique<TSimMainWindow>(SensorOptions());
    TMainForm& f = w->Form();
    w->Boxes().Answer = [](const TMessageRequest& r) {
        return r.Buttons == TMsgButtons::YesNoCancel ? TMsgResult::No : TMsgResult::Ok;
    };
    w->Sim().SetReadings({"123"});
    ASSERT_TRUE(w->WaitSettingsRead());
    auto server = StartServer(w->Sim(), true, "9600n82");
    TServerThread refusing(nettest::RefuseComPort);

    auto choose = [&](uint16_t port, bool ok) {
        TNetPortDlg* dlg = Parts(f).NetPortDlg;
        TWhenShown when(dlg, [&] {
            TypeOver(dlg->HostEdit, "127.0.0.1");
            dlg->PortEdit->setValue(port);
            Click(dlg->FormGroup->Button(1));
            Click(ok ? dlg->OKBtn : dlg->CancelBtn);
        });
        Parts(f).NetworkPort1->trigger();
        EXPECT_TRUE(when.Ran()) << "the dialog did not come up";
    };

    choose(refusing.Port(), true);
    ASSERT_EQ(w->Boxes().Boxes.size(), 1u);
    EXPECT_EQ(w->Boxes().Boxes[0].Text.toStdString(),
              "The port " + refusing.Name("rfc2217") +
                  " cannot be opened: the server refused COM-PORT-OPTION: it does not let the "
                  "program set the line.");
    EXPECT_EQ(Parts(f).Connection->PortName(), refusing.Name("rfc2217"));
    EXPECT_TRUE(Parts(f).Timer2->Enabled());
    EXPECT_TRUE(Parts(f).Timer4->Enabled());

    choose(server->Port(0), true);
    EXPECT_EQ(w->Boxes().Boxes.size(), 1u);
    EXPECT_EQ(Parts(f).Connection->PortName(), server->Name(0));
    EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Open);
    EXPECT_TRUE(WaitUntil([&] { return Parts(f).Display->Label1->text() == Reading; }, 8000));

    // Cancel keeps the name and opens it again.
    choose(refusing.Port(), false);
    EXPECT_EQ(Parts(f).Connection->PortName(), server->Name(0));
    EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Open);
    EXPECT_EQ(w->Boxes().Boxes.size(), 1u);

    const std::string settings = w->Dir().File("QyxCnt.ini");
    w->Close();
    EXPECT_NE(ReadFileBytes(settings).find("CH=" + server->Name(0)), std::string::npos)
        << ReadFileBytes(settings);
}

} // namespace
