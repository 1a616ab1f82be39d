/*
 * Builds a main window joined to a simulated sensor for each test and works its setups through the
 * menu actions. Each Run method arms a callback for the dialog, triggers the action, and checks
 * after the trigger returns that the callback ran and the dialog is gone. The remaining helpers
 * prepare the log, timeouts and polling waits, or count what the window has shown.
 */
#include "tests/dialogs/SetupFixture.h"

#include "app/MainForm.h"
#include "dialogs/HsetupDlg.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/SetupDlg.h"
#include "log/LogForm.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "sensor/SensorLink.h"
#include "tests/support/MainFormParts.h"

#include <QAction>

const QString NoReplyText = QStringLiteral("No responce from QY Sensor    ");

void SetupTest::SetUp() {
    W = std::make_unique<TSimMainWindow>();
    // A log with text asks whether to save it when the window closes: not now.
    W->Boxes().Answer = [](const TMessageRequest& r) {
        return r.Buttons == TMsgButtons::YesNoCancel ? TMsgResult::No : TMsgResult::Ok;
    };
    ASSERT_TRUE(W->WaitSettingsRead());
    // The settings pass ends by switching data output back on; that frame may still be on
    // its way when the flag is set, and must not be taken for one of a setup's.
    ASSERT_TRUE(WaitUntil([this] {
        const auto frames = W->Sim().Frames();
        return !frames.empty() && frames.back().bytes == "1t\r";
    }));
}

// Runs even when SetUp has failed, hence the test of W. A simulator that a test left silent
// answers again before the window is destroyed.
void SetupTest::TearDown() {
    if (W)
        W->Sim().SetSilent(false);
    W.reset();
}

std::vector<std::string>
SetupTest::RunMonitorSetup(const std::function<void(TMsetupDlg&)>& operate) {
    TMsetupDlg* dlg = Parts(W->Form()).MsetupDlg;
    // Emptied just before the trigger, so that the frames returned are those from this setup on,
    // without earlier polling.
    W->Sim().ClearFrames();
    TWhenShown when(dlg, [&] { operate(*dlg); });
    Parts(W->Form()).N6->trigger();
    EXPECT_TRUE(when.Ran()) << "the dialog did not come up";
    EXPECT_FALSE(dlg->isVisible());
    return FrameTexts(W->Sim().Frames());
}

void SetupTest::RunDisplaySetup(const std::function<void(THsetupDlg&)>& operate) {
    THsetupDlg* dlg = Parts(W->Form()).HsetupDlg;
    TWhenShown when(dlg, [&] { operate(*dlg); });
    Parts(W->Form()).Show2->trigger();
    EXPECT_TRUE(when.Ran()) << "the dialog did not come up";
    EXPECT_FALSE(dlg->isVisible());
}

void SetupTest::RunCommSetup(const std::function<void(TSetupDlg&)>& operate) {
    TSetupDlg* dlg = Parts(W->Form()).SetupDlg;
    TWhenShown when(dlg, [&] { operate(*dlg); });
    Parts(W->Form()).N5->trigger();
    EXPECT_TRUE(when.Ran()) << "the dialog did not come up";
    EXPECT_FALSE(dlg->isVisible());
}

std::vector<std::string> SetupTest::Reads(std::vector<std::string> then) {
    // The order counts, as tests compare the whole list: Reads({"1t\r"}) gives these eight frames
    // and then "1t\r", nine in all.
    std::vector<std::string> frames = {"t\r", "0t\r", "d\r", "v\r", "a\r", "b\r", "e\r", "u\r"};
    frames.insert(frames.end(), then.begin(), then.end());
    return frames;
}

void SetupTest::StartLog() {
    Parts(W->Form()).N3->trigger();
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    ASSERT_TRUE(Parts(W->Form()).Timer1->Enabled());
}

void SetupTest::FastReplyTimeout() {
    // With four ticks to a timeout, a wait gives up after about 400 ms.
    Parts(W->Form()).Timer3->SetInterval(100);
}

int SetupTest::NoReplyBoxes() const {
    return W->Boxes().Count(NoReplyText);
}

bool SetupTest::RunInsideAPollingWait(const std::function<void()>& action, int timeoutMs) {
    TMainForm& f = W->Form();
    // The action runs from the message loop inside the tick's own wait, so that wait cannot end
    // before the action returns.
    const TOnceWhen once([&f] { return Parts(f).Link->Waiting() && !Parts(f).Timer2->Enabled(); },
                         action);
    return WaitUntil([&] { return once.Ran(); }, timeoutMs);
}

int SetupTest::LogLines() const {
    TLogForm* form = Parts(W->Form()).Log->Form();
    if (!form)
        return 0;
    const QString text = form->Memo1->toPlainText();
    // A last line without a line break counts too: "a\nb" and "a\nb\n" both give 2.
    return text.isEmpty() ? 0 : int(text.count(QLatin1Char('\n'))) + (text.endsWith('\n') ? 0 : 1);
}
