// The three setup dialogs as the operator meets them: caption, size, font, place on the
// screen, the keys that end them and the order Tab walks through their controls.
#include "dialogs/HsetupDlg.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/SetupDlg.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One dialog under test. It holds a function that makes the dialog rather than the dialog itself,
// so each test gets a fresh one and no entry or window state carries over from another test.
struct TDialogCase {
    const char* name;
    std::function<std::unique_ptr<TFixedDialog>()> make;
    QString caption;
    QSize client;
};

// The dialogs come filled so that OK accepts them, which the Enter test relies on. The client
// sizes are exact, since the dialogs are expected to have one fixed size.
std::vector<TDialogCase> DialogCases() {
    return {
        {"communication",
         [] { return std::make_unique<TSetupDlg>(nullptr); },
         " QYX communication setup",
         {258, 152}},
        {"monitor",
         [] {
             auto d = std::make_unique<TMsetupDlg>(nullptr);
             // Entries OK can take, so that Enter ends the dialog.
             d->RadioGroup1->SetItemIndex(0);
             d->Edit3->setText("10");
             d->ComboBox2->setEditText("200");
             // Edit1 is the upper limit and Edit2 the lower one, so the range here runs from -3000
             // to 3000.
             d->Edit1->setText("3000");
             d->Edit2->setText("-3000");
             return d;
         },
         " QYX monitor setup",
         {481, 335}},
        {"display",
         [] {
             auto d = std::make_unique<THsetupDlg>(nullptr);
             d->ComboBox1->setEditText("1000");
             return d;
         },
         " QYX display setup",
         {291, 286}},
    };
}

// Runs the dialog modally and has the operator end it with end(); returns exec()'s result.
int ExecAndEnd(QDialog& dialog, const std::function<void(QDialog&)>& end) {
    // exec() would block the whole test run if end() failed to close the dialog. The watchdog then
    // ends it with -1, which is neither Accepted (1) nor Rejected (0), so comparing the result
    // fails as well.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the dialog did not end";
        dialog.done(-1);
    });
    TWhenShown when(&dialog, [&] {
        // Started only when the dialog is up, so the 3 seconds cover the ending alone. The wait
        // for the dialog to appear has its own limit in TWhenShown.
        watchdog.start(3000);
        end(dialog);
    });
    const int result = dialog.exec();
    EXPECT_TRUE(when.Ran());
    return result;
}

} // namespace

// The fixed border is checked by its effect: the size, the minimum and the maximum are all the
// same, so the window cannot be resized.
TEST(DialogLook, CaptionSizeFontAndFixedBorder) {
    for (const auto& c : DialogCases()) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make();
        EXPECT_EQ(dialog->windowTitle(), c.caption);
        EXPECT_EQ(dialog->size(), c.client);
        EXPECT_EQ(dialog->minimumSize(), c.client);
        EXPECT_EQ(dialog->maximumSize(), c.client);
        EXPECT_EQ(dialog->font().family(), "Arial");
        // pixelSize() returns -1 for a font whose size was set in points, so this also shows that
        // the size was given in pixels. The layout is in pixels too and would not fit a font that
        // grows with the screen's resolution.
        EXPECT_EQ(dialog->font().pixelSize(), 12);
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    }
}

TEST(DialogLook, CentredOnTheScreenWhenShown) {
    for (const auto& c : DialogCases()) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make();
        // Filled inside the action, while the dialog is on the screen, and compared after it has
        // closed.
        QPoint centre, screenCentre;
        ExecAndEnd(*dialog, [&](QDialog& d) {
            // frameGeometry() includes the title bar and border, so it is the whole window that
            // has to be centred and not just its client area.
            centre = d.frameGeometry().center();
            screenCentre = d.screen()->geometry().center();
            d.reject();
        });
        // manhattanLength() adds the horizontal and the vertical distance, so the two together may
        // be 4 pixels off. That leaves room for rounding: an odd difference in size cannot be
        // halved exactly.
        EXPECT_LE((centre - screenCentre).manhattanLength(), 4)
            << centre.x() << "," << centre.y() << " vs " << screenCentre.x() << ","
            << screenCentre.y();
    }
}

