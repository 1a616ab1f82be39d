// The sensor's adapter pulled and plugged in again under the main window: the loss shown once
// without a box, the port found again by its name with no operator action, the settings read
// again; a port not there at start-up opened when it appears.
#include "app/MainForm.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "connection/PortWatch.h"
#include "display/CGauge.h"
#include "display/MainDisplay.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "sim/Pty.h"
#include "tests/support/ConnectionStates.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QAccessible>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Title = QStringLiteral(" QYX Control Ver 1.11 (1)");
const QString NoSensor = QStringLiteral("NO SENSOR");

qysim::Options LinkedOptions(const TTempDir& links, int reappearAfterMs = 0) {
    qysim::Options o;
    o.initial.interval = 3;
    o.linkPath = links.File("qysensor");
    o.reappearAfterMs = reappearAfterMs;
    return o;
}

QString AccessibleValue(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Value) : QString();
}

QStringList LogLines(TMainForm& f) {
    return Parts(f).Log->Form()->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
}

bool SentFrame(const qysim::Simulator& sim, const std::string& frame) {
    const auto frames = sim.Frames();
    return std::any_of(frames.begin(), frames.end(),
                       [&](const qysim::Frame& f) { return f.bytes == frame; });
}

TEST(UnplugTest, APulledPortIsShownLostOnceWithoutABoxAndNothingIsAsked) {
    TTempDir links(false);
    TSimMainWindow w(LinkedOptions(links));
    TMainForm& f = w.Form();
    TMainDisplay& d = *Parts(f).Display;
    ASSERT_TRUE(w.WaitSettingsRead());
    // Values that light the lamps and fill a gauge, so that their clearing shows.
    w.Sim().SetReadings({"400"});
    ASSERT_TRUE(w.WaitReading(QStringLiteral("4000V")));
    ASSERT_GT(d.CGauge1->PercentDone(), 0);
    EXPECT_EQ(f.windowTitle(), Title);
    f.N3Click(); // the log runs across the loss
    TConnectionStates states(*Parts(f).Connection);
    // Shared: the listener stays with the window, which outlives this list.
    auto gone = std::make_shared<std::vector<TReading>>();
    f.Readings().Listen([gone](const TReading& r) {
        if (r.state == TReadingState::NoConnection)
            gone->push_back(r);
    });

    w.Sim().HangUp();
    ASSERT_TRUE(w.WaitReading(NoSensor, 5000));
    EXPECT_EQ(d.Label1->font().pointSize(), 26);
    EXPECT_EQ(AccessibleValue(d.Label1), NoSensor);
    EXPECT_EQ(f.windowTitle(), Title + QStringLiteral(" \u2013 ") +
                                   QString::fromStdString(links.File("qysensor")) +
                                   QStringLiteral(" disconnected"));
    for (TCGauge* g : {d.CGauge1, d.CGauge2}) {
        EXPECT_EQ(g->ValueText(), QStringLiteral("no reading"));
        EXPECT_EQ(AccessibleValue(g), QStringLiteral("no reading"));
    }
    // Both gauges white from top to bottom: nothing of the old value stays.
    EXPECT_EQ(d.CGauge1->PercentDone(), 0);
    EXPECT_EQ(d.CGauge2->PercentDone(), 100);
    EXPECT_EQ(d.CGauge2->ForeColor(), QColor(Qt::white));
    const QColor panel = d.Panel4->palette().color(QPalette::Window);
    for (QFrame* lamp : {d.LmpPnlH, d.LmpPnlL})
        EXPECT_EQ(lamp->palette().color(QPalette::Window), panel);
    EXPECT_EQ(d.LmpPnlH->accessibleName(), QStringLiteral("Upper limit: no reading"));
    EXPECT_EQ(d.LmpPnlL->accessibleName(), QStringLiteral("Lower limit: no reading"));

    // Longer than a reply wait's time limit: a poll still asking would have its box by now.
    const int linesBefore = int(LogLines(f).size());
    bool waited = false;
    TTimer probe(&f, 10, true);
    probe.OnTimer = [&] { waited = waited || Parts(f).Link->Waiting(); };
    Pump(5500);
    EXPECT_FALSE(waited) << "the polling cycle asked a port that is gone";
    EXPECT_TRUE(w.Boxes().Boxes.empty());
    EXPECT_EQ(states.Seen, std::vector<TConnectionState>{TConnectionState::Lost});
    EXPECT_EQ(d.Label1->text(), NoSensor);
    // Once for everyone who follows the readings (the display, the log, a recording).
    ASSERT_EQ(gone->size(), 1u);
    EXPECT_EQ(gone->front().text, NoSensor);
    const QStringList lines = LogLines(f);
    ASSERT_GE(lines.size(), linesBefore + 4);
    for (int i = linesBefore; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" NO SENSOR"))) << lines[i].toStdString();
    EXPECT_TRUE(Parts(f).Watch->Watching());
}

