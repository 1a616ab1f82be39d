/*
 * Builds the character and color dialogs from controls at fixed places and connects their buttons
 * to the click methods. Each Finish button enables the polling timer, if one was set, and then
 * closes its dialog.
 */
#include "dialogs/AppearanceDlgs.h"

#include "platform/Timer.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>

TFntSetDlg::TFntSetDlg(QWidget* parent) : TFixedDialog(tr(" Character setup"), 241, 137, parent) {
    CheckBox1 = new QCheckBox(tr("White out of buckground"), this);
    CheckBox1->move(24, 20);
    // move sets only the position, so the box is sized to its caption here.
    CheckBox1->adjustSize();
    StyleBtn = PlaceButton(tr("Style setup"), 24, 56, 193, 25, this);
    FinishBtn = PlaceButton(tr("Finish"), 80, 96, 81, 25, this);
    connect(StyleBtn, &QPushButton::clicked, this, [this] { StyleBtnClick(); });
    connect(FinishBtn, &QPushButton::clicked, this, [this] { FinishBtnClick(); });
}

void TFntSetDlg::StyleBtnClick() {
    bool ok = false;
    // Blocks until the font dialog closes; it starts from this dialog's own font.
    QFontDialog::getFont(&ok, font(), this);
}

void TFntSetDlg::FinishBtnClick() {
    if (PollingTimer)
        PollingTimer->SetEnabled(true);
    close();
}

TColSetDlg::TColSetDlg(QWidget* parent) : TFixedDialog(tr(" Color setup"), 241, 121, parent) {
    Label1 = new QLabel(tr("Click a part of the main window to change its color."), this);
    Label1->setGeometry(16, 16, 209, 48);
    // The sentence is wrapped to stay within the label's fixed width of 209 pixels.
    Label1->setWordWrap(true);
    FinishBtn = PlaceButton(tr("Finish changing colors"), 40, 80, 161, 25, this);
    connect(FinishBtn, &QPushButton::clicked, this, [this] { FinishBtnClick(); });
}

void TColSetDlg::FinishBtnClick() {
    if (PollingTimer)
        PollingTimer->SetEnabled(true);
    close();
}
