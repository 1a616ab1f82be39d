// The monitor setup through the real main window: what goes over the wire (the simulator's
// received frames are the judge), what the main window shows afterwards, and the timers.
#include "app/MainForm.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/RadioGroup.h"
#include "display/MainDisplay.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "tests/dialogs/SetupFixture.h"
#include "tests/support/MainFormParts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Frames = std::vector<std::string>;

// The frames are compared as a whole list: Reads puts the frames of the opening reads in front of
// those given. A write caused by one of the cancelled changes would therefore show up as an extra
// frame.
TEST_F(MonitorSetupTest, CancelSendsNothingButDataOutputOnAndShowsTheFreshSettings) {
    StartLog();
    // The sensor was changed behind the program's back: the setup reads it fresh.
    qysim::Settings s;
    // These differ from the sensor's starting values, so fields filled from older settings would
    // be noticed. Interval code 1 stands for 500 ms, and at 25 mm a unit is 30 V, which makes the
    // lower limit -120 * 30 = -3600.
    s.distance = 25;
    s.interval = 1;
    s.upper = 250;
    s.lower = -120;
    s.rangeCheck = 0;
    s.mode = 1;
    W->Sim().SetSettings(s);

    const Frames frames = RunSetup([](TMsetupDlg& d) {
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 1);
        EXPECT_EQ(d.Edit3->text(), "25");
        EXPECT_EQ(d.ComboBox2->currentText(), "500");
        EXPECT_EQ(d.Edit1->text(), "7500"); // 250 units at 30 V per unit
        EXPECT_EQ(d.Edit2->text(), "-3600");
        EXPECT_FALSE(d.CheckBox1->isChecked());
        EXPECT_TRUE(d.CheckBox2->isChecked());
        // Whatever the operator changes, Cancel writes none of it.
        Click(d.RadioGroup1->Button(0));
        TypeOver(d.Edit3, "40");
        TypeOver(d.Edit1, "100");
        Click(d.CheckBox1);
        Click(d.CancelBtn);
    });
    EXPECT_EQ(frames, Reads({"1t\r"}));
    // The window shows the values read on opening even though the setup was cancelled. The typed
    // 40 and 100 must not appear: Panel7 has 250 * 30 = 7500.
    EXPECT_EQ(Parts(W->Form()).Display->Panel5->text(), "25");
    EXPECT_EQ(Parts(W->Form()).Display->Panel6->text(), "500");
    EXPECT_EQ(Parts(W->Form()).Display->Panel11->text(), "Real data mode");
    EXPECT_EQ(Parts(W->Form()).Display->Panel7->text(), "7500");
    EXPECT_TRUE(Parts(W->Form()).Timer2->Enabled());
    EXPECT_TRUE(Parts(W->Form()).Timer1->Enabled());
    EXPECT_EQ(W->Boxes().Boxes.size(), 0u);
}

TEST_F(MonitorSetupTest, OkWithoutChangeSendsOnlyTheInterval) {
    const Frames frames = RunSetup([](TMsetupDlg& d) { Click(d.OKBtn); });
    // The interval goes out on OK even when it is unchanged, here as code 2 for 200 ms. The mode,
    // the distance, the limits and the comparison are sent only when they differ from what the
    // sensor has.
    EXPECT_EQ(frames, Reads({"2v\r", "1t\r"}));
    EXPECT_TRUE(Parts(W->Form()).Timer2->Enabled());
    EXPECT_FALSE(Parts(W->Form()).Timer1->Enabled()) << "the log was stopped and stays stopped";
    // Polling goes on with readings.
    const uint64_t before = W->Sim().DataLinesSent();
    EXPECT_TRUE(WaitUntil([&] { return W->Sim().DataLinesSent() >= before + 2; }));
}

