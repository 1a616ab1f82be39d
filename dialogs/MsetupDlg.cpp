/*
 * Builds the monitor setup dialog, keeps its fields consistent while the operator types and turns
 * them into sensor settings on OK. The caller hands over the sensor's limits first; from then on a
 * change of distance or mode recalculates both volt fields from them. Leaving the distance field
 * clamps it. ReadEntries checks the fields again, since OK can come without such an exit, and
 * accept() closes the dialog only when it succeeds. The caller then reads the entries once more
 * for itself.
 */
#include "dialogs/MsetupDlg.h"

#include "dialogs/EntryText.h"
#include "dialogs/RadioGroup.h"
#include "platform/MessageBox.h"
#include "sensor/SensorSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

QCheckBox* PlaceCheckBox(const QString& text, int left, int top, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->move(left, top);
    box->adjustSize();
    return box;
}

QLineEdit* PlaceEdit(int left, int top, int width, int height, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(left, top, width, height);
    return edit;
}

} // namespace

TMsetupDlg::TMsetupDlg(QWidget* parent) : TFixedDialog(tr(" QYX monitor setup"), 481, 335, parent) {
    panel = PlacePanel(16, 16, 449, 257, false, this);

    QStringList modes;
    // The button's index is used as the mode number throughout, so the order of these items must
    // match the sensor's modes.
    for (int i = 0; i < 3; ++i)
        modes << QCoreApplication::translate("SensorMode", MonitorModeItem(i));
    RadioGroup1 = new TRadioGroup(tr(" Operation mode \"u\" "), modes, 3, panel);
    RadioGroup1->setGeometry(28, 20, 389, 45);

    Label1 = PlaceLabel(tr("Distance to target \"d\" (mm)"), 32, 88, panel);
    Edit3 = PlaceEdit(196, 84, 89, 23, panel);

    Label2 = PlaceLabel(tr("Data output interval \"v\" (ms)"), 32, 120, panel);
    ComboBox2 = PlaceEditCombo({"100", "200", "500", "1000"}, 196, 116, 89, 23, panel);
    ComboBox2->setEditText(QString());

    CheckBox2 = PlaceCheckBox(tr("Data output \"t\""), 312, 120, panel);

    GroupBox1 = new QGroupBox(tr(" Voltage comparison output "), panel);
    GroupBox1->setGeometry(28, 152, 393, 85);
    CheckBox1 = PlaceCheckBox(tr("Enabling voltage setting range \"e\""), 20, 24, GroupBox1);
    Label4 = PlaceLabel(tr("Lower limit \"b\" (V)"), 20, 56, GroupBox1);
    Edit2 = PlaceEdit(124, 52, 65, 23, GroupBox1);
    Label3 = PlaceLabel(tr("Upper limit \"a\" (V)"), 208, 56, GroupBox1);
    Edit1 = PlaceEdit(312, 52, 65, 23, GroupBox1);

    std::tie(OKBtn, CancelBtn) = PlaceOkCancel(116, 284, 293);

    // The panel first (mode, distance, interval, data output, then the comparison group),
    // then OK and Cancel.
    SetTabOrder({RadioGroup1->Button(0), RadioGroup1->Button(1), RadioGroup1->Button(2), Edit3,
                 ComboBox2, CheckBox2, CheckBox1, Edit2, Edit1, OKBtn, CancelBtn});
    Name({{panel, "panel"},
          {RadioGroup1, "RadioGroup1"},
          {Label1, "Label1"},
          {Edit3, "Edit3"},
          {Label2, "Label2"},
          {ComboBox2, "ComboBox2"},
          {CheckBox2, "CheckBox2"},
          {GroupBox1, "GroupBox1"},
          {CheckBox1, "CheckBox1"},
          {Label4, "Label4"},
          {Edit2, "Edit2"},
          {Label3, "Label3"},
          {Edit1, "Edit1"},
          {OKBtn, "OKBtn"},
          {CancelBtn, "CancelBtn"}});

    // textChanged also reports texts set by the program, so filling or clamping the distance
    // updates the volts just as typing does.
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    connect(RadioGroup1, &TRadioGroup::Clicked, this, [this] { Edit3Change(); });
    // QLineEdit has no signal that tells the reason for a loss of focus, so the event itself is
    // watched.
    Edit3->installEventFilter(this);
}

