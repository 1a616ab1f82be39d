// No port open after a failed open, at start-up or after a Communication setup: the window says
// "NO SENSOR" (and so do the log and a recording) while polling goes on asking with its boxes;
// the box about the failed open closes by itself once the port appears; and a sensor found
// there is read with its own settings.
#include "app/MainForm.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "connection/PortWatch.h"
#include "dialogs/SetupDlg.h"
#include "display/CGauge.h"
#include "display/MainDisplay.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "recording/RecordingMenu.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "sensor/SensorSettings.h"
#include "tests/app/FakeDevWindow.h"
#include "tests/support/MainFormParts.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString Title = QStringLiteral(" QYX Control Ver 1.11 (1)");
const QString NoSensor = QStringLiteral("NO SENSOR");

// Runs the Communication setup from the menu; the operator enters name and presses OK.
void CommSetupTo(TMainForm& f, const QString& name) {
    bool shown = false;
    TTimer driver(&f, 5, true);
    driver.OnTimer = [&] {
        if (!shown && Parts(f).SetupDlg->isVisible()) {
            shown = true;
            Parts(f).SetupDlg->ComboBox1->setEditText(name);
            Parts(f).SetupDlg->OKBtn->click();
        }
    };
    Parts(f).N5->trigger();
    EXPECT_TRUE(shown) << "the Communication setup did not come up";
}

// What was sent to whoever follows the readings, from now on.
struct TSeen {
    std::vector<TReading> readings;
};
std::shared_ptr<TSeen> FollowReadings(TMainForm& f) {
    auto seen = std::make_shared<TSeen>();
    f.Readings().Listen([seen](const TReading& r) { seen->readings.push_back(r); });
    return seen;
}

// caption: the caption as it was before the failed open.
void ExpectNothingLooksLive(TMainForm& f, const QString& caption) {
    TMainDisplay& d = *Parts(f).Display;
    EXPECT_EQ(d.Label1->text(), NoSensor);
    for (TCGauge* g : {d.CGauge1, d.CGauge2})
        EXPECT_EQ(g->ValueText(), QStringLiteral("no reading"));
    EXPECT_EQ(d.CGauge1->PercentDone(), 0);
    EXPECT_EQ(d.CGauge2->PercentDone(), 100);
    EXPECT_EQ(d.CGauge2->ForeColor(), QColor(Qt::white));
    const QColor panel = d.Panel4->palette().color(QPalette::Window);
    for (QFrame* lamp : {d.LmpPnlH, d.LmpPnlL})
        EXPECT_EQ(lamp->palette().color(QPalette::Window), panel);
    EXPECT_EQ(d.LmpPnlH->accessibleName(), QStringLiteral("Upper limit: no reading"));
    // No connection part joins the caption: nothing was lost, no port is open.
    EXPECT_EQ(f.windowTitle().toStdString(), caption.toStdString());
}

struct TNoPortCase {
    const char* what;
    std::optional<std::string> startPort; // the settings file's port; none: a sensor on COM1
                                          // first, then a Communication setup to COM2
    int dataOutput = 1;                   // of that first sensor
};

