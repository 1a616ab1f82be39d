// The Alarms dialog and the settings file: a start and close that never confirm it write what
// the program writes without alarms; OK writes [ALARM] and the next start reads it back; the
// hysteresis is shown and taken in the unit the display shows.
#include "alarm/AlarmSetupDlg.h"
#include "alarm/Alarms.h"
#include "app/Globals.h"
#include "app/MainForm.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {
TEST(AlarmSetup, AFirstStartAndCloseWriteWhatTheyWroteWithoutAlarms) {
    TTempDir cwd;
    TMessageBoxRecorder boxes;
    {
        // The form lives in an inner scope, so it is closed and destroyed before the file is
        // compared.
        TMainForm form;
        form.show();
        form.CreateDialogs();
        // Looked at, and cancelled: nothing to write.
        Parts(form).Alarms1->trigger();
        Parts(form).AlarmSetup1->trigger();
        ASSERT_NE(Parts(form).Alarms->SetupDialog(), nullptr);
        EXPECT_TRUE(Parts(form).Alarms->SetupDialog()->isVisible());
        // A changed box makes the Cancel meaningful: if the dialog's values were taken anyway, an
        // [ALARM] section would turn up in the file compared below.
        Parts(form).Alarms->SetupDialog()->NotifyBox->setChecked(false);
        Parts(form).Alarms->SetupDialog()->Buttons->button(QDialogButtonBox::Cancel)->click();
        Parts(form).Link->BeginClosing();
        form.close();
    }
    // The whole file is compared, so one extra key or section fails the test.
    EXPECT_EQ(ReadFileBytes(cwd.File("QyxCnt.ini")), "[RS]\nCH=COM1\n");
}

TEST(AlarmSetup, OkWritesTheAlarmSectionAndTheNextStartReadsIt) {
    TTempDir cwd;
    TMessageBoxRecorder boxes;
    // The comment line and the [DEBUG] section are there to show that saving leaves foreign
    // content alone: the later comparison expects this text unchanged, with [ALARM] appended after
    // it.
    const std::string before = "[RS]\nCH=COM1\n; the operator's note\n[DEBUG]\nMODE=0\n";
    WriteFileBytes(cwd.File("QyxCnt.ini"), before);
    {
        TMainForm form;
        form.show();
        form.CreateDialogs();
        // No [ALARM] section exists yet, so these are the built-in defaults.
        const TAlarmSettings defaults = Parts(form).Alarms->Settings();
        EXPECT_TRUE(defaults.enabled);
        EXPECT_TRUE(defaults.notify);
        EXPECT_FALSE(defaults.sound);
        EXPECT_EQ(defaults.minDurationMs, 0);
        EXPECT_EQ(defaults.hysteresis, 0);
        Parts(form).AlarmSetup1->trigger();
        TAlarmSetupDlg& d = *Parts(form).Alarms->SetupDialog();
        EXPECT_TRUE(d.NotifyBox->isChecked());
        EXPECT_FALSE(d.SoundBox->isChecked());
        EXPECT_EQ(d.HysteresisEdit->suffix(), " V");
        d.SoundBox->setChecked(true);
        d.DurationEdit->setValue(2500);
        d.HysteresisEdit->setValue(120);
        d.Buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(Parts(form).Alarms->Settings().sound);
        // Read while the form is still open, so the write has to come from OK itself and not from
        // closing the window. The duration is stored in milliseconds, and the hysteresis carries
        // its unit beside it, because 120 alone could mean volts or data units.
        EXPECT_EQ(ReadFileBytes(cwd.File("QyxCnt.ini")),
                  before + "[ALARM]\nENABLED=1\nNOTIFY=1\nSOUND=1\nMINDURATION=2500\n"
                           "HYSTERESIS=120\nHYSTERESISUNIT=V\n");
        Parts(form).Link->BeginClosing();
        form.close();
    }
    // A second form in the same folder has just the file to learn from, as the first one is
    // already destroyed.
    TMainForm again;
    again.show();
    again.CreateDialogs();
    const TAlarmSettings s = Parts(again).Alarms->Settings();
    EXPECT_TRUE(s.sound);
    EXPECT_EQ(s.minDurationMs, 2500);
    EXPECT_EQ(s.hysteresis, 120);
    EXPECT_FALSE(s.hysteresisRaw);
    Parts(again).Link->BeginClosing();
    again.close();
}

