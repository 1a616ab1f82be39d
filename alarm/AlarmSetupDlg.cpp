/*
 * Builds the alarm settings dialog and moves settings into and out of its fields. The caller fills
 * it with Show, opens it, and reads Values once it is accepted; the dialog itself saves nothing.
 * The unit given to Show is remembered, because the hysteresis field holds a bare number.
 */
#include "alarm/AlarmSetupDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TAlarmSetupDlg::TAlarmSetupDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Alarms"));
    setObjectName(QStringLiteral("AlarmSetupDlg"));
    EnabledBox = new QCheckBox(tr("&Limit alarms on"), this);
    NotifyBox = new QCheckBox(tr("Desktop &notification"), this);
    SoundBox = new QCheckBox(tr("&Sound at the start"), this);
    DurationEdit = new QSpinBox(this);
    // The same bounds as loading uses, so a loaded duration is shown unchanged.
    DurationEdit->setRange(0, TAlarmSettings::MaxMinDurationMs);
    // The step applies to the arrows; any whole millisecond can still be typed.
    DurationEdit->setSingleStep(100);
    DurationEdit->setSuffix(QStringLiteral(" ms"));
    HysteresisEdit = new QSpinBox(this);
    HysteresisEdit->setRange(0, TAlarmSettings::MaxHysteresis);
    HookLabel = new QLabel(tr("A program run at each alarm's start and end is set in the settings "
                              "file: [ALARM] COMMAND= and ARG1=, ARG2=, ..."),
                           this);
    HookLabel->setWordWrap(true);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(tr("&Minimum duration:"), DurationEdit);
    form->addRow(tr("&Hysteresis:"), HysteresisEdit);
    auto* all = new QVBoxLayout(this);
    all->addWidget(EnabledBox);
    all->addWidget(NotifyBox);
    all->addWidget(SoundBox);
    all->addLayout(form);
    all->addWidget(HookLabel);
    all->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Disabled fields keep their contents, and Values still reads them, so switching the alarms
    // off does not lose the other settings.
    connect(EnabledBox, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{NotifyBox, SoundBox, DurationEdit, HysteresisEdit})
            w->setEnabled(on);
    });
}

// Expects shownHysteresis already converted to the unit that raw names; the dialog does no
// converting. It can be called again each time the dialog is opened, as every field is set anew.
void TAlarmSetupDlg::Show(const TAlarmSettings& s, int32_t shownHysteresis, bool raw) {
    FRaw = raw;
    EnabledBox->setChecked(!s.enabled); // toggled either way, so the fields follow
    EnabledBox->setChecked(s.enabled);
    NotifyBox->setChecked(s.notify);
    SoundBox->setChecked(s.sound);
    DurationEdit->setValue(s.minDurationMs);
    HysteresisEdit->setSuffix(raw ? QString() : QStringLiteral(" V"));
    HysteresisEdit->setValue(shownHysteresis);
}

// The hysteresis comes back in the unit of the last Show, which may differ from the unit it was
// stored in. Number and hysteresisRaw must therefore be taken over together.
TAlarmSettings TAlarmSetupDlg::Values() const {
    TAlarmSettings s;
    s.enabled = EnabledBox->isChecked();
    s.notify = NotifyBox->isChecked();
    s.sound = SoundBox->isChecked();
    s.minDurationMs = DurationEdit->value();
    s.hysteresis = HysteresisEdit->value();
    s.hysteresisRaw = FRaw;
    return s;
}