TEST(NoPortTest, WhileNoPortIsOpenTheWindowSaysNoSensorAndPollingGoesOnAsking) {
    const TNoPortCase cases[] = {
        {"start-up, a name with no device", std::string("COM2")},
        {"start-up, a text that is no port name", std::string("../ttyS0")},
        {"a setup to a name with no device after values were shown", std::nullopt, 1},
        {"a setup to a name with no device while data output was off", std::nullopt, 0},
    };
    for (const TNoPortCase& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeDevWindow w(c.startPort ? *c.startPort : std::string("COM1"));
        const std::string recording = w.Dir().File("run.csv");
        std::shared_ptr<TSeen> seen;
        if (!c.startPort) {
            qysim::Options o = FastSensor();
            o.initial.dataOutput = c.dataOutput;
            w.AddSensor("ttyS0", o).SetReadings({"400"}); // the upper lamp red, gauges full
            TMainForm& f = w.Start();
            ASSERT_TRUE(w.WaitReading(c.dataOutput ? QStringLiteral("4000V") : "- - - "));
            f.N3Click(); // the log runs across the failed open
            Parts(f).Recording->AskFile = [&](QWidget*, const QString&) {
                return QString::fromStdString(recording);
            };
            Parts(f).RecordFile1->trigger();
            ASSERT_TRUE(Parts(f).Recording->IsRecording());
            ASSERT_TRUE(WaitUntil([&] { return w.LogLines().size() >= 1; }, 3000));
            seen = FollowReadings(f);
            CommSetupTo(f, QStringLiteral("COM2"));
            ASSERT_EQ(Parts(f).Connection->State(), TConnectionState::Closed);
            // At once, while the failed open's box was up.
            EXPECT_EQ(Parts(f).Display->Label1->text(), NoSensor);
        } else {
            TMainForm& f = w.Start();
            f.N3Click();
            seen = FollowReadings(f);
        }
        TMainForm& f = w.Form();
        w.FastReplyTimeout();
        const int linesBefore = int(w.LogLines().size());
        const int boxesBefore = w.NoReplyBoxes();

        // Polling asks as before, with its box at every failed wait (with data output off a
        // reading pass asks nothing, as before); nothing else shows.
        const bool asks = c.startPort || c.dataOutput;
        QStringList otherTexts;
        bool waited = false;
        TTimer probe(&f, 5, true);
        probe.OnTimer = [&] {
            waited = waited || Parts(f).Link->Waiting();
            if (Parts(f).Display->Label1->text() != NoSensor &&
                !otherTexts.contains(Parts(f).Display->Label1->text()))
                otherTexts << Parts(f).Display->Label1->text();
        };
        if (asks) {
            ASSERT_TRUE(WaitUntil([&] { return w.NoReplyBoxes() >= boxesBefore + 2; }, 8000));
        }
        ASSERT_TRUE(WaitUntil([&] { return w.LogLines().size() >= linesBefore + 2; }, 4000));
        EXPECT_EQ(waited, asks);
        if (!asks) {
            EXPECT_EQ(w.NoReplyBoxes(), boxesBefore);
        }
        EXPECT_TRUE(Parts(f).Timer2->Enabled() || Parts(f).Link->Waiting());
        EXPECT_TRUE(otherTexts.isEmpty()) << otherTexts.join('|').toStdString();
        ExpectNothingLooksLive(
            f, c.startPort ? Title : Title + QStringLiteral(" \u2013 recording run.csv"));
        const QStringList lines = w.LogLines();
        for (int i = linesBefore; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" NO SENSOR"))) << lines[i].toStdString();

        // One reading for everyone who follows them, as for a port that is gone.
        if (!c.startPort) {
            ASSERT_EQ(seen->readings.size(), 1u);
            EXPECT_EQ(seen->readings[0].state, TReadingState::NoConnection);
            EXPECT_EQ(seen->readings[0].text, NoSensor);
            Parts(f).StopRecording1->trigger();
            const std::string csv = ReadFileBytes(recording);
            const std::size_t row = csv.find(",NO SENSOR,no connection,");
            ASSERT_NE(row, std::string::npos) << csv;
            // Nothing after it: the one row ends the file.
            EXPECT_EQ(csv.find('\n', row), csv.size() - 1) << csv;
        } else {
            EXPECT_TRUE(seen->readings.empty()) << "more than the one reading at start-up";
        }
    }
}