// Selecting IB monitor fills in distance 2 and 500 ms, and the volts change to 2 V per unit, so
// 300 units read 600. These forced values are for show: neither a distance nor an interval frame
// is sent, and the sensor keeps its 10 mm.
TEST_F(MonitorSetupTest, IBMonitorSendsTheModeFrameOnlyAndTheWindowShowsDashes) {
    const Frames frames = RunSetup([](TMsetupDlg& d) {
        Click(d.RadioGroup1->Button(2));
        EXPECT_EQ(d.Edit3->text(), "2");
        EXPECT_EQ(d.ComboBox2->currentText(), "500");
        EXPECT_EQ(d.Edit1->text(), "600");
        EXPECT_EQ(d.Edit2->text(), "-600");
        Click(d.OKBtn);
    });
    EXPECT_EQ(frames, Reads({"2u\r", "1t\r"}));
    EXPECT_EQ(W->Sim().GetSettings().mode, 2);
    EXPECT_EQ(W->Sim().GetSettings().distance, 10) << "no distance frame in IB monitor mode";
    EXPECT_EQ(Parts(W->Form()).Display->Panel11->text(), "IB monitor mode");
    EXPECT_EQ(Parts(W->Form()).Display->Panel5->text(), "  -----");
    EXPECT_EQ(Parts(W->Form()).Display->Panel6->text(), "  -----");
    EXPECT_EQ(Parts(W->Form()).Display->Label3->text(), "1000V");
}

// The sensor reports 10 mm and interval code 3, yet the dialog shows 2 and 500 as the mode
// demands. The mode is already 2, so OK has no mode frame to send either and only data output is
// switched on again.
TEST_F(MonitorSetupTest, SensorInIBMonitorModeFillsDistanceTwoAndInterval500) {
    qysim::Settings s;
    s.mode = 2;
    s.distance = 10;
    s.interval = 3;
    W->Sim().SetSettings(s);
    const Frames frames = RunSetup([](TMsetupDlg& d) {
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 2);
        EXPECT_EQ(d.Edit3->text(), "2");
        EXPECT_EQ(d.ComboBox2->currentText(), "500");
        EXPECT_EQ(d.Edit1->text(), "600");
        Click(d.OKBtn);
    });
    EXPECT_EQ(frames, Reads({"1t\r"}));
}

// Choosing IB monitor writes 2 and 500 into the fields. If the selection left over from the
// cancelled use still did that at the next opening, the sensor's own 10 mm and 200 ms would be
// hidden, and OK could write the wrong distance.
TEST_F(MonitorSetupTest, ModeLeftAtIBMonitorFromTheLastUseDoesNotOverwriteTheDistance) {
    RunSetup([](TMsetupDlg& d) {
        Click(d.RadioGroup1->Button(2));
        Click(d.CancelBtn);
    });
    // A precondition: without the leftover selection the second opening would prove nothing.
    ASSERT_EQ(Parts(W->Form()).MsetupDlg->RadioGroup1->ItemIndex(), 2)
        << "the dialog keeps its selection";
    // The sensor is still in average mode at 10 mm.
    RunSetup([](TMsetupDlg& d) {
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_EQ(d.Edit3->text(), "10");
        EXPECT_EQ(d.ComboBox2->currentText(), "200");
        EXPECT_EQ(d.Edit1->text(), "3000");
        Click(d.CancelBtn);
    });
}

// The limits are held in data units, so a new distance changes only the volts shown for them. 6000
// V at 20 V per unit is still 300 units, equal to what the sensor has, and no limit frame goes
// out.
TEST_F(MonitorSetupTest, DistanceChangeLeavesTheLimitsAlone) {
    const Frames frames = RunSetup([](TMsetupDlg& d) {
        Click(d.Edit3);
        TypeOver(d.Edit3, "20");
        // The volt fields follow: 300 units at 20 V per unit.
        EXPECT_EQ(d.Edit1->text(), "6000");
        EXPECT_EQ(d.Edit2->text(), "-6000");
        Click(d.OKBtn);
    });
    EXPECT_EQ(frames, Reads({"20d\r", "2v\r", "1t\r"}));
    EXPECT_EQ(Parts(W->Form()).Settings.FUpperLimit, 300);
    EXPECT_EQ(Parts(W->Form()).Settings.FLowerLimit, -300);
    EXPECT_EQ(W->Sim().GetSettings().distance, 20);
    EXPECT_EQ(Parts(W->Form()).Display->Panel5->text(), "20");
    EXPECT_EQ(Parts(W->Form()).Display->Panel7->text(), "6000");
}

