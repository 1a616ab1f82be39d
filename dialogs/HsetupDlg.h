// The display setup dialog: log interval, display data form and display mode.
#pragma once

#include "dialogs/DialogLook.h"

#include <cstdint>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TRadioGroup;

class THsetupDlg : public TFixedDialog {
    Q_OBJECT
public:
    explicit THsetupDlg(QWidget* parent);

    static constexpr int32_t MinLogInterval = 100;     // ms
    static constexpr int32_t MaxLogInterval = 3600000; // ms, one hour

    // The log interval entered, or false with a message when it cannot be taken.
    bool ReadLogInterval(int32_t& ms, QString* problem = nullptr) const;

    // Refuses OK, with a message, while the log interval cannot be taken.
    void accept() override;

    // The log interval last confirmed with OK (shown at the next opening).
    int32_t ConfirmedLogInterval = 1000;

    QFrame* Panel1;
    QLabel* Label2;
    QComboBox* ComboBox1;
    TRadioGroup* RadioGroup2; // display data form
    TRadioGroup* RadioGroup1; // display mode
    QPushButton *OKBtn, *CancelBtn;
};
