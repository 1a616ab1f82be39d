/*
 * Lets the operator choose a serial port from an editable list. Picks and edits run
 * ComboBox1Change, which stores an accepted name in FAccepted or restores the box from it, while
 * changes made by the program skip that check. ChoosePort seeds both FAccepted and the box, then
 * runs the dialog.
 */
#include "dialogs/SetupDlg.h"

#include "connection/PortNames.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

TSetupDlg::TSetupDlg(QWidget* parent)
    : TFixedDialog(tr(" QYX communication setup"), 258, 152, parent) {
    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(16, 20, 225, 65);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    Label2 = PlaceLabel(tr("Port No."), 44, 48, this);
    // 44 px as drawn for "Port No."; wider where a translation needs it (the list starts at 128).
    Label2->resize(std::max(44, Label2->sizeHint().width()), 15);

    QStringList ports;
    for (int n = 1; n <= 8; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    ComboBox1 = PlaceEditCombo(ports, 128, 44, 89, 23, this);

    std::tie(OKBtn, CancelBtn) = PlaceOkCancel(28, 140, 108);

    SetTabOrder({OKBtn, CancelBtn, ComboBox1});
    Name({{Bevel1, "Bevel1"},
          {Label2, "Label2"},
          {ComboBox1, "ComboBox1"},
          {OKBtn, "OKBtn"},
          {CancelBtn, "CancelBtn"}});

    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox1Change(); });
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox1Change(); });
}

void TSetupDlg::SetPorts(const std::vector<std::pair<std::string, std::string>>& namesAndTips) {
    // Rebuilding the list disturbs the edit text: clear empties it and the first entry added may
    // fill it. So it is saved here and put back last.
    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    for (const auto& [name, tip] : namesAndTips) {
        ComboBox1->addItem(QString::fromStdString(name));
        if (!tip.empty())
            ComboBox1->setItemData(ComboBox1->count() - 1, QString::fromStdString(tip),
                                   Qt::ToolTipRole);
    }
    ComboBox1->setEditText(text);
}

void TSetupDlg::SetPortText(const std::string& text) {
    // setEditText does not raise textEdited or activated: the program's own change is silent.
    ComboBox1->setEditText(QString::fromStdString(text));
}

std::string TSetupDlg::PortText() const {
    return ComboBox1->currentText().toStdString();
}

std::string TSetupDlg::ChoosePort(const std::string& current) {
    // Set before the dialog opens, so that a refused first edit has a name to return to. Cancel
    // also returns FAccepted, hence an accepted port picked before Cancel is still the result.
    FAccepted = current;
    SetPortText(current);
    return exec() == QDialog::Accepted ? PortText() : FAccepted;
}

// textEdited comes with each keystroke, so a half-typed name must itself be accepted or it is
// undone at once.
void TSetupDlg::ComboBox1Change() {
    const std::string text = PortText();
    if (IsAcceptedPortName(text))
        FAccepted = text;
    else
        SetPortText(FAccepted);
}
