// The main window under any theme and for screen readers: text contrast measured on rendered
// pixels under a light and a dark palette, accessible names and values, F1 and the help page.
#include "display/CGauge.h"
#include "display/Contrast.h"
#include "display/MainDisplay.h"
#include "platform/Help.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTextBrowser>
#include <map>

namespace {

// Qt 6.4's Fusion has no dark palette of its own: one as dark desktop themes set it.
QPalette DarkPalette(QColor highlightedText) {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, highlightedText);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

struct TTheme {
    const char* Name;
    QPalette Palette;
};

std::vector<TTheme> Themes() {
    return {
        {"light (Fusion)", QApplication::style()->standardPalette()},
        {"dark, white selection text", DarkPalette(Qt::white)},
        {"dark, dark selection text", DarkPalette(QColor(0x20, 0x20, 0x20))},
    };
}

// The background is the commonest colour of the region; the text is the pixel that differs
// most from it (glyph cores are drawn in the full text colour).
double MeasuredContrast(const QImage& image, QRect region) {
    std::map<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) {
            most = n;
            background = rgb;
        }
    double best = 1;
    for (const auto& [rgb, n] : counts)
        best = std::max(best, ContrastRatio(QColor(background), QColor(rgb)));
    return best;
}

// A display as the window shows it, under a theme set before it is made.
class ThemedDisplay {
public:
    explicit ThemedDisplay(const QPalette& palette) {
        QApplication::setPalette(palette);
        Display = std::make_unique<TMainDisplay>(nullptr);
        Display->resize(358, 354);
        TSensorSettings s;
        s.FDistance = 10;
        s.FOutputInterval = 2;
        s.FUpperLimit = 300;
        s.FLowerLimit = -300;
        Display->ShowSettings(s);
        Display->ShowReading(QStringLiteral("-1234V"), 0);
        Display->SetLamps(true, false);
        Display->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Display.get()));
    }
    ~ThemedDisplay() { QApplication::setPalette(QApplication::style()->standardPalette()); }
    std::unique_ptr<TMainDisplay> Display;
};

QAccessibleInterface* Accessible(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

} // namespace

TEST(Contrast, WcagRatios) {
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0, 1e-9);
    // The usual borderline grey: #777 on white just misses AA, #767676 just makes it.
    EXPECT_LT(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.5);
    EXPECT_GE(ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.5);
    for (QColor bg : {QColor(Qt::white), QColor(Qt::black), QColor(0x30, 0x8c, 0xc6),
                      QColor(0x77, 0x77, 0x77), QColor(0xc0, 0xc0, 0xff), QColor(Qt::red)}) {
        EXPECT_GE(ContrastRatio(ReadableOn(bg), bg), 4.5) << bg.name().toStdString();
    }
    EXPECT_EQ(ReadableOn(Qt::white), QColor(Qt::black));
    EXPECT_EQ(ReadableOn(QColor(0x20, 0x20, 0x20)), QColor(Qt::white));
}

TEST(DesktopLook, EveryTextContrastsWithWhatItIsDrawnOnUnderEachTheme) {
    for (const TTheme& theme : Themes()) {
        SCOPED_TRACE(theme.Name);
        ThemedDisplay d(theme.Palette);
        const QImage shot = d.Display->grab().toImage();
        for (QLabel* label : d.Display->findChildren<QLabel*>()) {
            if (label->text().trimmed().isEmpty() || !label->isVisible())
                continue;
            // The drawn text, not the label's empty margin: its text rectangle, clipped.
            const QRect r(label->mapTo(d.Display.get(), QPoint(0, 0)), label->size());
            EXPECT_GE(MeasuredContrast(shot, r & shot.rect()), 4.5) << label->text().toStdString();
        }
        // Group box titles are drawn by the style in the box's text colour on its parent.
        for (QGroupBox* box : d.Display->findChildren<QGroupBox*>()) {
            const QColor text = box->palette().color(QPalette::WindowText);
            const QColor under = box->parentWidget()->palette().color(QPalette::Window);
            EXPECT_GE(ContrastRatio(text, under), 4.5) << box->title().toStdString();
        }
    }
}

TEST(DesktopLook, ReadingIsReadableUnderADarkTheme) {
    ThemedDisplay d(DarkPalette(Qt::white));
    const QImage shot = d.Display->Label1->grab().toImage();
    // Against the label's own fill: with the theme's text colour it would be white on white.
    EXPECT_GE(MeasuredContrast(shot, shot.rect()), 4.5);
    const QColor fill = d.Display->Label1->palette().color(QPalette::Window);
    EXPECT_EQ(fill, QColor(Qt::white)) << "the fill keeps its palette role";
}

