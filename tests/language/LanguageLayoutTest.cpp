// Longer texts in their places: every dialog and the main window, rendered in each language,
// with no text cut. A label, check box, radio button, push button or group box title needs the
// width its font gives the text (font metrics against the widget's width, as for the scale
// labels), lies inside its parent, and a label or box does not run into a control beside it.
#include "alarm/AlarmSetupDlg.h"
#include "alarm/AlarmsWindow.h"
#include "app/MainForm.h"
#include "dialogs/AppearanceDlgs.h"
#include "dialogs/HsetupDlg.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/NetPortDlg.h"
#include "dialogs/SetupDlg.h"
#include "language/Language.h"
#include "tests/language/AbsentPortWindow.h"
#include "tests/language/Catalogue.h"
#include "tests/language/InstalledLanguage.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/TestSupport.h"
#include "trend/Trend.h"
#include "trend/TrendWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString RectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString Name(const QWidget* w) {
    return QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()),
                                       w->objectName());
}

QString WithoutMnemonic(QString text) {
    // A doubled ampersand stands for a literal one, so it is parked as \x01 while the single ones
    // go: "A && &B" becomes "A \x01 &B", then "A \x01 B", then "A & B".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int WidestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    // Measured line by line, since the width of a text with line feeds is that of its longest
    // line, not the sum of them all.
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The width the widget needs to show its text whole; 0 for a widget that shows none.
int NeededWidth(const QWidget* w) {
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        // A wrapping label has no single width to need, so it counts as showing no text; CutTexts
        // then skips its own checks but still reports a neighbour that runs into it.
        if (label->wordWrap() || label->text().isEmpty())
            return 0;
        // QLabel treats an ampersand as a mnemonic mark only when it has a buddy; without one the
        // character is drawn and must be measured.
        const QString text = label->buddy() ? WithoutMnemonic(label->text()) : label->text();
        // The last term is what the frame and the contents margins take from the width: a label
        // 100 wide with a contents rectangle of 96 adds 4.
        return WidestLine(fm, text) + 2 * label->margin() + label->indent() +
               (w->width() - label->contentsRect().width());
    }
    if (auto* button = qobject_cast<const QPushButton*>(w)) {
        if (button->text().isEmpty())
            return 0;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QSize text(fm.horizontalAdvance(WithoutMnemonic(button->text())), fm.height());
        // The style adds its own bezel and padding to the bare text size, so the result can be
        // compared with the button's whole width.
        return button->style()
            ->sizeFromContents(QStyle::CT_PushButton, &option, text, button)
            .width();
    }
    // The size hint already counts the indicator and its gap beside the text.
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return static_cast<const QAbstractButton*>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    if (auto* box = qobject_cast<const QGroupBox*>(w)) {
        if (box->title().isEmpty())
            return 0;
        // The title is drawn from the frame's left inset to a right inset as wide.
        return fm.horizontalAdvance(WithoutMnemonic(box->title())) + 16;
    }
    return 0;
}

// The widgets a text must not run into even when they show no text themselves, such as an empty
// edit field.
bool IsControl(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractButton*>(w);
}

