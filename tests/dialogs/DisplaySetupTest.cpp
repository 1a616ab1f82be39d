// The display setup through the real main window: the log period, the display mode and form
// at the next readings, the refused entries, the received text it drops, and the timers.
#include "app/MainForm.h"
#include "dialogs/HsetupDlg.h"
#include "dialogs/RadioGroup.h"
#include "display/MainDisplay.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "tests/dialogs/SetupFixture.h"
#include "tests/support/MainFormParts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using DisplaySetupTest = SetupTest;

// The box reads 1000 and Timer1 runs at exactly 1000 ms, because nothing is taken off the period
// until OK confirms an entry. Cancel closes the dialog here, so the timer states below are the
// ones the setup hands back.
TEST_F(DisplaySetupTest, FirstOpeningShowsTheDefaults) {
    StartLog();
    RunDisplaySetup([](THsetupDlg& d) {
        EXPECT_EQ(d.ComboBox1->currentText(), "1000");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_EQ(d.RadioGroup2->ItemIndex(), 0);
        Click(d.CancelBtn);
    });
    TMainForm& f = W->Form();
    EXPECT_EQ(Parts(f).Timer1->Interval(), 1000);
    EXPECT_TRUE(Parts(f).Timer1->Enabled());
    EXPECT_TRUE(Parts(f).Timer2->Enabled());
    EXPECT_TRUE(Parts(f).Timer4->Enabled());
    EXPECT_FALSE(Parts(f).Timer3->Enabled()) << "left stopped; the next reply wait starts it";
}

// Uses two openings of the dialog. The first switches to max hold and the raw number, the second
// goes back to real data in volts. The readings between them show that both choices act on the
// display and not just on the stored fields.
TEST_F(DisplaySetupTest, OkSetsThePeriodTheModeAndTheForm) {
    TMainForm& f = W->Form();
    W->Sim().SetReadings({"123"});
    ASSERT_TRUE(W->WaitReading("1230V"));

    RunDisplaySetup([](THsetupDlg& d) {
        PickFromList(d.ComboBox1, "5000");
        Click(d.RadioGroup1->Button(1)); // Max hold
        Click(d.RadioGroup2->Button(1)); // Receiving data
        Click(d.OKBtn);
    });
    // The timer period is the confirmed entry less 6 ms: 5000 becomes 4994. The second opening
    // must still show 5000, and confirming that gives 4994 again. If the box were filled from the
    // timer, each OK would shorten the period by another 6 ms.
    EXPECT_EQ(Parts(f).Timer1->Interval(), 4994);
    EXPECT_FALSE(Parts(f).Timer1->Enabled()) << "the log was stopped and stays stopped";
    EXPECT_EQ(Parts(f).Polling->DisplayMode(), 1);
    EXPECT_EQ(Parts(f).Polling->DisplayForm(), 1);
    // The raw number, and the largest reading since the start.
    EXPECT_TRUE(W->WaitReading("123"));
    W->Sim().SetReadings({"45"});
    // The label already shows 123, so looking at it at once would prove nothing. Three more lines
    // of 45 have to be sent, and a little time pumped for the display to handle them, before an
    // unchanged 123 shows that max hold kept the larger reading.
    const uint64_t sent = W->Sim().DataLinesSent();
    ASSERT_TRUE(WaitUntil([&] { return W->Sim().DataLinesSent() >= sent + 3; }));
    Pump(150);
    EXPECT_EQ(Parts(f).Display->Label1->text(), "123");

    // The box shows the value confirmed; confirming it again keeps the period.
    RunDisplaySetup([](THsetupDlg& d) {
        EXPECT_EQ(d.ComboBox1->currentText(), "5000");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 1);
        EXPECT_EQ(d.RadioGroup2->ItemIndex(), 1);
        Click(d.RadioGroup1->Button(0)); // Real data
        Click(d.RadioGroup2->Button(0)); // Volts
        QTest::keyClick(d.ComboBox1, Qt::Key_Return);
    });
    EXPECT_EQ(Parts(f).Timer1->Interval(), 4994);
    EXPECT_EQ(Parts(f).Polling->DisplayMode(), 0);
    EXPECT_EQ(Parts(f).Polling->DisplayForm(), 0);
    // The sensor still sends 45, and at 10 V per unit that is 450V. The held maximum of 123 no
    // longer shows once the mode is back at real data.
    EXPECT_TRUE(W->WaitReading("450V"));
}

