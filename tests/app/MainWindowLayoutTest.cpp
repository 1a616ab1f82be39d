// The main window as the operator sees it before any reading: the window itself, every menu
// item with its caption, shortcut and state, and the display's elements with their places,
// sizes, texts and colours.
#include "display/CGauge.h"
#include "display/MainDisplay.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {
// Compares a newly started main window with tables of fixed values. The fixture builds the window
// against a silent simulator, so no reading changes the panel while a test looks at it. Rows pair
// a live widget, action or object with what is expected of it, and a loop checks them, in most
// cases adding the row's name to a failure. Fill reads the palette's Window colour, so the colour
// checks see what is set on a widget and not the pixels painted.
QColor Fill(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}

class MainWindowLayoutTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture object for each test, so each one gets a window of
    // its own and sees no changes made by another.
    void SetUp() override {
        qysim::Options o;
        o.silent = true; // the panel stays as it is at start
        W = std::make_unique<TSimMainWindow>(o);
    }
    // Held by pointer because the window is built in SetUp, once its options are filled in.
    std::unique_ptr<TSimMainWindow> W;
};

TEST_F(MainWindowLayoutTest, TheWindow) {
    TMainForm& f = W->Form();
    EXPECT_EQ(f.windowTitle(), QStringLiteral(" QYX Control Ver 1.11 (1)"));
    EXPECT_EQ(f.centralWidget()->size(), QSize(360, 354));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()); // fixed border
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(f.pos(), QPoint(211, 126));
    EXPECT_EQ(f.font().family(), QStringLiteral("Arial"));
    // pixelSize() gives -1 for a font set in points, so this also requires the size to be set in
    // pixels.
    EXPECT_EQ(f.font().pixelSize(), 12);
    EXPECT_EQ(Fill(&f), QColor(0xE0, 0xE0, 0xE0));
}

TEST_F(MainWindowLayoutTest, EveryMenuItem) {
    TMainForm& f = W->Form();
    // An empty shortcut in a row means that the action must have none. Submenus appear through
    // menuAction(), the action that carries a menu's caption and its enabled and visible state.
    const struct {
        QAction* action;
        const char* text;
        QKeySequence shortcut;
        bool enabled, visible;
    } items[] = {
        {Parts(f).Q1, "E&xit", {}, true, true},
        {Parts(f).N1->menuAction(), "&Execute", {}, true, true},
        {Parts(f).N2, "&Calibration", {}, true, true},
        {Parts(f).R1, "&Reset", {}, true, true},
        {Parts(f).L1->menuAction(), "&Log", {}, true, true},
        {Parts(f).N3, "Start", {}, true, true},
        {Parts(f).N8, "Stop", {}, false, true},
        {Parts(f).N10, "Clear", {}, false, true},
        {Parts(f).Save1, "&Save", {}, false, true},
        {Parts(f).Close1, "&Close", {}, false, true},
        {Parts(f).RecordFile1, "Record to file...", {}, true, true},
        {Parts(f).StopRecording1, "Stop recording", {}, false, true},
        {Parts(f).S1->menuAction(), "&Setup", {}, true, true},
        {Parts(f).N5, "Communication setup", QKeySequence(Qt::CTRL | Qt::Key_S), true, true},
        {Parts(f).NetworkPort1, "Network port...", {}, true, true},
        {Parts(f).N6, "Monitor setup", QKeySequence(Qt::CTRL | Qt::Key_X), true, true},
        {Parts(f).Show2, "Display setup", QKeySequence(Qt::CTRL | Qt::Key_D), true, true},
        {Parts(f).N7, "Clear Hold-data", {}, true, true},
        {Parts(f).N12->menuAction(), "&Design", {}, false, false}, // hidden, and so disabled
        {Parts(f).N11, "Color", QKeySequence(Qt::CTRL | Qt::Key_C), true, true},
        {Parts(f).C1, "Character", QKeySequence(Qt::CTRL | Qt::Key_F), true, true},
        {Parts(f).Help1, "&Help", {}, true, true},
    };
    for (const auto& i : items) {
        // Stops the test here, because the lines below dereference the action.
        ASSERT_NE(i.action, nullptr) << i.text;
        EXPECT_EQ(i.action->text(), QString::fromUtf8(i.text));
        EXPECT_EQ(i.action->shortcut(), i.shortcut) << i.text;
        EXPECT_EQ(i.action->isEnabled(), i.enabled) << i.text;
        EXPECT_EQ(i.action->isVisible(), i.visible) << i.text;
    }
    // The menu bar in its order, the hidden Design menu included.
    QStringList top;
    for (QAction* a : f.menuBar()->actions())
        top << a->text();
    EXPECT_EQ(top, QStringList({"E&xit", "&Execute", "&Log", "&Setup", "&Design", "&Help"}));
    QStringList log;
    // Separators become "-", so the grouping is compared along with the order. Comparing the whole
    // list also catches an added item, which the table above cannot; "Alarms..." and "Trend" are
    // checked only here.
    for (QAction* a : Parts(f).L1->actions())
        log << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(log,
              QStringList({"Start", "Stop", "Clear", "-", "&Save", "&Close", "-",
                           "Record to file...", "Stop recording", "-", "Alarms...", "-", "Trend"}));
    QStringList setup;
    for (QAction* a : Parts(f).S1->actions())
        setup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(setup, QStringList({"Communication setup", "Network port...", "Monitor setup",
                                  "Display setup", "-", "Clear Hold-data", "-", "Alarms..."}));
}