// Every cut text in root and its children, one line each.
QStringList CutTexts(QWidget* root) {
    QStringList cut;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Visibility is asked relative to root, so a child hidden on purpose is skipped whether or
        // not root itself is on screen.
        if (!w->isVisibleTo(root))
            continue;
        const int needed = NeededWidth(w);
        if (needed == 0)
            continue;
        // An exact fit passes: 80 needed in 80 is whole, 81 in 80 is reported.
        if (needed > w->width())
            cut << QStringLiteral("%1: needs %2 px, has %3")
                       .arg(Name(w))
                       .arg(needed)
                       .arg(w->width());
        QWidget* parent = w->parentWidget();
        // Widgets in a layout are placed by it; those placed by hand must stay inside.
        if (parent && !parent->rect().contains(w->geometry()))
            cut << QStringLiteral("%1 runs out of %2 (%3 px wide) to x %4")
                       .arg(Name(w), Name(parent))
                       .arg(parent->width())
                       .arg(w->x() + w->width());
        // Push buttons are not compared with their neighbours from their own side, but a label or
        // check box that overlaps one is still reported, because IsControl accepts buttons as the
        // other widget.
        if (!parent || qobject_cast<const QPushButton*>(w))
            continue;
        // Only siblings are compared, as geometry() is relative to the parent and rectangles from
        // different parents would not share an origin.
        for (QWidget* other :
             parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Siblings such as plain frames are passed over, as text may lie on them; labels count
            // even when empty, since a text may be put there later.
            if (other == w || !other->isVisibleTo(root) ||
                !(IsControl(other) || NeededWidth(other) > 0 || qobject_cast<const QLabel*>(other)))
                continue;
            // Touching edges do not count: a label at x 10 that is 20 wide covers 10 to 29, so a
            // field at 30 is clear of it. Two overlapping labels are reported twice, once from
            // each side.
            if (w->geometry().intersects(other->geometry()))
                cut << QStringLiteral("%1 runs into %2 (%3 over %4)")
                           .arg(Name(w), Name(other), RectText(w->geometry()),
                                RectText(other->geometry()));
        }
    }
    return cut;
}

// Returns nothing because ASSERT_TRUE needs a void function; its failure leaves only this
// function, and the caller goes on to the next window.
void ExpectNothingCut(QWidget* window, const char* what) {
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }, 3000)) << what;
    // Lets pending layout and resize events run, so that the geometry measured is the settled one.
    QApplication::processEvents();
    const QStringList cut = CutTexts(window);
    EXPECT_TRUE(cut.isEmpty()) << what << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
}

// The parameter is a language code as TestedLanguages gives it, "en" included.
class LanguageLayout : public testing::TestWithParam<std::string> {};

TEST_P(LanguageLayout, NoTextIsCutInAnyDialogOrTheMainWindow) {
    const QString language = QString::fromStdString(GetParam());
    // Declared before the windows so that the translators are in place when they are built, and
    // removed only after the windows are gone.
    const TInstalledLanguage installed(language);
    // English installs no catalogue, so the installed language is then empty instead of "en".
    ASSERT_EQ(installed.Language(), language == QLatin1String("en") ? QString() : language);

    // Factories rather than finished dialogs: each one is built inside the loop, after the
    // language is installed, and destroyed before the next is made.
    const std::pair<const char*, std::function<QWidget*()>> dialogs[] = {
        {"Communication setup", [] { return new TSetupDlg(nullptr); }},
        {"Network port", [] { return new TNetPortDlg(nullptr); }},
        {"Monitor setup", [] { return new TMsetupDlg(nullptr); }},
        {"Display setup", [] { return new THsetupDlg(nullptr); }},
        {"Character setup", [] { return new TFntSetDlg(nullptr); }},
        {"Color setup", [] { return new TColSetDlg(nullptr); }},
        {"Alarm setup", [] { return new TAlarmSetupDlg(nullptr); }},
        {"Alarms window", [] { return new TAlarmsWindow({}, nullptr); }},
    };
    for (const auto& [what, make] : dialogs) {
        std::unique_ptr<QWidget> dialog(make());
        ExpectNothingCut(dialog.get(), what);
    }

    TAbsentPortWindow w;
    TMainForm& form = w.form;
    ExpectNothingCut(&form, "main window");
    TMainFormParts p(form);
    p.Trend1->trigger();
    // Stops the test here on a null pointer, which the next line would dereference.
    ASSERT_NE(p.Trend, nullptr);
    ExpectNothingCut(p.Trend->Window(), "trend window");
}

// True puts English first, so the source texts are held to the same layout rules as the
// translations.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageLayout, testing::ValuesIn(TestedLanguages(true)));

} // namespace