// The entries made here are valid ones (200 ms, the third mode, the second form), so it is the
// cancelling and not a refusal that discards them. The second opening checks that the controls are
// filled from the settings in force and not from what was last left in them.
TEST_F(DisplaySetupTest, CancelChangesNothingAndGivesTheTimersBack) {
    StartLog();
    TMainForm& f = W->Form();
    RunDisplaySetup([](THsetupDlg& d) {
        TypeOver(d.ComboBox1, "200");
        Click(d.RadioGroup1->Button(2));
        Click(d.RadioGroup2->Button(1));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(Parts(f).Timer1->Interval(), 1000);
    EXPECT_EQ(Parts(f).Polling->DisplayMode(), 0);
    EXPECT_EQ(Parts(f).Polling->DisplayForm(), 0);
    EXPECT_TRUE(Parts(f).Timer1->Enabled());
    EXPECT_TRUE(Parts(f).Timer2->Enabled());
    EXPECT_TRUE(Parts(f).Timer4->Enabled());
    RunDisplaySetup([](THsetupDlg& d) {
        EXPECT_EQ(d.ComboBox1->currentText(), "1000");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_EQ(d.RadioGroup2->ItemIndex(), 0);
        d.close(); // the title bar's close button
    });
    EXPECT_EQ(Parts(f).Timer1->Interval(), 1000);
    EXPECT_TRUE(Parts(f).Timer1->Enabled());
}

// The refused entries are tried one after another in a single opening, so the test also shows that
// a refusal leaves the dialog usable. The opening ends with an entry that is accepted.
TEST_F(DisplaySetupTest, RefusedEntriesKeepTheDialogAndChangeNothing) {
    TMainForm& f = W->Form();
    struct Case {
        const char* text;
        QString message;
    };
    // Text that is no whole number, an empty box and a number out of range each have their own
    // message. 99 and 3600001 lie just outside the two edges. 6 would leave a timer period of 0
    // once the 6 ms are taken off. -5 is a whole number, so it gets the range message.
    const Case cases[] = {
        {"abc", "The log interval \"abc\" is not a whole number."},
        {"12.5", "The log interval \"12.5\" is not a whole number."},
        {"", "The log interval is empty.\nPlease enter a whole number of milliseconds."},
        {"99", "A log interval of 99 ms is out of range.\nPlease enter from 100 to 3600000 ms."},
        {"6", "A log interval of 6 ms is out of range.\nPlease enter from 100 to 3600000 ms."},
        {"-5", "A log interval of -5 ms is out of range.\nPlease enter from 100 to 3600000 ms."},
        {"3600001",
         "A log interval of 3600001 ms is out of range.\nPlease enter from 100 to 3600000 ms."},
    };
    RunDisplaySetup([&](THsetupDlg& d) {
        Click(d.RadioGroup1->Button(2));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            // Emptied for each entry, so that a size of 1 below means exactly one box for this
            // entry.
            W->Boxes().Boxes.clear();
            TypeOver(d.ComboBox1, c.text);
            Click(d.OKBtn);
            ASSERT_EQ(W->Boxes().Boxes.size(), 1u);
            EXPECT_EQ(W->Boxes().Boxes[0].Text, c.message);
            EXPECT_EQ(W->Boxes().Boxes[0].Caption, "QYX Control");
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.ComboBox1->currentText(), c.text);
            EXPECT_EQ(d.RadioGroup1->ItemIndex(), 2) << "the other choices are kept";
            EXPECT_EQ(Parts(f).Timer1->Interval(), 1000);
            EXPECT_EQ(Parts(f).Polling->DisplayMode(), 0);
        }
        W->Boxes().Boxes.clear();
        // The same integers as the settings file: hexadecimal too.
        TypeOver(d.ComboBox1, "0xE10");
        Click(d.OKBtn);
    });
    EXPECT_TRUE(W->Boxes().Boxes.empty());
    // 0xE10 is 14 * 256 + 16 = 3600, and 6 ms come off that. Mode 2 was selected before the first
    // refusal and takes effect only with this accepted OK.
    EXPECT_EQ(Parts(f).Timer1->Interval(), 3600 - 6);
    EXPECT_EQ(Parts(f).Polling->DisplayMode(), 2);

    // The edges of the range are taken.
    for (auto [text, period] : {std::pair{"100", 94}, {"3600000", 3599994}}) {
        // The init capture is needed because a structured binding cannot be captured by its plain
        // name before C++20.
        RunDisplaySetup([text = text](THsetupDlg& d) {
            TypeOver(d.ComboBox1, text);
            Click(d.OKBtn);
        });
        EXPECT_EQ(Parts(f).Timer1->Interval(), period);
    }
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}