TEST_F(MainWindowLayoutTest, DisplayElementsAtStart) {
    const TMainDisplay& d = *Parts(W->Form()).Display;
    // Places are x, y, width and height, relative to the parent widget and not to the window.
    // Panel2 covers rows 1 to 268 and Panel3 starts at 271, which leaves two rows between them.
    // CGauge1 starts at 1 and is 112 high, so it ends just before 113, where CGauge2 starts: a
    // change to one height needs the other's top moved too.
    const struct {
        const QWidget* w;
        QRect place;
        const char* name;
    } places[] = {
        {d.Panel2, {1, 1, 356, 268}, "Panel2"},
        {d.Panel3, {1, 271, 356, 82}, "Panel3"},
        {d.Panel8, {36, 10, 281, 59}, "Panel8"},
        {d.Label1, {1, 1, 268, 57}, "Label1"},
        {d.Label3, {30, 27, 36, 15}, "Label3"},
        {d.Label4, {26, 227, 40, 15}, "Label4"},
        {d.Image6, {70, 33, 16, 1}, "Image6"},
        {d.Image10, {77, 83, 8, 1}, "Image10"},
        {d.Image7, {70, 133, 16, 1}, "Image7"},
        {d.Image9, {78, 183, 8, 1}, "Image9"},
        {d.Image8, {70, 233, 16, 1}, "Image8"},
        {d.Image2, {76, 116, 53, 1}, "Image2"},
        {d.Image3, {76, 196, 53, 1}, "Image3"},
        {d.Panel9, {92, 20, 33, 227}, "Panel9"},
        {d.CGauge1, {2, 1, 29, 112}, "CGauge1"},
        {d.CGauge2, {2, 113, 29, 112}, "CGauge2"},
        {d.Panel4, {140, 16, 197, 237}, "Panel4"},
        {d.GroupBox1, {12, 28, 173, 57}, "GroupBox1"},
        {d.LmpPnlH, {15, 19, 13, 13}, "LmpPnlH"},
        {d.LmpPnlL, {15, 38, 13, 13}, "LmpPnlL"},
        {d.Panel7, {100, 18, 43, 14}, "Panel7"},
        {d.Panel10, {100, 37, 43, 14}, "Panel10"},
        {d.GroupBox2, {12, 92, 173, 41}, "GroupBox2"},
        {d.Panel11, {44, 19, 115, 16}, "Panel11"},
        {d.GroupBox3, {12, 140, 173, 37}, "GroupBox3"},
        {d.Panel5, {86, 17, 47, 14}, "Panel5"},
        {d.GroupBox4, {12, 188, 173, 37}, "GroupBox4"},
        {d.Panel6, {86, 18, 47, 14}, "Panel6"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run names every element that is out of
    // place.
    for (const auto& p : places)
        EXPECT_EQ(p.w->geometry(), p.place) << p.name;

    EXPECT_EQ(d.Label1->text(), "0V");
    EXPECT_EQ(d.Label1->font().pixelSize(), 59);
    EXPECT_TRUE(d.Label1->font().bold());
    EXPECT_EQ(d.Label1->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(d.Label2->text(), "0V");
    // Label2 is not in the table above: its position is checked here and its size is left open.
    EXPECT_EQ(d.Label2->pos(), QPoint(46, 127));
    EXPECT_EQ(d.Label21->text(), "[ Setup condition ]");
    EXPECT_EQ(d.GroupBox1->title(), " Threshold ");
    EXPECT_EQ(d.GroupBox2->title(), " Operation mode ");
    EXPECT_EQ(d.GroupBox3->title(), " Setting distance ");
    EXPECT_EQ(d.GroupBox4->title(), " Display update interval ");

    EXPECT_EQ(Fill(d.Panel4), QColor(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(Fill(d.Panel9), QColor(0xC0, 0xC0, 0xC0));
    // The Image elements in the table are one pixel high, so each is a thin line and its fill is
    // the line's colour.
    EXPECT_EQ(Fill(d.Image2), QColor(Qt::red));
    EXPECT_EQ(Fill(d.Image7), QColor(Qt::black));
    // The lamps start in their parent's colour, neither red nor lime.
    EXPECT_EQ(Fill(d.LmpPnlH), Fill(d.Panel4));
    EXPECT_EQ(Fill(d.LmpPnlL), Fill(d.Panel4));

    // The gauges start at their ends nearest zero: CGauge1 at 1 in a range of 0 to 550, CGauge2 at
    // -1, the maximum of its negative range. Their colours are set the other way round, with white
    // as the back colour of the first and the fore colour of the second.
    EXPECT_EQ(d.CGauge1->MinValue(), 0);
    EXPECT_EQ(d.CGauge1->MaxValue(), 550);
    EXPECT_EQ(d.CGauge1->Progress(), 1);
    EXPECT_EQ(d.CGauge1->ForeColor(), QColor(0xFF, 0x18, 0x06));
    EXPECT_EQ(d.CGauge1->BackColor(), QColor(Qt::white));
    EXPECT_EQ(d.CGauge2->MinValue(), -564);
    EXPECT_EQ(d.CGauge2->MaxValue(), -1);
    EXPECT_EQ(d.CGauge2->Progress(), -1);
    EXPECT_EQ(d.CGauge2->ForeColor(), QColor(Qt::white));
    EXPECT_EQ(d.CGauge2->BackColor(), QColor(0x45, 0x00, 0xD0));
}
TEST_F(MainWindowLayoutTest, TheDesignerNamesAreTheObjectNames) {
    TMainForm& f = W->Form();
    TMainDisplay& d = *Parts(f).Display;
    // Menus and actions are looked up from the menu bar, so they must be its descendants to be
    // found.
    QObject* menu = f.menuBar();
    // Each name once in its part of the window (the dialogs have designer names of their own).
    const struct {
        // The object is reached through its member pointer, while part is where the search by name
        // starts.
        QObject* object;
        QObject* part;
        const char* name;
    } named[] = {
        {d.Label1, &d, "Label1"},
        {d.CGauge1, &d, "CGauge1"},
        {d.CGauge2, &d, "CGauge2"},
        {d.LmpPnlH, &d, "LmpPnlH"},
        {d.LmpPnlL, &d, "LmpPnlL"},
        {d.GroupBox3, &d, "GroupBox3"},
        {d.Panel5, &d, "Panel5"},
        {d.Image2, &d, "Image2"},
        {Parts(f).N5, menu, "N5"},
        {Parts(f).N6, menu, "N6"},
        {Parts(f).Show2, menu, "Show2"},
        {Parts(f).N12, menu, "N12"},
        {Parts(f).Q1, menu, "Q1"},
        {Parts(f).Trend1, menu, "Trend1"},
        {Parts(f).Help1, menu, "Help1"},
        {Parts(f).Alarms1, menu, "Alarms1"},
        {Parts(f).AlarmSetup1, menu, "AlarmSetup1"},
    };
    for (const auto& n : named) {
        EXPECT_EQ(n.object->objectName(), QLatin1String(n.name));
        // findChildren searches through all levels below part. A count of 0 means that the name is
        // gone or the object sits under another parent; 2 means that the name is used twice, and a
        // lookup by name would be ambiguous.
        const auto found = n.part->findChildren<QObject*>(QLatin1String(n.name));
        EXPECT_EQ(found.size(), 1) << n.name;
    }
}
} // namespace
