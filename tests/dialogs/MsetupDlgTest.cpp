// The monitor setup dialog on its own: how the mode and the distance being typed act on the
// other fields, the distance clamp on leaving the field, and the entries OK refuses.
#include "dialogs/MsetupDlg.h"
#include "dialogs/RadioGroup.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Holds one dialog, filled the way the setup would fill it, and shown but not run modally. The
// tests can therefore operate the controls and read the entries directly, without a sensor or a
// main window.
class MsetupDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the setup fills it for a sensor at 10 mm in average mode, limits 300 / -300 units.
        Dlg.SetSensorLimits(300, -300);
        Dlg.RadioGroup1->SetItemIndex(0);
        Dlg.Edit3->setText("10");
        Dlg.ComboBox2->setEditText("200");
        Dlg.Edit1->setText("3000");
        Dlg.Edit2->setText("-3000");
        Dlg.show();
        // Key presses and focus changes depend on the window being active, and the clamp on
        // leaving the distance field depends on focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg));
    }
    void TearDown() override { Dlg.hide(); }

    // Leaves the distance field with Tab, as the operator moves to the next control.
    void TabOutOfDistance() {
        Dlg.Edit3->setFocus(Qt::MouseFocusReason);
        // A failed ASSERT ends only this helper and not the test that called it, so the caller's
        // own checks still run after it.
        ASSERT_TRUE(Dlg.Edit3->hasFocus());
        QTest::keyClick(Dlg.Edit3, Qt::Key_Tab);
        ASSERT_FALSE(Dlg.Edit3->hasFocus());
    }

    // Declared before the dialog, so it is constructed first and destroyed last. Message boxes are
    // recorded for the dialog's whole life.
    TMessageBoxRecorder Boxes;
    TMsetupDlg Dlg{nullptr};
};

} // namespace

TEST_F(MsetupDlgTest, IBMonitorForcesDistanceTwoAndInterval500) {
    Click(Dlg.RadioGroup1->Button(2));
    EXPECT_EQ(Dlg.Edit3->text(), "2");
    EXPECT_EQ(Dlg.ComboBox2->currentText(), "500");
    // Two volts per unit in IB monitor mode.
    EXPECT_EQ(Dlg.Edit1->text(), "600");
    EXPECT_EQ(Dlg.Edit2->text(), "-600");

    // The distance cannot be typed away from 2 while IB monitor is selected.
    TypeOver(Dlg.Edit3, "7");
    EXPECT_EQ(Dlg.Edit3->text(), "2");
    TabOutOfDistance();
    EXPECT_EQ(Dlg.Edit3->text(), "2") << "2 is the IB monitor's distance, not clamped";

    // Back to a distance mode: the text stays, the volts follow the mode's factor at 2 mm
    // only once a distance of the range is typed.
    Click(Dlg.RadioGroup1->Button(1));
    EXPECT_EQ(Dlg.Edit3->text(), "2");
    // 30 lies within the range, so the volts are worked out again from the sensor's limits: 300
    // units at 30 V per unit give 9000.
    TypeOver(Dlg.Edit3, "30");
    EXPECT_EQ(Dlg.Edit1->text(), "9000");
    EXPECT_EQ(Dlg.Edit2->text(), "-9000");
}