// Needed before the distance is filled in: Edit3Change converts whatever limits are stored here.
// The volt fields are not refreshed by this call.
void TMsetupDlg::SetSensorLimits(int16_t upper, int16_t lower) {
    FSensorUpper = upper;
    FSensorLower = lower;
}

bool TMsetupDlg::IBMonitorSelected() const {
    return RadioGroup1->ItemIndex() == IBMonitorMode;
}

// With no button selected the index is -1, which counts as mode 0.
int16_t TMsetupDlg::SelectedMode() const {
    return int16_t(std::max(0, RadioGroup1->ItemIndex()));
}

void TMsetupDlg::Edit3Change() {
    if (RadioGroup1->ItemIndex() < 0)
        RadioGroup1->SetItemIndex(0); // raises this handler again, with a mode selected
    // Setting the text to 2 raises this handler again through textChanged. The nested call finds
    // the text already right, so it goes no deeper.
    if (IBMonitorSelected()) {
        // The sensor measures at 2 mm and outputs every 500 ms in this mode.
        if (Edit3->text() != QLatin1String("2"))
            Edit3->setText(QStringLiteral("2"));
        ComboBox2->setEditText(QStringLiteral("500"));
    }
    int32_t d = 0;
    if (Edit3->text().isEmpty() || !TryDecimalInt(Edit3->text(), d))
        return; // nothing to follow until the text is a number
    // On the way to "25" the text is first "2", which outside IB monitor mode is out of range and
    // leaves the volts alone; "25" then converts them. In IB monitor mode the distance is 2, so
    // the range must not apply.
    if ((d >= 5 && d <= 50) || IBMonitorSelected()) {
        const int16_t distance = int16_t(std::clamp(d, int32_t(-32768), int32_t(32767)));
        const int16_t mode = SelectedMode();
        // Converting from the stored limits, not from the volts shown, keeps rounding from adding
        // up over several changes. It also replaces volts the operator typed before changing the
        // distance or mode.
        Edit1->setText(QString::number(ChgDataToV(FSensorUpper, distance, mode)));
        Edit2->setText(QString::number(ChgDataToV(FSensorLower, distance, mode)));
    }
}

// Outside IB monitor mode an empty distance becomes 0 and then 5; "70" becomes 50 and "007"
// becomes 7.
void TMsetupDlg::Edit3Exit() {
    if (Edit3->text().isEmpty())
        Edit3->setText(QStringLiteral("0"));
    int32_t d = 0;
    if (TryDecimalInt(Edit3->text(), d)) {
        if (d < 5 && !IBMonitorSelected())
            d = 5;
        if (d > 50)
            d = 50;
        const QString text = QString::number(d);
        // A corrected text raises Edit3Change, so the volts follow the clamped distance: 70 itself
        // converts nothing, the 50 put in its place does.
        if (Edit3->text() != text)
            Edit3->setText(text);
    }
    // A text that is no number stays as typed: OK names it.
    if (Edit1->text().isEmpty())
        Edit1->setText(QStringLiteral("0"));
    if (Edit2->text().isEmpty())
        Edit2->setText(QStringLiteral("0"));
}

bool TMsetupDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit3 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this dialog is an exit; the window losing the
        // activation (a message box, another window) is not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit3Exit();
    }
    // The event is passed on, not consumed, so the line edit still handles its own loss of focus.
    return TFixedDialog::eventFilter(watched, event);
}