// Holds the box open as the operator might leave it: polling meets the closed port under it;
// then a sensor appears under the port's name. True when the box closed without the operator.
// pollingUnder: the box comes while polling runs (at start-up; a setup has it stopped).
bool HeldUntilTheSensorAppears(TFakeDevWindow& w, const TMessageRequest& box,
                               const std::string& devName, bool pollingUnder) {
    if (!box.Dismissal) {
        ADD_FAILURE() << "the box cannot be closed by the program";
        return false;
    }
    w.FastReplyTimeout();
    const int boxes = w.NoReplyBoxes();
    if (pollingUnder && !WaitUntil([&] { return w.NoReplyBoxes() > boxes; }, 8000))
        ADD_FAILURE() << "no polling under the box";
    // Other events do not close it.
    Pump(TPortWatch::ReprobeMs + 200);
    if (box.Dismissal->Dismissed()) {
        ADD_FAILURE() << "closed before the port appeared";
        return false;
    }
    w.AddSensor(devName, FastSensor()).SetReadings({"12"});
    return WaitUntil([&] { return box.Dismissal->Dismissed(); }, 15000);
}

TEST(NoPortTest, TheBoxAboutAFailedOpenClosesByItselfOnceThePortAppears) {
    struct Case {
        const char* what;
        bool atStartUp;
        QString caption;
        QString textStart;
    };
    const Case cases[] = {
        {"the start-up box", true, QStringLiteral("Transfer error"),
         QStringLiteral("Cant open COM2\n")},
        {"the Communication setup's box", false, QStringLiteral("QYX Control"),
         QStringLiteral("The port COM2 (")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeDevWindow w(std::string(c.atStartUp ? "COM2" : "COM1"));
        if (!c.atStartUp)
            w.AddSensor("ttyS0", FastSensor());
        int held = 0;
        bool closedByItself = false;
        w.Boxes().Answer = [&](const TMessageRequest& r) {
            if (r.Caption == c.caption && r.Text.startsWith(c.textStart)) {
                ++held;
                closedByItself = HeldUntilTheSensorAppears(w, r, "ttyS1", c.atStartUp);
            }
            return r.Buttons == TMsgButtons::YesNoCancel ? TMsgResult::No : TMsgResult::Ok;
        };
        TMainForm& f = w.Start();
        if (c.atStartUp) {
            ASSERT_TRUE(WaitUntil([&] { return held == 1; }, 30000));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return Parts(f).Polling->SettingsRead(); }, 8000));
            CommSetupTo(f, QStringLiteral("COM2"));
            ASSERT_EQ(held, 1);
        }
        EXPECT_TRUE(closedByItself);
        EXPECT_EQ(Parts(f).Connection->State(), TConnectionState::Open);
        EXPECT_TRUE(w.WaitReading(QStringLiteral("120V"), 10000));
        EXPECT_EQ(f.windowTitle(), Title);
    }
}

// A setup to a name with no device; later another sensor, set to another distance and mode,
// appears there. Its values must not be converted with the settings of the one before.
TEST(NoPortTest, ASensorFoundUnderTheChosenNameIsReadWithItsOwnSettings) {
    TFakeDevWindow w(std::string("COM1"));
    w.AddSensor("ttyS0", FastSensor()).SetReadings({"12"}); // 10 mm, average data mode
    TMainForm& f = w.Start();
    ASSERT_TRUE(w.WaitReading(QStringLiteral("120V")));
    CommSetupTo(f, QStringLiteral("COM2"));
    ASSERT_EQ(Parts(f).Connection->State(), TConnectionState::Closed);

    qysim::Options other = FastSensor();
    other.initial.distance = 25;
    other.initial.mode = 1;
    qysim::Simulator& sensor = w.AddSensor("ttyS1", other);
    sensor.SetReadings({"12"});
    // 12 at 25 mm is 360 V; with the first sensor's 10 mm it would read 120 V.
    EXPECT_TRUE(w.WaitReading(QStringLiteral("360V"), 15000));
    EXPECT_EQ(Parts(f).Settings.FDistance, 25);
    EXPECT_EQ(Parts(f).Settings.FOperationMode, 1);
    EXPECT_EQ(Parts(f).Display->Panel5->text(), QStringLiteral("25"));
    EXPECT_EQ(Parts(f).Display->Panel11->text(), QString::fromUtf8(ModeName(1)));
    const auto frames = sensor.Frames();
    for (const char* query : {"d\r", "u\r"})
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const qysim::Frame& fr) {
            return fr.bytes == query;
        })) << query;
}

} // namespace