TEST(AlarmSetup, OutOfRangeValuesInTheFileAreBroughtInside) {
    TTempDir cwd;
    // NOTIFY is left out on purpose: a missing key keeps its default of true, while ENABLED=0 is
    // honoured. The duration of -5 is raised to 0 and the hysteresis is lowered to MaxHysteresis.
    WriteFileBytes(
        cwd.File("QyxCnt.ini"),
        "[ALARM]\nENABLED=0\nMINDURATION=-5\nHYSTERESIS=999999999\nHYSTERESISUNIT=RAW\n");
    const TAlarmSettings s = LoadAlarmSettings(cwd.File("QyxCnt.ini"));
    EXPECT_FALSE(s.enabled);
    EXPECT_TRUE(s.notify);
    EXPECT_EQ(s.minDurationMs, 0);
    EXPECT_EQ(s.hysteresis, TAlarmSettings::MaxHysteresis);
    EXPECT_TRUE(s.hysteresisRaw);
}

TEST(AlarmSetup, TheHysteresisFollowsTheDisplaysUnit) {
    TSimMainWindow w; // distance 10: 10 V per data unit
    ASSERT_TRUE(w.WaitSettingsRead());
    TAlarmSettings s;
    s.hysteresis = 250; // volts
    Parts(w.Form()).Alarms->Apply(s);
    // The stored setting is still 250 in volts at this point. Just the display changes, so the
    // dialog has to convert when it opens.
    Parts(w.Form()).Polling->SetDisplayForm(1); // the sensor's numbers
    Parts(w.Form()).AlarmSetup1->trigger();
    TAlarmSetupDlg& d = *Parts(w.Form()).Alarms->SetupDialog();
    EXPECT_EQ(d.HysteresisEdit->suffix(), "");
    EXPECT_EQ(d.HysteresisEdit->value(), 25); // 250 V in data units, as a limit in volts becomes
    d.HysteresisEdit->setValue(7);
    d.Buttons->button(QDialogButtonBox::Ok)->click();
    // The number is stored as typed, together with the raw flag, and is not converted back to
    // volts: 7 stays 7.
    EXPECT_EQ(Parts(w.Form()).Alarms->Settings().hysteresis, 7);
    EXPECT_TRUE(Parts(w.Form()).Alarms->Settings().hysteresisRaw);
    const TSensorSettings sensor = Parts(w.Form()).Settings;
    EXPECT_EQ(HysteresisData(Parts(w.Form()).Alarms->Settings(), sensor), 7);
    // With false as the last argument the result is in volts: 7 data units at 10 V each give 70.
    EXPECT_EQ(HysteresisShown(Parts(w.Form()).Alarms->Settings(), sensor, false), 70);
}

TEST(AlarmSetup, AlarmsTurnedOffEndARunningOneAndStartNoMore) {
    TSimMainWindow w;
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"320"});
    ASSERT_TRUE(w.WaitReading("3200V"));
    // The record appears while the alarm is still running, so its presence marks the start and not
    // the end.
    ASSERT_TRUE(WaitUntil([&] { return Parts(w.Form()).Alarms->Records().size() == 1; }));
    TAlarmSettings off;
    off.enabled = false;
    Parts(w.Form()).Alarms->Apply(off);
    ASSERT_EQ(Parts(w.Form()).Alarms->Records().size(), 1u);
    // Checked without a wait after Apply, so turning alarms off has to end the running one, and
    // stamp its end time, before Apply returns.
    EXPECT_TRUE(Parts(w.Form()).Alarms->Records()[0].endMs);
    // The value first goes back inside the limit, so that 3300V is a fresh crossing. With alarms
    // on, that would add a second record. The pause after it gives a late one time to appear.
    w.Sim().SetReadings({"100"});
    ASSERT_TRUE(w.WaitReading("1000V"));
    w.Sim().SetReadings({"330"});
    ASSERT_TRUE(w.WaitReading("3300V"));
    Pump(500);
    EXPECT_EQ(Parts(w.Form()).Alarms->Records().size(), 1u);
}
} // namespace