TEST_F(MonitorSetupTest, ChangedSettingsGoOutInOrderWithTheirFrames) {
    struct Case {
        const char* what;
        std::function<void(TMsetupDlg&)> operate;
        Frames sent; // after the reads
    };
    // A limit frame carries data units, cut towards zero and padded to three digits: 1230 V at 10
    // V per unit is 123, -55 V at 30 V per unit is -1.8 and goes out as -001. The interval codes
    // are 0 for 1000 ms, 1 for 500, 2 for 200 and 3 for 100. The order is mode, distance,
    // interval, upper limit, lower limit, comparison, data output.
    const Case cases[] = {
        {"1230 V at 10 mm in average mode",
         [](TMsetupDlg& d) { TypeOver(d.Edit1, "1230"); },
         {"2v\r", "123a\r", "1t\r"}},
        {"-55 V at 25 mm",
         [](TMsetupDlg& d) {
             // The distance is typed before the limit because typing it recalculates the volt
             // fields, which would replace a limit entered earlier.
             TypeOver(d.Edit3, "25");
             TypeOver(d.Edit1, "-55");
         },
         {"25d\r", "2v\r", "-001a\r", "1t\r"}},
        {"lower limit, interval and comparison",
         [](TMsetupDlg& d) {
             TypeOver(d.Edit2, "-50");
             TypeOver(d.ComboBox2, "100");
             Click(d.CheckBox1);
         },
         {"3v\r", "-005b\r", "0e\r", "1t\r"}},
        {"interval picked from the list",
         [](TMsetupDlg& d) { PickFromList(d.ComboBox2, "1000"); },
         {"0v\r", "1t\r"}},
        {"an interval off the table is 1000 ms",
         [](TMsetupDlg& d) { TypeOver(d.ComboBox2, "150"); },
         {"0v\r", "1t\r"}},
        {"everything at once, in the fixed order",
         [](TMsetupDlg& d) {
             Click(d.RadioGroup1->Button(1));
             TypeOver(d.Edit3, "50");
             TypeOver(d.ComboBox2, "500");
             TypeOver(d.Edit1, "20000");
             // At 50 mm a unit is 40 V, so -39 V is less than one unit and is cut to zero. The
             // frame is 000b, without a minus sign.
             TypeOver(d.Edit2, "-39");
             Click(d.CheckBox1);
         },
         {"1u\r", "50d\r", "1v\r", "500a\r", "000b\r", "0e\r", "1t\r"}},
        {"a distance of 3 is taken as 5 on leaving the field",
         [](TMsetupDlg& d) {
             Click(d.Edit3);
             TypeOver(d.Edit3, "3");
             QTest::keyClick(d.Edit3, Qt::Key_Tab);
             EXPECT_EQ(d.Edit3->text(), "5");
         },
         {"5d\r", "2v\r", "1t\r"}},
        {"a distance of 2 outside IB monitor mode is taken as typed",
         [](TMsetupDlg& d) {
             TypeOver(d.Edit3, "2");
             // Return accepts the dialog while the focus is still in the field. Leaving with Tab
             // would have clamped the 2 to 5, as the case before shows for 3.
             QTest::keyClick(d.Edit3, Qt::Key_Return);
         },
         {"2d\r", "2v\r", "1t\r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        W->Sim().SetSettings({}); // the sensor as it starts: 10 mm, 200 ms, average, 300 / -300
        const Frames frames = RunSetup([&](TMsetupDlg& d) {
            c.operate(d);
            // The case that presses Return has already closed the dialog, so OK is clicked only if
            // it is still open.
            if (d.isVisible())
                Click(d.OKBtn);
        });
        EXPECT_EQ(frames, Reads(c.sent));
        EXPECT_TRUE(W->Boxes().Boxes.empty());
    }
}

// Data output is off while the setup is at work, and the closing 1t frame switches it on again.
// With the box unticked that frame is left out, so the sensor simply stays off and the display
// falls back to dashes.
TEST_F(MonitorSetupTest, UntickingDataOutputLeavesItOff) {
    const Frames frames = RunSetup([](TMsetupDlg& d) {
        Click(d.CheckBox2);
        EXPECT_FALSE(d.CheckBox2->isChecked());
        Click(d.OKBtn);
    });
    EXPECT_EQ(frames, Reads({"2v\r"}));
    EXPECT_EQ(W->Sim().GetSettings().dataOutput, 0);
    EXPECT_EQ(Parts(W->Form()).Settings.FDataOutput, 0);
    EXPECT_TRUE(W->WaitReading("- - - "));
}

TEST_F(MonitorSetupTest, SensorFallingSilentAfterTheModeFrame) {
    FastReplyTimeout();
    StartLog();
    const Frames frames = RunSetup([&](TMsetupDlg& d) {
        Click(d.RadioGroup1->Button(1));
        TypeOver(d.Edit3, "30");
        // Silence begins only now, after the opening reads were answered. The first frame that
        // goes without a reply is therefore the mode frame sent by OK.
        W->Sim().SetSilent(true);
        Click(d.OKBtn);
    });
    // No acknowledgement for the mode frame: the rest is not sent, data output is still
    // switched back on (which goes unanswered too).
    EXPECT_EQ(frames, Reads({"1u\r", "1t\r"}));
    // One message belongs to the mode frame and one to the attempt to switch data output on. The
    // typed distance of 30 and the interval cause none, because they are never sent.
    EXPECT_EQ(NoReplyBoxes(), 2);
    ASSERT_FALSE(W->Boxes().Boxes.empty());
    EXPECT_EQ(W->Boxes().Boxes[0].Caption, "Communication error");
    // The settings panel keeps what the sensor is known to have.
    EXPECT_EQ(Parts(W->Form()).Display->Panel11->text(), "Average data mode");
    EXPECT_EQ(Parts(W->Form()).Display->Panel5->text(), "10");
    EXPECT_TRUE(Parts(W->Form()).Timer2->Enabled());
    EXPECT_TRUE(Parts(W->Form()).Timer1->Enabled());
}

// Here the very first read fails, so the setup has to end before its dialog is shown and still
// restart the timers it stopped.
TEST_F(MonitorSetupTest, SensorSilentFromTheStartGivesTheTimersBack) {
    FastReplyTimeout();
    StartLog();
    W->Sim().SetSilent(true);
    W->Sim().ClearFrames();
    TWhenShown when(Parts(W->Form()).MsetupDlg,
                    [] { ADD_FAILURE() << "no dialog without the sensor's settings"; });
    Parts(W->Form()).N6->trigger();
    EXPECT_FALSE(when.Ran());
    // Compared with the bare first frame and not with Reads, since the read sequence breaks off
    // there. Data output is not switched on afterwards either.
    EXPECT_EQ(FrameTexts(W->Sim().Frames()), Frames({"t\r"}));
    EXPECT_EQ(NoReplyBoxes(), 1);
    EXPECT_TRUE(Parts(W->Form()).Timer2->Enabled());
    EXPECT_TRUE(Parts(W->Form()).Timer1->Enabled());
}

TEST_F(MonitorSetupTest, RefusedEntriesSendNothingAndKeepTheDialog) {
    // Refused twice, then corrected and taken.
    Frames frames = RunSetup([&](TMsetupDlg& d) {
        TypeOver(d.Edit1, "12a");
        Click(d.OKBtn);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Edit1->text(), "12a");
        TypeOver(d.Edit1, "10000"); // 1000 units at 10 mm do not fit three digits
        Click(d.OKBtn);
        EXPECT_TRUE(d.isVisible());
        // Checked while the dialog is still open: so far only the opening reads may have gone out,
        // although OK was clicked twice.
        EXPECT_EQ(W->Sim().Frames().size(), Reads().size()) << "nothing sent while refused";
        TypeOver(d.Edit1, "1230");
        Click(d.OKBtn);
    });
    EXPECT_EQ(frames, Reads({"2v\r", "123a\r", "1t\r"}));
    ASSERT_EQ(W->Boxes().Boxes.size(), 2u);
    EXPECT_TRUE(W->Boxes().Boxes[0].Text.startsWith("Upper limit \"a\" (V): \"12a\""));
    // At 10 V per unit three digits reach 999 units. Everything up to 9999 V is cut to 999, while
    // 10000 V would be 1000 units.
    EXPECT_TRUE(W->Boxes().Boxes[1].Text.contains("from -9999 V to 9999 V"));

    // Refused, then Cancel: the setup ends as Cancel always does.
    W->Boxes().Boxes.clear();
    frames = RunSetup([](TMsetupDlg& d) {
        TypeOver(d.Edit3, "x");
        Click(d.OKBtn);
        EXPECT_TRUE(d.isVisible());
        Click(d.CancelBtn);
    });
    EXPECT_EQ(frames, Reads({"1t\r"}));
    EXPECT_EQ(W->Boxes().Boxes.size(), 1u);
    // 123 is the value confirmed in the first opening. The refused and then cancelled second one
    // must leave it alone.
    EXPECT_EQ(Parts(W->Form()).Settings.FUpperLimit, 123);
    EXPECT_TRUE(Parts(W->Form()).Timer2->Enabled());
}

TEST_F(MonitorSetupTest, NothingBeforeTheFirstSettingsRead) {
    // A fresh window that has not read the sensor yet.
    W.reset();
    // The old window is destroyed by the reset beforehand. Assigning alone would build the new one
    // first, and for a moment two windows would exist together.
    W = std::make_unique<TSimMainWindow>();
    TMsetupDlg* dlg = Parts(W->Form()).MsetupDlg;
    // The window must still be without settings at this point, otherwise the setup would be
    // entitled to open. The checks below then expect the menu action to do nothing at all: no
    // frame, no message and no timer stopped.
    ASSERT_FALSE(Parts(W->Form()).Polling->SettingsRead());
    TWhenShown when(dlg, [] { ADD_FAILURE() << "no dialog before the first read"; });
    Parts(W->Form()).N6->trigger();
    EXPECT_FALSE(when.Ran());
    EXPECT_TRUE(Parts(W->Form()).Timer2->Enabled());
    EXPECT_TRUE(Parts(W->Form()).Timer3->Enabled());
    EXPECT_TRUE(W->Sim().Frames().empty());
    EXPECT_TRUE(W->Boxes().Boxes.empty());
}

TEST_F(MonitorSetupTest, DoubleClickOnTheDistanceGroupOpensIt) {
    // Earlier traffic is discarded, so the comparison at the end covers just the frames of this
    // opening.
    W->Sim().ClearFrames();
    TWhenShown when(Parts(W->Form()).MsetupDlg,
                    [d = Parts(W->Form()).MsetupDlg] { Click(d->CancelBtn); });
    QTest::mouseDClick(Parts(W->Form()).Display->GroupBox3, Qt::LeftButton);
    // Waits for the handler to have run and for the dialog to be gone, since the frame that Cancel
    // causes belongs to the comparison below.
    EXPECT_TRUE(WaitUntil([&] { return when.Ran() && !Parts(W->Form()).MsetupDlg->isVisible(); }));
    EXPECT_EQ(FrameTexts(W->Sim().Frames()), Reads({"1t\r"}));
}

TEST_F(MonitorSetupTest, LimitsLeftAsTheSensorHasThemAreNotRefusedNorWritten) {
    struct Case {
        const char* what;
        int distance, upper, lower; // the sensor's, data units
        std::function<void(TMsetupDlg&)> operate;
        Frames sent; // after the reads
        const char* panelUpper;
    };
    // Both sensors hold limits that would be refused if typed as new values. 900 units at 40 V are
    // 36000 V, beyond 16 bits, and 1200 units do not fit three digits. Moving the second one to 35
    // mm shows 1200 * 40 = 48000 V, which is still the same limit in units, so no limit frame is
    // due.
    const Case cases[] = {
        {"900 units at 40 mm, only the interval changed",
         40,
         900,
         -850,
         [](TMsetupDlg& d) {
             EXPECT_EQ(d.Edit1->text(), "36000");
             EXPECT_EQ(d.Edit2->text(), "-34000");
             PickFromList(d.ComboBox2, "100");
         },
         {"3v\r", "1t\r"},
         "36000"},
        {"1200 units at 10 mm, the distance moved to 35",
         10,
         1200,
         -300,
         [](TMsetupDlg& d) {
             EXPECT_EQ(d.Edit1->text(), "12000");
             TypeOver(d.Edit3, "35");
             EXPECT_EQ(d.Edit1->text(), "48000");
         },
         {"35d\r", "2v\r", "1t\r"},
         "48000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        W->Boxes().Boxes.clear();
        qysim::Settings s;
        s.distance = c.distance;
        s.upper = c.upper;
        s.lower = c.lower;
        W->Sim().SetSettings(s);
        const Frames frames = RunSetup([&](TMsetupDlg& d) {
            c.operate(d);
            Click(d.OKBtn);
            EXPECT_FALSE(d.isVisible()) << "OK refused";
            // If OK was refused after all, Cancel closes the dialog, so that the setup can end and
            // the remaining cases still run.
            if (d.isVisible())
                Click(d.CancelBtn);
        });
        EXPECT_EQ(frames, Reads(c.sent));
        EXPECT_TRUE(W->Boxes().Boxes.empty());
        EXPECT_EQ(Parts(W->Form()).Settings.FUpperLimit, c.upper);
        EXPECT_EQ(Parts(W->Form()).Settings.FLowerLimit, c.lower);
        EXPECT_EQ(W->Sim().GetSettings().upper, c.upper);
        EXPECT_EQ(Parts(W->Form()).Display->Panel7->text(), c.panelUpper);
    }
}
