// The monitor setup dialog: the sensor's own settings, limits shown in volts.
#pragma once

#include "dialogs/DialogLook.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

// What the operator confirmed, as the sensor's settings take it.
struct TMonitorEntries {
    int16_t OperationMode = 0;
    int16_t Distance = 0;   // mm, 2 or 5..50
    int32_t IntervalMs = 0; // as typed; the interval table maps it to an index
    // Data units: converted from the volts entered with the distance and mode chosen, or the
    // sensor's own value when the entry is the one its limit shows.
    int16_t UpperLimit = 0;
    int16_t LowerLimit = 0;
    bool DataOutput = false;
    bool RangeCheck = false;
};

class TMsetupDlg : public TFixedDialog {
    Q_OBJECT
public:
    explicit TMsetupDlg(QWidget* parent);

    // The limits in data units as read from the sensor; the volt fields follow the distance
    // being typed from these.
    void SetSensorLimits(int16_t upper, int16_t lower);

    // Keeps the dialog consistent with the chosen mode and distance (Edit3's change and the
    // mode group's click).
    void Edit3Change();
    // Edit3 lost the focus: fills empty inputs and clamps the distance.
    void Edit3Exit();

    // Reads the entries; false with a message and the field at fault when one cannot be taken.
    bool ReadEntries(TMonitorEntries& entries, QString* problem = nullptr,
                     QWidget** field = nullptr) const;

    // Refuses OK, with a message, while an entry cannot be taken.
    void accept() override;

    QFrame* panel;
    TRadioGroup* RadioGroup1;
    QLabel* Label1;
    QLineEdit* Edit3;
    QLabel* Label2;
    QComboBox* ComboBox2;
    QCheckBox* CheckBox2;
    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1;
    QLabel* Label4;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit1;
    QPushButton *OKBtn, *CancelBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IBMonitorSelected() const;
    int16_t SelectedMode() const;

    int16_t FSensorUpper = 0;
    int16_t FSensorLower = 0;
};