TEST(UnplugTest, APortPluggedInAgainIsReopenedAndItsSettingsReadAgain) {
    TTempDir links(false);
    TSimMainWindow w(LinkedOptions(links, 1000));
    TMainForm& f = w.Form();
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"77"});
    ASSERT_TRUE(w.WaitReading(QStringLiteral("770V")));
    f.N3Click();

    w.Sim().HangUp();
    ASSERT_TRUE(w.WaitReading(NoSensor, 5000));
    // The sensor was set anew while its adapter was out: the panel must show what it has now.
    qysim::Settings changed = w.Sim().GetSettings();
    changed.upper = 250;
    w.Sim().SetSettings(changed);
    w.Sim().ClearFrames();
    ASSERT_TRUE(WaitUntil([&] { return w.Sim().Appearances() == 2; }, 5000));
    // Two re-probes and a settings pass at the most; the time it takes is the benchmark's.
    ASSERT_TRUE(w.WaitReading(QStringLiteral("770V"), 10000));
    EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Open);
    EXPECT_FALSE(Parts(f).Watch->Watching());
    EXPECT_EQ(f.windowTitle(), Title);
    EXPECT_TRUE(Parts(f).Polling->SettingsRead());
    EXPECT_EQ(Parts(f).Display->Panel7->text(), QStringLiteral("2500"));
    for (const char* query : {"t\r", "0t\r", "d\r", "v\r", "a\r", "b\r", "e\r", "u\r", "1t\r"})
        EXPECT_TRUE(SentFrame(w.Sim(), query)) << query;
    EXPECT_NE(Parts(f).Display->CGauge1->ValueText(), QStringLiteral("no reading"));
    EXPECT_EQ(Parts(f).Display->LmpPnlH->accessibleName(), QStringLiteral("Upper limit: within"));
    EXPECT_TRUE(w.Boxes().Boxes.empty());
    // The log went on, and goes on with the value.
    ASSERT_TRUE(WaitUntil([&] { return LogLines(f).last().endsWith(" 770V"); }, 3000));
    EXPECT_TRUE(LogLines(f).join('\n').contains(" NO SENSOR"));
}

// A name under /dev/serial/by-id stays with its adapter when it comes back as another ttyUSBn:
// here the link is pointed at another terminal with another sensor behind it.
TEST(UnplugTest, AByIdLinkPointedAtANewTerminalIsFollowed) {
    TTempDir links(false);
    const std::string byId = links.File("usb-QY_Sensor_QY01-if00-port0");
    qysim::Simulator first, second;
    first.Start();
    second.Start();
    second.SetReadings({"55"});
    qysim::MakeLink(byId, first.SlavePath());
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + byId + "\n");
    TMessageBoxRecorder boxes;
    TMainForm f;
    f.show();
    f.CreateDialogs();
    ASSERT_TRUE(WaitUntil([&] { return Parts(f).Polling->SettingsRead(); }, 8000));

    first.HangUp();
    ASSERT_TRUE(WaitUntil([&] { return Parts(f).Display->Label1->text() == NoSensor; }, 5000));
    qysim::MakeLink(byId, second.SlavePath());
    EXPECT_TRUE(WaitUntil([&] { return Parts(f).Display->Label1->text() == "550V"; }, 10000));
    EXPECT_EQ(Parts(f).Connection->PortName(), byId);
    EXPECT_TRUE(boxes.Boxes.empty());
    qysim::RemoveLink(byId, second.SlavePath());
    f.close();
}

