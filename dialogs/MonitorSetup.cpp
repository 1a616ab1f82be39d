#include "dialogs/MonitorSetup.h"

#include "dialogs/MsetupDlg.h"
#include "dialogs/RadioGroup.h"
#include "platform/TimersPaused.h"
#include "sensor/PollingCycle.h"
#include "sensor/Protocol.h"
#include "sensor/SensorCommands.h"
#include "sensor/SensorLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <utility>

TMonitorSetup::TMonitorSetup(TMsetupDlg& dlg, TSensorLink& link, TSensorSettings& settings,
                             const TPollingCycle& polling, TTimersPaused& paused,
                             std::function<void()> showSettings)
    : FDlg(dlg), FLink(link), FSettings(settings), FPolling(polling), FPaused(paused),
      FShowSettings(std::move(showSettings)) {}

void TMonitorSetup::Run() {
    // Before the polling cycle's first complete read there is nothing to set up.
    if (!FPolling.SettingsRead())
        return;

    // Stopping the countdown ends the count-down of a wait this setup may have interrupted.
    FPaused.Pause();

    if (FLink.Query(DataOutputLetter, FSettings.FDataOutput) != TReply::Failed) {
        if (ReadAndChange())
            FShowSettings();
        if (FSettings.FDataOutput == 1) {
            // Data output back on; whatever the sensor answers changes nothing here.
            SendSetting(BuildDigitFrame(FFrame, 1, 't'));
        }
    }
    FPaused.GiveBack();
}

bool TMonitorSetup::ReadAndChange() {
    // Data output off, so that the replies are not mixed with data lines.
    FLink.SendFrame(FFrame, BuildDigitFrame(FFrame, 0, 't'));
    if (FLink.WaitForLetter('t') == TReply::Failed)
        return false;
    if (FLink.QueryAllButDataOutput(FSettings) == TReply::Failed)
        return false;

    const TSensorSettings read = FSettings;
    FillDialog();
    if (FDlg.exec() != QDialog::Accepted)
        return true;

    TMonitorEntries entries;
    if (!FDlg.ReadEntries(entries))
        return true; // the dialog accepts only entries it can read
    TakeEntries(entries);
    return WriteChanges(read);
}

void TMonitorSetup::FillDialog() {
    const TSensorSettings& s = FSettings;
    FDlg.SetSensorLimits(s.FUpperLimit, s.FLowerLimit);
    // The mode first: a selection left from the last use would otherwise act on the distance
    // (IB monitor forces it to 2) before the sensor's own mode is selected.
    FDlg.RadioGroup1->SetItemIndex(s.FOperationMode);
    FDlg.Edit3->setText(QString::number(s.FDistance));
    FDlg.ComboBox2->setEditText(QString::fromLatin1(IntervalText(s.FOutputInterval)));
    FDlg.Edit1->setText(QString::number(ChgDataToV(s.FUpperLimit, s.FDistance, s.FOperationMode)));
    FDlg.Edit2->setText(QString::number(ChgDataToV(s.FLowerLimit, s.FDistance, s.FOperationMode)));
    FDlg.CheckBox1->setChecked(s.FRangeCheck != 0);
    // The mode's own place in the order: its click keeps the dialog consistent with it, so in
    // IB monitor mode the interval ends as "500".
    FDlg.Edit3Change();
    FDlg.CheckBox2->setChecked(s.FDataOutput != 0);
}

void TMonitorSetup::TakeEntries(const TMonitorEntries& e) {
    TSensorSettings& s = FSettings;
    s.FOperationMode = e.OperationMode;
    s.FDistance = e.Distance;
    s.FOutputInterval = int16_t(IntervalIndex(e.IntervalMs));
    // The dialog has converted the limits with the distance and mode just chosen.
    s.FUpperLimit = e.UpperLimit;
    s.FLowerLimit = e.LowerLimit;
    s.FDataOutput = e.DataOutput ? 1 : 0;
    s.FRangeCheck = e.RangeCheck ? 1 : 0;
}

bool TMonitorSetup::WriteChanges(const TSensorSettings& read) {
    const TSensorSettings& s = FSettings;
    uint8_t* buf = FFrame;
    const bool ib = s.FOperationMode == IBMonitorMode;
    if (s.FOperationMode != read.FOperationMode &&
        !SendSetting(BuildDigitFrame(buf, s.FOperationMode, 'u')))
        return false;
    if (s.FDistance != read.FDistance && !ib && !SendSetting(BuildDistanceFrame(buf, s.FDistance)))
        return false;
    // The interval goes out whether it changed or not (the sensor has no interval in IB mode).
    if (!ib && !SendSetting(BuildDigitFrame(buf, s.FOutputInterval, 'v')))
        return false;
    if (s.FUpperLimit != read.FUpperLimit && !SendSetting(BuildLimitFrame(buf, s.FUpperLimit, 'a')))
        return false;
    if (s.FLowerLimit != read.FLowerLimit && !SendSetting(BuildLimitFrame(buf, s.FLowerLimit, 'b')))
        return false;
    if (s.FRangeCheck != read.FRangeCheck && !SendSetting(BuildDigitFrame(buf, s.FRangeCheck, 'e')))
        return false;
    return true;
}

bool TMonitorSetup::SendSetting(int length) {
    return FLink.SendSetting(FFrame, length) != TReply::Failed;
}