// Each dialog is opened three times in a row, which also shows that the result of one opening does
// not carry over to the next. Enter comes last and must give Accepted after two openings that gave
// Rejected.
TEST(DialogLook, EnterIsOkEscapeAndTitleBarCloseAreCancel) {
    TMessageBoxRecorder boxes;
    for (const auto& c : DialogCases()) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make();
        EXPECT_EQ(ExecAndEnd(*dialog, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }),
                  QDialog::Rejected);
        // The title bar's close button reaches the dialog as a close event.
        EXPECT_EQ(ExecAndEnd(*dialog, [](QDialog& d) { d.close(); }), QDialog::Rejected);
        EXPECT_EQ(ExecAndEnd(*dialog,
                             [](QDialog& d) {
                                 // A real key press goes to the focused control first and reaches
                                 // the dialog only if that control passes it on. Sending it to the
                                 // dialog directly would miss a control that keeps Enter for
                                 // itself.
                                 QWidget* focus = QApplication::focusWidget();
                                 QTest::keyClick(focus ? focus : &d, Qt::Key_Return);
                             }),
                  QDialog::Accepted);
        // OK must have found nothing to complain about in the entries that DialogCases() filled
        // in.
        EXPECT_TRUE(boxes.Boxes.empty());
    }
}

TEST(DialogLook, ButtonsEndTheDialogWithTheirResults) {
    TSetupDlg setup(nullptr);
    // The default button is the one Enter presses, whichever entry field has the focus.
    EXPECT_TRUE(setup.OKBtn->isDefault());
    EXPECT_EQ(setup.OKBtn->text(), "OK");
    EXPECT_EQ(setup.CancelBtn->text(), "Cancel");
    EXPECT_EQ(ExecAndEnd(setup, [&](QDialog&) { Click(setup.OKBtn); }), QDialog::Accepted);
    EXPECT_EQ(ExecAndEnd(setup, [&](QDialog&) { Click(setup.CancelBtn); }), QDialog::Rejected);

    THsetupDlg display(nullptr);
    EXPECT_TRUE(display.OKBtn->isDefault());
    EXPECT_EQ(ExecAndEnd(display, [&](QDialog&) { Click(display.OKBtn); }), QDialog::Accepted);
    EXPECT_EQ(ExecAndEnd(display, [&](QDialog&) { Click(display.CancelBtn); }), QDialog::Rejected);
}

