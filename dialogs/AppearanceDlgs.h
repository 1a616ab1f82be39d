// The two appearance dialogs. They are created hidden and nothing in the program shows them;
// each only gives the polling timer back and closes.
#pragma once

#include "dialogs/DialogLook.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TTimer;

class TFntSetDlg : public TFixedDialog {
    Q_OBJECT
public:
    explicit TFntSetDlg(QWidget* parent);

    // "Style setup": runs the font dialog; its choice is not used.
    void StyleBtnClick();
    // "Finish": gives the polling timer back and closes.
    void FinishBtnClick();

    // The polling timer the dialog gives back; the owner sets it (none: nothing to give back).
    TTimer* PollingTimer = nullptr;

    QCheckBox* CheckBox1;
    QPushButton *StyleBtn, *FinishBtn;
};

class TColSetDlg : public TFixedDialog {
    Q_OBJECT
public:
    explicit TColSetDlg(QWidget* parent);

    // "Finish changing colors": gives the polling timer back and closes.
    void FinishBtnClick();

    TTimer* PollingTimer = nullptr;

    QLabel* Label1;
    QPushButton* FinishBtn;
};
