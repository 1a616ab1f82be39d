/*
 * Builds the display setup dialog and guards its OK button. ReadLogInterval does the checking for
 * both sides: accept() calls it to decide whether the dialog may close, and the code that ran the
 * dialog calls it again to fetch the value. The radio groups need no check. ConfirmedLogInterval
 * is not touched here; the caller fills the combo box from it and updates it after OK.
 */
#include "dialogs/HsetupDlg.h"

#include "dialogs/RadioGroup.h"
#include "platform/MessageBox.h"
#include "platform/StrToInt.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

THsetupDlg::THsetupDlg(QWidget* parent) : TFixedDialog(tr(" QYX display setup"), 291, 286, parent) {
    Panel1 = PlacePanel(12, 16, 265, 209, true, this);

    Label2 = PlaceLabel(tr("Log interval (ms)"), 20, 24, Panel1);
    ComboBox1 = PlaceEditCombo({"100", "200", "500", "1000", "2000", "5000", "10000", "30000",
                                "60000", "300000", "600000", "1800000", "3600000"},
                               152, 20, 85, 23, Panel1);

    RadioGroup2 =
        new TRadioGroup(tr(" Display data form "), {tr("Volts"), tr("Receiving data")}, 2, Panel1);
    RadioGroup2->setGeometry(16, 52, 225, 41);
    RadioGroup2->SetItemIndex(0);
    RadioGroup1 = new TRadioGroup(tr(" Display mode "),
                                  {tr("Real data"), tr("Max hold"), tr("Min hold")}, 1, Panel1);
    RadioGroup1->setGeometry(16, 104, 225, 93);
    RadioGroup1->SetItemIndex(0);

    // PlaceOkCancel returns the pair in this order, OK first.
    std::tie(OKBtn, CancelBtn) = PlaceOkCancel(44, 168, 244);

    // OK comes first, so it has the focus at the first opening and Enter confirms the values as
    // shown.
    SetTabOrder({OKBtn, CancelBtn, ComboBox1, RadioGroup1->Button(0), RadioGroup1->Button(1),
                 RadioGroup1->Button(2), RadioGroup2->Button(0), RadioGroup2->Button(1)});
    Name({{Panel1, "Panel1"},
          {Label2, "Label2"},
          {ComboBox1, "ComboBox1"},
          {RadioGroup2, "RadioGroup2"},
          {RadioGroup1, "RadioGroup1"},
          {OKBtn, "OKBtn"},
          {CancelBtn, "CancelBtn"}});
}

// Writes ms on success alone, so a caller's value survives a refusal. With problem null the same
// checks run without a message.
bool THsetupDlg::ReadLogInterval(int32_t& ms, QString* problem) const {
    const QString text = ComboBox1->currentText();
    int32_t value = 0;
    if (!TryStrToInt(text.toStdString(), value)) {
        if (problem)
            *problem = text.isEmpty()
                           ? tr("The log interval is empty.\nPlease enter a whole "
                                "number of milliseconds.")
                           : tr("The log interval \"%1\" is not a whole number.").arg(text);
        return false;
    }
    // Both ends are allowed: 100 and 3600000 pass, 99 and 3600001 do not.
    if (value < MinLogInterval || value > MaxLogInterval) {
        if (problem)
            *problem = tr("A log interval of %1 ms is out of range.\nPlease enter "
                          "from %2 to %3 ms.")
                           .arg(value)
                           .arg(MinLogInterval)
                           .arg(MaxLogInterval);
        return false;
    }
    ms = value;
    return true;
}

void THsetupDlg::accept() {
    int32_t ms = 0;
    QString problem;
    // The value read here is dropped; the check and its message are what count.
    if (!ReadLogInterval(ms, &problem)) {
        ShowMessageBox({problem, AppTitle(), TMsgButtons::Ok, TMsgIcon::Warning}, this);
        ComboBox1->setFocus(Qt::OtherFocusReason);
        // With the whole entry selected, the next key typed replaces it.
        ComboBox1->lineEdit()->selectAll();
        return; // stays open with the operator's entry
    }
    TFixedDialog::accept();
}