// Works on a local copy and assigns entries at the very end, so a refusal leaves the caller's
// entries untouched. Mode and distance are read first because the conversion of the limits depends
// on both. The first field at fault ends the reading.
bool TMsetupDlg::ReadEntries(TMonitorEntries& entries, QString* problem, QWidget** field) const {
    // Returns false so that each check can report and leave in one statement; either pointer may
    // be null.
    auto fail = [&](const QString& message, QWidget* at) {
        if (problem)
            *problem = message;
        if (field)
            *field = at;
        return false;
    };
    TMonitorEntries e;
    e.OperationMode = SelectedMode();
    const bool ib = e.OperationMode == IBMonitorMode;

    int32_t d = 0;
    if (!TryDecimalInt(Edit3->text(), d))
        return fail(NotANumberMessage(Label1->text(), Edit3->text()), Edit3);
    // 2 is the IB monitor's distance; typed in another mode it is taken as it is.
    if (d < 5 && d != 2)
        d = 5;
    if (d > 50)
        d = 50;
    e.Distance = int16_t(d);

    // Any whole number passes here; there is no range check on the interval.
    if (!TryDecimalInt(ComboBox2->currentText(), e.IntervalMs))
        return fail(NotANumberMessage(Label2->text(), ComboBox2->currentText()), ComboBox2);

    // Limits go to the sensor as at most three digits of data units, and volts are 16-bit.
    const int32_t factor = DistanceFactor(e.Distance, e.OperationMode);
    // A factor of 5 allows -4999 to 4999, as 4999 / 5 is still 999 in whole numbers. From a factor
    // of 33 on, 1000 * 33 - 1 = 32999 exceeds 16 bits and the range is -32768 to 32767.
    const int32_t high = std::min(int32_t(32767), 1000 * factor - 1);
    const int32_t low = std::max(int32_t(-32768), -(1000 * factor - 1));
    auto readLimit = [&](QLineEdit* edit, QLabel* label, int16_t sensorLimit, int16_t& out) {
        int32_t v = 0;
        if (!TryDecimalInt(edit->text(), v))
            return fail(NotANumberMessage(label->text(), edit->text()), edit);
        // The sensor's own limit as shown for this distance is kept as it is, even where it
        // lies beyond what can be written back (it is then not written at all).
        if (v == ChgDataToV(sensorLimit, e.Distance, e.OperationMode)) {
            // Skipping the way back from volts avoids a rounding difference, so the limit still
            // compares equal to the one read and does not count as changed.
            out = sensorLimit;
            return true;
        }
        if (v < low || v > high) {
            const QString where =
                ib ? tr("in IB monitor mode") : tr("at a distance of %1 mm").arg(e.Distance);
            return fail(tr("%1: %2 V is out of range.\nThe sensor takes limits from "
                           "%3 V to %4 V %5.")
                            .arg(label->text(), edit->text())
                            .arg(low)
                            .arg(high)
                            .arg(where),
                        edit);
        }
        // The range check above keeps v within 16 bits, so the cast loses nothing.
        out = ChgVToData(int16_t(v), e.Distance, e.OperationMode);
        return true;
    };
    // Lower before upper, as Tab walks them: with both at fault the message names the lower limit.
    if (!readLimit(Edit2, Label4, FSensorLower, e.LowerLimit))
        return false;
    if (!readLimit(Edit1, Label3, FSensorUpper, e.UpperLimit))
        return false;

    e.DataOutput = CheckBox2->isChecked();
    e.RangeCheck = CheckBox1->isChecked();
    entries = e;
    return true;
}

void TMsetupDlg::accept() {
    TMonitorEntries entries;
    QString problem;
    QWidget* field = nullptr;
    if (!ReadEntries(entries, &problem, &field)) {
        ShowMessageBox({problem, AppTitle(), TMsgButtons::Ok, TMsgIcon::Warning}, this);
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
            // The interval is a combo box, for which the cast gives null; it gets the focus
            // without a selection.
            if (auto* edit = qobject_cast<QLineEdit*>(field))
                edit->selectAll();
        }
        return; // stays open with the operator's entries
    }
    TFixedDialog::accept();
}