TEST_F(MsetupDlgTest, VoltFieldsFollowTheDistanceBeingTyped) {
    struct Step {
        const char* keys; // typed at the end of the field
        const char* text; // the distance field afterwards
        const char* upper;
        const char* lower;
    };
    // Emptied first, so that the steps build the text one key at a time and every intermediate
    // distance is seen. 2 is out of range and leaves 3000, then 25 gives 300 * 30 = 9000, 250 is
    // out of range again and keeps 9000, and 50 gives 300 * 40 = 12000.
    TypeOver(Dlg.Edit3, "");
    // Outside 5..50 the volt fields keep what they showed.
    const Step steps[] = {{"2", "2", "3000", "-3000"},    {"5", "25", "9000", "-9000"},
                          {"0", "250", "9000", "-9000"},  {"\b", "25", "9000", "-9000"},
                          {"\b", "2", "9000", "-9000"},   {"\b", "", "9000", "-9000"},
                          {"5", "5", "3000", "-3000"},    {"0", "50", "12000", "-12000"},
                          {"x", "50x", "12000", "-12000"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        // Backspace has to be sent as a key of its own, while the other steps are typed as
        // characters.
        if (s.keys[0] == '\b')
            QTest::keyClick(Dlg.Edit3, Qt::Key_Backspace);
        else
            QTest::keyClicks(Dlg.Edit3, s.keys);
        EXPECT_EQ(Dlg.Edit3->text(), s.text);
        EXPECT_EQ(Dlg.Edit1->text(), s.upper);
        EXPECT_EQ(Dlg.Edit2->text(), s.lower);
    }
}

TEST_F(MsetupDlgTest, LeavingTheDistanceClampsItAndFillsEmptyFields) {
    struct Case {
        int mode;
        const char* typed;
        const char* after;
    };
    // Leaving the field limits a number to 5..50: 3 and -4 become 5, and 60 becomes 50. An empty
    // field becomes 5 as well. 70000 checks that a number beyond 16 bits is still taken as too
    // large and does not wrap round. The IB monitor case is last, and the distance mode is
    // selected again after the loop.
    const Case cases[] = {{0, "3", "5"},   {0, "60", "50"}, {0, "2", "5"},   {1, "-4", "5"},
                          {0, "", "5"},    {0, "5", "5"},   {0, "50", "50"}, {1, "70000", "50"},
                          {0, "1x", "1x"}, // no number: left for OK to name
                          {2, "9", "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in mode " + std::to_string(c.mode));
        Click(Dlg.RadioGroup1->Button(c.mode));
        TypeOver(Dlg.Edit3, c.typed);
        TabOutOfDistance();
        EXPECT_EQ(Dlg.Edit3->text(), c.after);
    }

    TypeOver(Dlg.Edit1, "");
    TypeOver(Dlg.Edit2, "");
    Click(Dlg.RadioGroup1->Button(0));
    TypeOver(Dlg.Edit3, "20");
    // Typing a distance within the range can refill the volt fields, so they are emptied again
    // after it. Only then does leaving the field meet them empty and put a 0 in each.
    TypeOver(Dlg.Edit1, "");
    TypeOver(Dlg.Edit2, "");
    TabOutOfDistance();
    EXPECT_EQ(Dlg.Edit1->text(), "0");
    EXPECT_EQ(Dlg.Edit2->text(), "0");
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MsetupDlgTest, OkRefusesEntriesItCannotTake) {
    struct Case {
        const char* what;
        int mode;
        // Null leaves the distance field alone, either because it is the field under test or
        // because IB monitor fixes it at 2.
        const char* distance;
        // Picks the field to be filled with the bad text and checked for focus. A plain function
        // pointer is enough, because the lambdas below capture nothing.
        QLineEdit* (*field)(TMsetupDlg&);
        const char* text;
        QString message; // the whole text of the box
    };
    auto distance = [](TMsetupDlg& d) { return d.Edit3; };
    auto interval = [](TMsetupDlg& d) { return d.ComboBox2->lineEdit(); };
    auto upper = [](TMsetupDlg& d) { return d.Edit1; };
    auto lower = [](TMsetupDlg& d) { return d.Edit2; };
    // The limits allowed depend on the volts per unit and on 16 bits, whichever is tighter. Three
    // digits allow 1000 * 10 - 1 = 9999 V at 10 mm, 19999 V at 20 mm and 1999 V in IB monitor
    // mode. At 40 mm they would allow 39999 V, so the 16-bit range of -32768 to 32767 decides.
    const Case cases[] = {
        {"distance not a number", 0, nullptr, distance, "1x",
         "Distance to target \"d\" (mm): \"1x\" is not a whole number."},
        {"distance with a decimal point", 0, nullptr, distance, "12.5",
         "Distance to target \"d\" (mm): \"12.5\" is not a whole number."},
        {"interval not a number", 0, "10", interval, "fast",
         "Data output interval \"v\" (ms): \"fast\" is not a whole number."},
        {"interval empty", 0, "10", interval, "",
         "Data output interval \"v\" (ms) is empty.\nPlease enter a whole number."},
        {"upper limit empty", 0, "10", upper, "",
         "Upper limit \"a\" (V) is empty.\nPlease enter a whole number."},
        {"lower limit in hexadecimal", 0, "10", lower, "0x10",
         "Lower limit \"b\" (V): \"0x10\" is not a whole number."},
        {"upper limit of 1000 units at 10 mm", 0, "10", upper, "10000",
         "Upper limit \"a\" (V): 10000 V is out of range.\nThe sensor takes limits from -9999 V "
         "to 9999 V at a distance of 10 mm."},
        {"lower limit of -1000 units at 20 mm", 1, "20", lower, "-20000",
         "Lower limit \"b\" (V): -20000 V is out of range.\nThe sensor takes limits from "
         "-19999 V to 19999 V at a distance of 20 mm."},
        {"upper limit beyond 16 bits at 40 mm", 0, "40", upper, "32768",
         "Upper limit \"a\" (V): 32768 V is out of range.\nThe sensor takes limits from -32768 V "
         "to 32767 V at a distance of 40 mm."},
        {"upper limit beyond 32 bits", 0, "40", upper, "99999999999",
         "Upper limit \"a\" (V): 99999999999 V is out of range.\nThe sensor takes limits from "
         "-32768 V to 32767 V at a distance of 40 mm."},
        {"limit of 1000 units in IB monitor mode", 2, nullptr, upper, "2000",
         "Upper limit \"a\" (V): 2000 V is out of range.\nThe sensor takes limits from -1999 V to "
         "1999 V in IB monitor mode."},
        // A distance typed beyond the range is clamped first: 70 mm is taken as 50 mm.
        {"limit checked at the clamped distance", 0, "70", upper, "-40000",
         "Upper limit \"a\" (V): -40000 V is out of range.\nThe sensor takes limits from "
         "-32768 V to 32767 V at a distance of 50 mm."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes.Boxes.clear();
        Click(Dlg.RadioGroup1->Button(c.mode));
        if (c.distance)
            TypeOver(Dlg.Edit3, c.distance);
        // The other fields get valid values after the distance is set, since typing a distance
        // rewrites the volts. Exactly one entry is then at fault. The interval is skipped in IB
        // monitor mode, where it is fixed at 500.
        TypeOver(Dlg.Edit1, "300");
        TypeOver(Dlg.Edit2, "-300");
        if (c.mode != 2)
            TypeOver(Dlg.ComboBox2, "200");
        QLineEdit* field = c.field(Dlg);
        TypeOver(field, c.text);
        // Enter, so that no focus change tidies the field before OK reads it.
        QTest::keyClick(field, Qt::Key_Return);
        // One box for one OK. The ASSERT also protects the reads of element 0 that follow.
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Text, c.message);
        EXPECT_EQ(Boxes.Boxes[0].Caption, "QYX Control");
        EXPECT_EQ(Boxes.Boxes[0].Icon, TMsgIcon::Warning);
        EXPECT_TRUE(Dlg.isVisible()) << "the dialog stays open";
        EXPECT_EQ(Dlg.result(), 0);
        EXPECT_EQ(field->text(), c.text) << "the entry is kept as typed";
        EXPECT_TRUE(field->hasFocus()) << "the field at fault takes the focus";
    }

    // Entries at the edges of the range are taken.
    Boxes.Boxes.clear();
    Click(Dlg.RadioGroup1->Button(0));
    TypeOver(Dlg.Edit3, "10");
    TypeOver(Dlg.ComboBox2, "100");
    TypeOver(Dlg.Edit1, "9999");
    TypeOver(Dlg.Edit2, "-9999");
    TMonitorEntries e;
    // Read directly before OK is clicked, to see the converted values. 9999 / 10 is cut to 999,
    // the largest that fits three digits.
    ASSERT_TRUE(Dlg.ReadEntries(e));
    EXPECT_EQ(e.UpperLimit, 999); // data units at 10 V per unit
    EXPECT_EQ(e.LowerLimit, -999);
    EXPECT_EQ(e.IntervalMs, 100);
    Click(Dlg.OKBtn);
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_FALSE(Dlg.isVisible());
    EXPECT_EQ(Dlg.result(), QDialog::Accepted);
}

TEST_F(MsetupDlgTest, DistanceTwoOutsideIBMonitorIsTakenAsTypedOnOk) {
    TypeOver(Dlg.Edit3, "2");
    // Return accepts without moving the focus, so the clamp that a Tab would trigger does not run,
    // and 2 mm reaches the entries although IB monitor is not selected.
    QTest::keyClick(Dlg.Edit3, Qt::Key_Return);
    EXPECT_EQ(Dlg.result(), QDialog::Accepted);
    TMonitorEntries e;
    ASSERT_TRUE(Dlg.ReadEntries(e));
    EXPECT_EQ(e.Distance, 2);
    EXPECT_EQ(e.OperationMode, 0);

    // Other distances out of the range are clamped on OK even without leaving the field.
    for (auto [typed, taken] : {std::pair{"3", 5}, {"0", 5}, {"-7", 5}, {"51", 50}}) {
        SCOPED_TRACE(typed);
        // Set by code, with no typing and no focus change, so the clamping seen here is done by
        // ReadEntries itself.
        Dlg.Edit3->setText(typed);
        ASSERT_TRUE(Dlg.ReadEntries(e));
        EXPECT_EQ(e.Distance, taken);
    }
}

// A volt field that still stands for the sensor's own limit gives back that limit in units, with
// no range check. Any other value is checked and converted. The cases cover both sides of that
// line.
TEST_F(MsetupDlgTest, TheSensorsOwnLimitsAreNeverRefused) {
    struct Case {
        const char* what;
        int16_t mode;
        const char* filledDistance; // as the setup fills it from the sensor
        int16_t upper, lower;       // the sensor's limits, data units
        const char* shownUpper;     // what the upper volt field shows after the fill
        std::function<void(TMsetupDlg&)> operate;
        // Whether OK accepts the entries. When it is false, the two expected limits are not looked
        // at.
        bool taken;
        int16_t takenUpper, takenLower;
    };
    auto untouched = [](TMsetupDlg&) {};
    // The comparison is by number, so "+36000" and "-036000" still count as the sensor's 900 and
    // -900 units at 40 V. 35999 does not, and is refused as beyond 16 bits. At 20 mm the sensor's
    // 900 units would read 18000, so 36000 typed there is a different value and above the 19999
    // allowed. -32768 is a new value in range: divided by 40 it is cut to -819, while the
    // untouched lower limit stays -900.
    const Case cases[] = {
        {"900 units at 40 mm, beyond 16-bit volts", 0, "40", 900, -900, "36000", untouched, true,
         900, -900},
        {"1500 units at 10 mm, beyond three digits", 0, "10", 1500, -1200, "15000", untouched, true,
         1500, -1200},
        {"1200 units in IB monitor mode", 2, "2", 1200, -1000, "2400", untouched, true, 1200,
         -1000},
        {"the same value typed with a sign and a leading zero", 1, "40", 900, -900, "36000",
         [](TMsetupDlg& d) {
             TypeOver(d.Edit1, "+36000");
             TypeOver(d.Edit2, "-036000");
         },
         true, 900, -900},
        {"the distance changed, the volt fields following past 16 bits", 0, "20", 900, -850,
         "18000",
         [](TMsetupDlg& d) {
             TypeOver(d.Edit3, "40");
             EXPECT_EQ(d.Edit1->text(), "36000");
         },
         true, 900, -850},
        {"a value next to the sensor's own is checked", 0, "40", 900, -900, "36000",
         [](TMsetupDlg& d) { TypeOver(d.Edit1, "35999"); }, false, 0, 0},
        {"the sensor's volts at the distance read are another value at a new distance", 0, "40",
         900, -900, "36000",
         [](TMsetupDlg& d) {
             TypeOver(d.Edit3, "20");
             TypeOver(d.Edit1, "36000");
         },
         false, 0, 0},
        {"a changed limit within the range converts with the distance chosen", 0, "40", 900, -900,
         "36000", [](TMsetupDlg& d) { TypeOver(d.Edit1, "-32768"); }, true, -819, -900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes.Boxes.clear();
        // The limits and the mode are set before the volts are calculated, because the calculation
        // uses both.
        Dlg.SetSensorLimits(c.upper, c.lower);
        Dlg.RadioGroup1->SetItemIndex(c.mode);
        Dlg.Edit3->setText(c.filledDistance);
        Dlg.ComboBox2->setEditText("200");
        // Called explicitly because QLineEdit signals no change when the new text equals the old.
        // That happens here: one case leaves 40 typed in the field and the next one fills in 40
        // again, with other limits.
        Dlg.Edit3Change();
        // After a refused case the dialog is still open and is simply filled again. Only an
        // accepted one has closed it.
        if (!Dlg.isVisible()) {
            Dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg));
        }
        EXPECT_EQ(Dlg.Edit1->text(), c.shownUpper);
        c.operate(Dlg);
        Click(Dlg.OKBtn);
        if (!c.taken) {
            ASSERT_EQ(Boxes.Boxes.size(), 1u);
            EXPECT_TRUE(Boxes.Boxes[0].Text.contains("is out of range"))
                << Boxes.Boxes[0].Text.toStdString();
            EXPECT_TRUE(Dlg.isVisible());
            continue;
        }
        // The streamed text is evaluated only if the assertion fails, so element 0 is not touched
        // while the list is empty.
        ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text.toStdString();
        EXPECT_EQ(Dlg.result(), QDialog::Accepted);
        TMonitorEntries e;
        ASSERT_TRUE(Dlg.ReadEntries(e));
        EXPECT_EQ(e.UpperLimit, c.takenUpper);
        EXPECT_EQ(e.LowerLimit, c.takenLower);
    }
}