// A "-" left in the pending text would join the next line, so that 123 would read as -123. Min
// hold would keep that value, which is why this mode shows the fault even after many good readings
// have followed.
TEST_F(DisplaySetupTest, ReceivedTextNotYetReadIsDropped) {
    TMainForm& f = W->Form();
    W->Sim().SetReadings({"123"});
    // In min hold a stray "-" in front of a reading would stay on show for good.
    RunDisplaySetup([](THsetupDlg& d) {
        Click(d.RadioGroup1->Button(2));
        Click(d.OKBtn);
    });
    Parts(f).N7->trigger(); // Clear Hold-data
    ASSERT_TRUE(W->WaitReading("1230V"));
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        RunDisplaySetup([&](THsetupDlg& d) {
            // Half a line arrives while the dialog is open; with Timer4 stopped it waits in
            // the pending text.
            W->Sim().Inject("-");
            // Gives the injected character time to arrive while the dialog is still open. Arriving
            // after the closing, it would not be covered by the dropping under test.
            Pump(300);
            Click(ok ? d.OKBtn : d.CancelBtn);
        });
        // Three whole lines must follow the closing, so that a leftover character would have met a
        // reading and reached the label by the time it is compared.
        const uint64_t sent = W->Sim().DataLinesSent();
        ASSERT_TRUE(WaitUntil([&] { return W->Sim().DataLinesSent() >= sent + 3; }));
        Pump(250);
        EXPECT_EQ(Parts(f).Display->Label1->text(), "1230V");
    }
}

TEST_F(DisplaySetupTest, LogRunsOnWithTheNewPeriod) {
    StartLog();
    RunDisplaySetup([](THsetupDlg& d) {
        PickFromList(d.ComboBox1, "100");
        Click(d.OKBtn);
    });
    EXPECT_EQ(Parts(W->Form()).Timer1->Interval(), 94);
    EXPECT_TRUE(Parts(W->Form()).Timer1->Enabled());
    const int lines = LogLines();
    // At 94 ms five lines take about half a second. At the old 1000 ms only about three would fit
    // into the 3 s, so reaching five shows that the running log took the new period.
    EXPECT_TRUE(WaitUntil([&] { return LogLines() >= lines + 5; }, 3000))
        << LogLines() - lines << " lines in 3 s";
}

TEST_F(DisplaySetupTest, OpenedDuringAPollingWaitLeavesThatWaitAnEnd) {
    FastReplyTimeout();
    TMainForm& f = W->Form();
    // Each flag starts at the opposite of what is expected, so the checks fail if the code inside
    // the wait never runs.
    bool polling = true, transfer = false, countdown = false;
    // Once a reading pass waits for a line that will not come, the operator opens the setup.
    W->Sim().SetSilent(true);
    ASSERT_TRUE(RunInsideAPollingWait([&] {
        RunDisplaySetup([](THsetupDlg& d) { Click(d.CancelBtn); });
        // The timers are sampled here, while the interrupted wait is still in progress. Once it
        // ends, the tick changes them again and the state that the dialog left behind could no
        // longer be seen.
        polling = Parts(f).Timer2->Enabled();
        transfer = Parts(f).Timer4->Enabled();
        countdown = Parts(f).Timer3->Enabled();
    }));
    EXPECT_FALSE(polling) << "noted as stopped inside the tick, so left to the tick";
    EXPECT_TRUE(transfer);
    EXPECT_TRUE(countdown) << "the interrupted wait has a time limit again";
    // That wait ends with the no-reply message, and the tick starts polling again.
    EXPECT_TRUE(WaitUntil([&] { return NoReplyBoxes() >= 1; }, 5000));
    W->Sim().SetSilent(false);
    // Both conditions are needed: the polling timer runs again and no reply is outstanding, so the
    // interrupted pass is completely over.
    EXPECT_TRUE(
        WaitUntil([&] { return Parts(f).Timer2->Enabled() && !Parts(f).Link->Waiting(); }, 5000));
}
