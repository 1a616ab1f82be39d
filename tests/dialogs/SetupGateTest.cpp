// One setup at a time: a request for any setup while one runs (during its reads and writes,
// which run the message loop, or while its dialog is open) is ignored; a setup may still start
// inside a polling wait.
#include "app/MainForm.h"
#include "dialogs/HsetupDlg.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/SetupDlg.h"
#include "display/MainDisplay.h"
#include "platform/Timer.h"
#include "sensor/SensorLink.h"
#include "tests/dialogs/SetupFixture.h"
#include "tests/support/MainFormParts.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using Frames = std::vector<std::string>;

// Works a dialog at every one of its showings, not just the first, so that a setup started
// inside another cannot leave the test waiting on a dialog nobody answers.
class TEveryShowing {
public:
    TEveryShowing(QDialog* dialog, std::function<void(QDialog&)> action) {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this, dialog, action = std::move(action)] {
            if (!dialog->isVisible()) {
                FAnswered = false;
                return;
            }
            if (FAnswered || QApplication::activeModalWidget() != dialog ||
                !dialog->isActiveWindow())
                return;
            FAnswered = true;
            ++FShowings;
            action(*dialog);
        });
        FTimer.start();
    }
    int Showings() const { return FShowings; }

private:
    QTimer FTimer;
    bool FAnswered = false;
    int FShowings = 0;
};

class SetupGateTest : public SetupTest {
protected:
    // Every way the operator asks for a setup: the three menu items (or their shortcuts, which
    // trigger the same items) and the double click on the distance group.
    void RequestEverySetup() {
        TMainForm& f = W->Form();
        Parts(f).N6->trigger();
        QTest::mouseDClick(Parts(f).Display->GroupBox3, Qt::LeftButton);
        Parts(f).N5->trigger();
        Parts(f).Show2->trigger();
    }
    static void Cancel(QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    }
    // Fails the test for each showing: no dialog but the one set up may come up.
    void ExpectNoOtherDialog(const QDialog* running, const TEveryShowing& comm,
                             const TEveryShowing& monitor, const TEveryShowing& display) {
        const TMainForm& f = W->Form();
        if (running != Parts(f).SetupDlg) {
            EXPECT_EQ(comm.Showings(), 0) << "a communication setup started inside";
        }
        if (running != Parts(f).MsetupDlg) {
            EXPECT_EQ(monitor.Showings(), 0) << "a monitor setup started inside";
        }
        if (running != Parts(f).HsetupDlg) {
            EXPECT_EQ(display.Showings(), 0) << "a display setup started inside";
        }
    }
};

} // namespace

TEST_F(SetupGateTest, RequestsDuringTheMonitorSetupsReadsAndWritesAreIgnored) {
    TMainForm& f = W->Form();
    StartLog();
    // Answers that take a while, so that each wait lasts long enough for the requests to come
    // inside it: received text reaches the reader within a millisecond.
    W->Sim().SetReplyDelayMs(60);
    // The frame the setup has sent and waits to have answered when the requests come.
    const char* moments[] = {"t\r", "0t\r", "d\r", "e\r", "u\r", "2v\r", "1t\r"};
    for (const char* moment : moments) {
        SCOPED_TRACE(qysim::EscapeBytes(moment));
        W->Sim().ClearFrames();
        TEveryShowing monitor(Parts(f).MsetupDlg, [](QDialog& d) {
            d.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        });
        TEveryShowing comm(Parts(f).SetupDlg, Cancel), display(Parts(f).HsetupDlg, Cancel);
        const TOnceWhen request(
            [&] {
                if (!Parts(f).Link->Waiting() || Parts(f).MsetupDlg->isVisible())
                    return false;
                const auto frames = W->Sim().Frames();
                return !frames.empty() && frames.back().bytes == moment;
            },
            [this] { RequestEverySetup(); });
        // A setup started inside another can keep both waiting for good: closing the window
        // ends every wait, so the test fails instead of hanging.
        bool hung = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            hung = true;
            W->Close();
        });
        watchdog.start(20000);
        Parts(f).N6->trigger();
        watchdog.stop();
        ASSERT_FALSE(hung) << "the setup never ended";

        EXPECT_TRUE(request.Ran()) << "the setup never waited after this frame";
        EXPECT_EQ(monitor.Showings(), 1);
        ExpectNoOtherDialog(Parts(f).MsetupDlg, comm, monitor, display);
        EXPECT_EQ(FrameTexts(W->Sim().Frames()), Reads({"2v\r", "1t\r"}));
        EXPECT_EQ(W->Boxes().Boxes.size(), 0u);
        // Data output back on and everything running again.
        EXPECT_EQ(W->Sim().GetSettings().dataOutput, 1);
        EXPECT_EQ(Parts(f).Settings.FDataOutput, 1);
        EXPECT_TRUE(Parts(f).Timer2->Enabled());
        EXPECT_TRUE(Parts(f).Timer1->Enabled());
        EXPECT_FALSE(Parts(f).Link->Waiting());
        EXPECT_FALSE(Parts(f).SetupGate.Busy());
    }
    // Polling reads the sensor again.
    W->Sim().SetReadings({"42"});
    EXPECT_TRUE(W->WaitReading("420V"));
}

