// Setup → Alarms...: alarms on or off, the desktop notification, the sound, the minimum
// duration and the hysteresis (in the unit the display shows).
#pragma once

#include "alarm/AlarmSettings.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

class TAlarmSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAlarmSetupDlg(QWidget* parent);

    // The settings as the dialog shows them; the hysteresis in the unit the display shows
    // (raw: the sensor's numbers, else volts).
    void Show(const TAlarmSettings& settings, int32_t shownHysteresis, bool raw);
    TAlarmSettings Values() const;

    QCheckBox *EnabledBox, *NotifyBox, *SoundBox;
    QSpinBox *DurationEdit, *HysteresisEdit;
    QLabel* HookLabel;
    QDialogButtonBox* Buttons;

private:
    bool FRaw = false;
};