// Typing the start of an item leaves what was typed (no completion) and adds nothing to the
// list, in each dialog's editable box.
TEST(DialogLook, EditableBoxesKeepWhatIsTypedAndTheirLists) {
    TMessageBoxRecorder boxes;
    // The dialogs have to be declared before the table and live as long as it does, because the
    // table holds pointers to their boxes.
    THsetupDlg display(nullptr);
    TMsetupDlg monitor(nullptr);
    TSetupDlg setup(nullptr);
    // The port box takes only whole port names, key by key: start from one and type on to a
    // name the list does not hold.
    const struct {
        // The text expected after typing is start + keys. For the first two boxes this is 10, the
        // beginning of the list item 100. For the port box it is COM13, a whole name that the list
        // of COM1 to COM8 does not have.
        const char* name;
        QComboBox* box;
        QString start, keys;
    } cases[] = {
        {"display", display.ComboBox1, "", "10"},
        {"monitor", monitor.ComboBox2, "", "10"},
        {"communication", setup.ComboBox1, "COM1", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Completion runs only in a window that has the focus.
        QWidget* window = c.box->window();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const QStringList before = Items(c.box);
        c.box->setEditText(c.start);
        c.box->lineEdit()->setFocus();
        // Puts the cursor behind the start text without selecting it. With a selection, the first
        // key would replace COM1 instead of extending it.
        c.box->lineEdit()->end(false);
        QTest::keyClicks(c.box->lineEdit(), c.keys);
        EXPECT_EQ(c.box->currentText(), c.start + c.keys);
        // Inline completion would add the rest of an item and select it, so after typing 10 the
        // box would hold 100 with the last 0 selected. The text and the selection together rule
        // that out.
        EXPECT_EQ(c.box->lineEdit()->selectedText(), QString());
        // Hidden, so that Enter reaches only the box and not the dialog's OK.
        window->hide();
        // Enter is the moment at which an editable combo box may add its text to the list, so the
        // items are compared only after this key.
        QTest::keyClick(c.box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(Items(c.box), before);
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

// From the control that has the focus at the first opening, Tab visits the rest in the
// dialog's order and comes back round.
static std::vector<std::string> TabWalk(QDialog& dialog, size_t steps) {
    // Collects the name of the focused control before each Tab and once more after the last, so it
    // returns steps + 1 names. With as many steps as there are stops, the last name has to equal
    // the first, which shows that the walk comes back round.
    std::vector<std::string> seen;
    ExecAndEnd(dialog, [&](QDialog& d) {
        for (size_t i = 0; i < steps; ++i) {
            seen.push_back(NameOf(QApplication::focusWidget()));
            // The focused control is asked for anew each time, because each Tab moves the focus
            // and the next key has to go to the new control.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        seen.push_back(NameOf(QApplication::focusWidget()));
        // Ends with reject(), so that the walk does not depend on whether OK would accept the
        // entries.
        d.reject();
    });
    return seen;
}

TEST(DialogLook, TabOrder) {
    {
        SCOPED_TRACE("communication: OK, Cancel, port box");
        TSetupDlg d(nullptr);
        // Three stops and the return to the first, so three steps give four names.
        const std::vector<std::string> expected = {"OKBtn", "CancelBtn", "ComboBox1", "OKBtn"};
        EXPECT_EQ(TabWalk(d, 3), expected);
    }
    {
        SCOPED_TRACE("monitor: mode, distance, interval, data output, group, OK, Cancel");
        TMsetupDlg d(nullptr);
        // Tab stops only at the checked button of a radio group. Checking the second item, whose
        // name is Item1 as items count from 0, shows that the walk goes to the checked item and
        // not simply to the first.
        d.RadioGroup1->SetItemIndex(1);
        const std::vector<std::string> expected = {"RadioGroup1.Item1",
                                                   "Edit3",
                                                   "ComboBox2",
                                                   "CheckBox2",
                                                   "CheckBox1",
                                                   "Edit2",
                                                   "Edit1",
                                                   "OKBtn",
                                                   "CancelBtn",
                                                   "RadioGroup1.Item1"};
        // Nine steps for nine stops, with the mode group at both ends. The lower limit Edit2 comes
        // before the upper limit Edit1, as they stand from left to right.
        EXPECT_EQ(TabWalk(d, 9), expected);
    }
    {
        SCOPED_TRACE("display: OK, Cancel, log interval, display mode, data form");
        THsetupDlg d(nullptr);
        // Both groups are moved off item 0, where they start, so that the names in the walk depend
        // on the choice made here.
        d.RadioGroup1->SetItemIndex(2);
        d.RadioGroup2->SetItemIndex(1);
        const std::vector<std::string> expected = {
            "OKBtn", "CancelBtn", "ComboBox1", "RadioGroup1.Item2", "RadioGroup2.Item1", "OKBtn"};
        EXPECT_EQ(TabWalk(d, 5), expected);
    }
}

namespace {
// The expected text and position of one control. A size of 0, 0 stands for controls whose size is
// left open, such as labels that are as wide as their text.
struct TPlaced {
    QWidget* widget;
    QString text; // caption, label text or title ("" for none)
    QRect place;  // in the parent; an empty size: only the top-left corner is fixed
};

// QAbstractButton covers push buttons, check boxes and radio buttons alike. Edit fields, combo
// boxes and plain frames have no text of this kind and give an empty string, which is why their
// rows in the tables hold "".
QString TextOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return QString();
}

void ExpectPlaced(const std::vector<TPlaced>& table) {
    for (const auto& p : table) {
        SCOPED_TRACE(p.text.toStdString());
        EXPECT_EQ(TextOf(p.widget), p.text);
        // QSize::isEmpty() is true as soon as either the width or the height is 0, so a row has to
        // give both for the size to be checked.
        if (p.place.size().isEmpty())
            EXPECT_EQ(p.widget->pos(), p.place.topLeft());
        else
            EXPECT_EQ(p.widget->geometry(), p.place);
    }
}
} // namespace

TEST(DialogLook, CommunicationSetupTextsAndPlaces) {
    // The dialog is not shown here, so the places are those it has right after construction.
    TSetupDlg d(nullptr);
    ExpectPlaced({{d.Bevel1, "", {16, 20, 225, 65}},
                  {d.Label2, "Port No.", {44, 48, 44, 15}},
                  {d.ComboBox1, "", {128, 44, 89, 23}},
                  {d.OKBtn, "OK", {28, 108, 81, 25}},
                  {d.CancelBtn, "Cancel", {140, 108, 81, 25}}});
    EXPECT_TRUE(d.ComboBox1->isEditable());
    // What the window holds before its first opening replaces the list.
    EXPECT_EQ(Items(d.ComboBox1),
              QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
}

TEST(DialogLook, MonitorSetupTextsAndPlaces) {
    // Places count from each control's own parent and not from the dialog. CheckBox1 at 20, 24
    // lies in GroupBox1 at 28, 152, which lies in the panel at 16, 16, so in the dialog it is at
    // 64, 192.
    TMsetupDlg d(nullptr);
    ExpectPlaced({{d.panel, "", {16, 16, 449, 257}},
                  {d.RadioGroup1, " Operation mode \"u\" ", {28, 20, 389, 45}},
                  {d.Label1, "Distance to target \"d\" (mm)", {32, 88, 0, 0}},
                  {d.Edit3, "", {196, 84, 89, 23}},
                  {d.Label2, "Data output interval \"v\" (ms)", {32, 120, 0, 0}},
                  {d.ComboBox2, "", {196, 116, 89, 23}},
                  {d.CheckBox2, "Data output \"t\"", {312, 120, 0, 0}},
                  {d.GroupBox1, " Voltage comparison output ", {28, 152, 393, 85}},
                  {d.CheckBox1, "Enabling voltage setting range \"e\"", {20, 24, 0, 0}},
                  {d.Label4, "Lower limit \"b\" (V)", {20, 56, 0, 0}},
                  {d.Edit2, "", {124, 52, 65, 23}},
                  {d.Label3, "Upper limit \"a\" (V)", {208, 56, 0, 0}},
                  {d.Edit1, "", {312, 52, 65, 23}},
                  {d.OKBtn, "OK", {116, 293, 81, 25}},
                  {d.CancelBtn, "Cancel", {284, 293, 81, 25}}});
    // Everything but the buttons lies on the raised panel; the limits in their group.
    for (QWidget* w : {(QWidget*)d.RadioGroup1, (QWidget*)d.Edit3, (QWidget*)d.ComboBox2,
                       (QWidget*)d.CheckBox2, (QWidget*)d.GroupBox1})
        EXPECT_EQ(w->parentWidget(), d.panel);
    // The casts give the list one common pointer type, which the loop needs since the controls are
    // of different classes.
    for (QWidget* w : {(QWidget*)d.CheckBox1, (QWidget*)d.Edit1, (QWidget*)d.Edit2})
        EXPECT_EQ(w->parentWidget(), d.GroupBox1);
    EXPECT_EQ(d.panel->frameShadow(), QFrame::Raised);
    // An ASSERT, because the lines below go on to use Button(0) to Button(2) and need all three to
    // be there.
    ASSERT_EQ(d.RadioGroup1->Count(), 3);
    EXPECT_EQ(d.RadioGroup1->Button(0)->text(), "Avg. data output");
    EXPECT_EQ(d.RadioGroup1->Button(1)->text(), "Actual data output");
    EXPECT_EQ(d.RadioGroup1->Button(2)->text(), "IB monitor");
    EXPECT_EQ(Items(d.ComboBox2), QStringList({"100", "200", "500", "1000"}));
    EXPECT_TRUE(d.ComboBox2->isEditable());
}

TEST(DialogLook, DisplaySetupTextsAndPlaces) {
    THsetupDlg d(nullptr);
    // As in the monitor dialog, the label, the box and the two groups are placed relative to their
    // panel, and only the two buttons to the dialog itself.
    ExpectPlaced({{d.Panel1, "", {12, 16, 265, 209}},
                  {d.Label2, "Log interval (ms)", {20, 24, 0, 0}},
                  {d.ComboBox1, "", {152, 20, 85, 23}},
                  {d.RadioGroup2, " Display data form ", {16, 52, 225, 41}},
                  {d.RadioGroup1, " Display mode ", {16, 104, 225, 93}},
                  {d.OKBtn, "OK", {44, 244, 81, 25}},
                  {d.CancelBtn, "Cancel", {168, 244, 81, 25}}});
    // The values are milliseconds, from a tenth of a second up to 3600000, which is one hour. The
    // order matters as well as the content, because the lists are compared item by item.
    EXPECT_EQ(Items(d.ComboBox1),
              QStringList({"100", "200", "500", "1000", "2000", "5000", "10000", "30000", "60000",
                           "300000", "600000", "1800000", "3600000"}));
    EXPECT_TRUE(d.ComboBox1->isEditable());
    // Checked before the captions, because Button(1) may only be asked for when the group has two
    // items.
    ASSERT_EQ(d.RadioGroup2->Count(), 2);
    EXPECT_EQ(d.RadioGroup2->Button(0)->text(), "Volts");
    EXPECT_EQ(d.RadioGroup2->Button(1)->text(), "Receiving data");
    ASSERT_EQ(d.RadioGroup1->Count(), 3);
    EXPECT_EQ(d.RadioGroup1->Button(0)->text(), "Real data");
    EXPECT_EQ(d.RadioGroup1->Button(1)->text(), "Max hold");
    EXPECT_EQ(d.RadioGroup1->Button(2)->text(), "Min hold");
    // Both groups start at their first item.
    EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(d.RadioGroup2->ItemIndex(), 0);
}