TEST_F(SetupGateTest, RequestsWhileASetupsDialogIsOpenAreIgnored) {
    TMainForm& f = W->Form();
    struct Case {
        const char* what;
        QDialog* dialog;
        QAction* item;
        Frames sent;
    };
    const Case cases[] = {
        {"communication setup", Parts(f).SetupDlg, Parts(f).N5, {}},
        {"monitor setup", Parts(f).MsetupDlg, Parts(f).N6, Reads({"1t\r"})},
        {"display setup", Parts(f).HsetupDlg, Parts(f).Show2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        W->Sim().ClearFrames();
        // The running one's dialog asks for every setup before it is cancelled; any other
        // dialog that comes up is cancelled at once.
        auto work = [&](QDialog* dialog) {
            return [this, running = dialog == c.dialog](QDialog& d) {
                if (running) {
                    EXPECT_TRUE(Parts(W->Form()).SetupGate.Busy());
                    Parts(W->Form()).N5->trigger();
                    Parts(W->Form()).N6->trigger();
                    Parts(W->Form()).Show2->trigger();
                }
                Cancel(d);
            };
        };
        TEveryShowing comm(Parts(f).SetupDlg, work(Parts(f).SetupDlg));
        TEveryShowing monitor(Parts(f).MsetupDlg, work(Parts(f).MsetupDlg));
        TEveryShowing display(Parts(f).HsetupDlg, work(Parts(f).HsetupDlg));
        const TEveryShowing& running = c.dialog == Parts(f).SetupDlg    ? comm
                                       : c.dialog == Parts(f).MsetupDlg ? monitor
                                                                        : display;
        c.item->trigger();
        EXPECT_EQ(running.Showings(), 1);
        ExpectNoOtherDialog(c.dialog, comm, monitor, display);
        EXPECT_EQ(FrameTexts(W->Sim().Frames()), c.sent);
        EXPECT_FALSE(Parts(f).SetupGate.Busy());
        EXPECT_TRUE(Parts(f).Timer2->Enabled());
    }
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}

TEST_F(SetupGateTest, MonitorSetupStillStartsInsideAPollingWait) {
    TMainForm& f = W->Form();
    TEveryShowing monitor(Parts(f).MsetupDlg, Cancel);
    bool pollingNoted = true;
    // Inside a reading pass that waits for its data line.
    ASSERT_TRUE(RunInsideAPollingWait([&] {
        W->Sim().ClearFrames();
        Parts(f).N6->trigger();
        pollingNoted = Parts(f).Timer2->Enabled();
    }));
    EXPECT_EQ(monitor.Showings(), 1);
    EXPECT_EQ(FrameTexts(W->Sim().Frames()), Reads({"1t\r"}));
    EXPECT_FALSE(pollingNoted) << "left to the tick that was waiting";
    // The tick ends and polling goes on.
    EXPECT_TRUE(
        WaitUntil([&] { return Parts(f).Timer2->Enabled() && !Parts(f).Link->Waiting(); }, 5000));
    W->Sim().SetReadings({"17"});
    EXPECT_TRUE(W->WaitReading("170V"));
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}