TEST(DesktopLook, ScreenReadersHearNamesAndValues) {
    ThemedDisplay d(QApplication::style()->standardPalette());
    TMainDisplay& m = *d.Display;
    // A screen reader speaks a label's name: each value field's name is what it shows, its
    // description what it is.
    QAccessibleInterface* reading = Accessible(m.Label1);
    EXPECT_EQ(reading->role(), QAccessible::StaticText);
    EXPECT_EQ(reading->text(QAccessible::Description), QStringLiteral("Reading"));
    EXPECT_EQ(reading->text(QAccessible::Name), QStringLiteral("-1234V"));
    EXPECT_EQ(reading->text(QAccessible::Value), QStringLiteral("-1234V"));
    m.ShowReading(QStringLiteral("12V"), 0);
    EXPECT_EQ(reading->text(QAccessible::Name), QStringLiteral("12V"));
    EXPECT_EQ(reading->text(QAccessible::Value), QStringLiteral("12V"));
    EXPECT_EQ(m.Label1->text(), QStringLiteral("12V")) << "the shown text stays as it was";

    const struct {
        QLabel* Field;
        const char* Name;
        const char* Value;
    } fields[] = {
        {m.Panel7, "Upper limit, V", "3000"},
        {m.Panel10, "Lower limit, V", "-3000"},
        {m.Panel11, "Operation mode", nullptr},
        {m.Panel5, "Setting distance, mm", "10"},
        {m.Panel6, "Display update interval, ms", "200"},
    };
    for (const auto& f : fields) {
        QAccessibleInterface* i = Accessible(f.Field);
        EXPECT_EQ(i->text(QAccessible::Description), QString::fromLatin1(f.Name));
        EXPECT_EQ(i->text(QAccessible::Name), f.Field->text().trimmed()) << f.Name;
        EXPECT_EQ(i->text(QAccessible::Value), f.Field->text().trimmed()) << f.Name;
        EXPECT_FALSE(i->text(QAccessible::Value).isEmpty()) << f.Name;
        if (f.Value) {
            EXPECT_EQ(i->text(QAccessible::Name), QString::fromLatin1(f.Value)) << f.Name;
            EXPECT_EQ(i->text(QAccessible::Value), QString::fromLatin1(f.Value)) << f.Name;
        }
    }

    // The gauges: a value interface with the fill in percent, as drawn.
    m.SetGauges(275);
    QAccessibleInterface* upper = Accessible(m.CGauge1);
    QAccessibleInterface* lower = Accessible(m.CGauge2);
    EXPECT_EQ(upper->role(), QAccessible::ProgressBar);
    EXPECT_EQ(upper->text(QAccessible::Name), QStringLiteral("Upper gauge"));
    EXPECT_EQ(upper->text(QAccessible::Value), QStringLiteral("50 %"));
    EXPECT_EQ(lower->text(QAccessible::Name), QStringLiteral("Lower gauge"));
    EXPECT_EQ(lower->text(QAccessible::Value), QStringLiteral("100 %"));
    ASSERT_NE(upper->valueInterface(), nullptr);
    ASSERT_NE(lower->valueInterface(), nullptr);
    EXPECT_EQ(upper->valueInterface()->currentValue().toInt(), 50);
    EXPECT_EQ(lower->valueInterface()->currentValue().toInt(), 100);
    for (QAccessibleInterface* g : {upper, lower}) {
        EXPECT_EQ(g->valueInterface()->minimumValue().toInt(), 0);
        EXPECT_EQ(g->valueInterface()->maximumValue().toInt(), 100);
        EXPECT_EQ(g->text(QAccessible::Description), QString());
    }
    m.SetGauges(-282);
    EXPECT_EQ(upper->text(QAccessible::Value), QStringLiteral("0 %"));
    EXPECT_EQ(lower->text(QAccessible::Value), QStringLiteral("50 %"));
    EXPECT_EQ(upper->valueInterface()->currentValue().toInt(), 0);
    EXPECT_EQ(lower->valueInterface()->currentValue().toInt(), 50);
    // Nothing read: the fill stays a number, the description says that no reading is behind it.
    m.ShowNoConnection(QStringLiteral("NO SENSOR"));
    for (QAccessibleInterface* g : {upper, lower})
        EXPECT_EQ(g->text(QAccessible::Description), QStringLiteral("no reading"));
    EXPECT_EQ(upper->valueInterface()->currentValue().toInt(), 0);
    m.SetGauges(-282);
    for (QAccessibleInterface* g : {upper, lower})
        EXPECT_EQ(g->text(QAccessible::Description), QString());

    // The lamps are labels saying their state (a plain frame would pass for a window).
    const struct {
        bool Upper, Lower;
        const char *UpperName, *LowerName;
    } lamps[] = {
        {true, false, "Upper limit: exceeded", "Lower limit: within"},
        {false, true, "Upper limit: within", "Lower limit: exceeded"},
        {false, false, "Upper limit: within", "Lower limit: within"},
    };
    for (const auto& l : lamps) {
        m.SetLamps(l.Upper, l.Lower);
        EXPECT_EQ(Accessible(m.LmpPnlH)->text(QAccessible::Name), QString::fromLatin1(l.UpperName));
        EXPECT_EQ(Accessible(m.LmpPnlL)->text(QAccessible::Name), QString::fromLatin1(l.LowerName));
    }
    EXPECT_EQ(Accessible(m.LmpPnlH)->role(), QAccessible::StaticText);
    EXPECT_EQ(Accessible(m.LmpPnlL)->role(), QAccessible::StaticText);
}

TEST(DesktopLook, F1OpensTheHelpPageWithVersionLicenceAndPort) {
    TSimMainWindow w;
    Parts(w.Form()).Help->OpenUrl = [](const QUrl&) { return false; };
    QApplication::setActiveWindow(&w.Form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.Form()));
    QTest::keyClick(&w.Form(), Qt::Key_F1);
    QTextBrowser* help = Parts(w.Form()).Help->Window();
    ASSERT_NE(help, nullptr) << "F1 did not open the help";
    EXPECT_TRUE(help->isVisible());
    const QString text = help->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("QYX Control " QYX_VERSION)))
        << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Licence: Apache-2.0")));
    const QString port = QString::fromStdString(w.Sim().SlavePath());
    EXPECT_TRUE(text.contains(QStringLiteral("Port in use: ") + port))
        << text.left(300).toStdString();
    // Shown again, the line is renewed, not repeated.
    help->close();
    Parts(w.Form()).Help1->trigger();
    EXPECT_EQ(help->toPlainText().count(QStringLiteral("Port in use: ")), 1);
    // The menu item itself keeps no shortcut of its own.
    EXPECT_TRUE(Parts(w.Form()).Help1->shortcut().isEmpty());
}