TEST(UnplugTest, APortNotThereAtStartUpIsOpenedWhenItAppears) {
    TTempDir links(false);
    const std::string link = links.File("qysensor");
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + link + "\n");
    TMessageBoxRecorder boxes;
    TMainForm f;
    f.show();
    f.CreateDialogs();
    // The start-up box as always; polling goes on meeting a closed port meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 3000));
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Transfer error"));
    EXPECT_EQ(boxes.Boxes[0].Text.toStdString(),
              "Cant open " + link + "\nRetry transfer setup.    ");
    EXPECT_TRUE(Parts(f).Watch->Watching());
    ASSERT_TRUE(WaitUntil(
        [&] { return boxes.Count(QStringLiteral("No responce from QY Sensor    ")) >= 1; }, 8000));

    qysim::Options o;
    o.initial.interval = 3;
    o.linkPath = link;
    qysim::Simulator sim(o);
    sim.SetReadings({"12"});
    sim.Start();
    EXPECT_TRUE(WaitUntil([&] { return Parts(f).Display->Label1->text() == "120V"; }, 15000));
    EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Open);
    EXPECT_TRUE(Parts(f).Polling->SettingsRead());
    EXPECT_FALSE(Parts(f).Watch->Watching());
    f.close();
}

// A port another program holds at start-up: its box names the holder, and once the holder
// lets go the port is opened without the operator.
TEST(UnplugTest, APortHeldAtStartUpIsNamedInTheBoxAndOpenedOnceItIsFree) {
    qysim::Options o;
    o.initial.interval = 3;
    qysim::Simulator sim(o);
    sim.SetReadings({"33"});
    sim.Start();
    auto minicom = std::make_unique<TPlainHolder>(sim.SlavePath(), "minicom");
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + sim.SlavePath() + "\n");
    TMessageBoxRecorder boxes;
    TMainForm f;
    f.show();
    f.CreateDialogs();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 3000));
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Transfer error"));
    EXPECT_TRUE(boxes.Boxes[0].Text.endsWith(QString::fromStdString(
        " is in use by minicom (pid " + std::to_string(minicom->Pid()) + ")")))
        << boxes.Boxes[0].Text.toStdString();
    Pump(TPortWatch::ReprobeMs + 500);
    EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Closed); // still held: not taken

    minicom.reset();
    EXPECT_TRUE(WaitUntil([&] { return Parts(f).Display->Label1->text() == "330V"; }, 15000));
    EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Open);
    f.close();
}

// Exit while the port has just come back and its settings pass waits for a slow sensor: the
// window closes at once, and nothing is opened after it.
TEST(UnplugTest, ExitDuringAReopenClosesAtOnceAndStopsTheWatch) {
    TTempDir links(false);
    TSimMainWindow w(LinkedOptions(links, 500));
    TMainForm& f = w.Form();
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().HangUp();
    ASSERT_TRUE(w.WaitReading(NoSensor, 5000));
    w.Sim().SetReplyDelayMs(60000);
    bool closed = false;
    TTimer watcher(&f, 5, true);
    watcher.OnTimer = [&] {
        if (!closed && Parts(f).Connection->State() == TConnectionState::Open &&
            Parts(f).Link->Waiting()) {
            closed = true;
            f.close();
        }
    };
    ASSERT_TRUE(WaitUntil([&] { return closed; }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return !f.isVisible() && !Parts(f).Link->Waiting(); }, 1000));
    EXPECT_FALSE(Parts(f).Watch->Watching());
    EXPECT_FALSE(Parts(f).Comm1->IsOpen());
    EXPECT_TRUE(w.Boxes().Boxes.empty());
}

} // namespace
