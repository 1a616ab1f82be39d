// The scale labels beside the gauges on the real main window: the whole text fits its label at
// every full scale, and the right edges stay beside the ticks.
#include "display/MainDisplay.h"
#include "sensor/SensorSettings.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

constexpr int RightEdge = 66; // one past the labels' last column, left of the ticks at 70

// The label's text is drawn whole inside it: the width the font needs for the text fits the
// label's contents, and the label is inside its parent.
void ExpectWhole(const QLabel* l, const QString& text, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(l->text(), text);
    const int needed = QFontMetrics(l->font()).horizontalAdvance(l->text());
    EXPECT_LE(needed, l->contentsRect().width()) << "label is " << l->width() << " px wide";
    EXPECT_EQ(l->x() + l->width(), RightEdge);
    EXPECT_GE(l->x(), 0);
    EXPECT_TRUE(l->parentWidget()->rect().contains(l->geometry()));
}

TEST(ScaleLabelTest, FullScaleTextIsShownWholeWithTheRightEdgeKept) {
    const struct {
        int distance, mode;
        const char *top, *bottom;
    } cases[] = {
        {15, 0, "10000V", "-10000V"},
        {35, 1, "20000V", "-20000V"},
        {10, 0, "5000V", "-5000V"},
        {35, 2, "1000V", "-1000V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " mm, mode " + std::to_string(c.mode));
        qysim::Options o;
        o.initial.distance = c.distance;
        o.initial.mode = c.mode;
        TSimMainWindow w(o);
        ASSERT_TRUE(w.WaitSettingsRead());
        TMainDisplay& d = *Parts(w.Form()).Display;
        w.Form().grab(); // lays out and paints the window as the screen would
        ExpectWhole(d.Label3, c.top, "Label3");
        ExpectWhole(d.Label4, c.bottom, "Label4");
    }
}

TEST(ScaleLabelTest, ShortTextKeepsTheLabelsOwnPlaces) {
    qysim::Options o;
    o.initial.mode = 2; // "1000V" and "-1000V", the shortest full scale
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    const TMainDisplay& d = *Parts(w.Form()).Display;
    EXPECT_EQ(d.Label3->geometry(), QRect(30, 27, 36, 15));
    EXPECT_EQ(d.Label4->geometry(), QRect(26, 227, 40, 15));
}

// The settings change under the display (Monitor setup): the labels grow and shrink back to
// their own places, the right edge fixed throughout.
TEST(ScaleLabelTest, LabelsFollowEachChangeOfTheFullScale) {
    QWidget parent;
    TMainDisplay d(&parent);
    TSensorSettings s;
    for (int distance : {35, 5, 15, 0, 50, 1}) {
        s.FDistance = static_cast<int16_t>(distance);
        d.ShowSettings(s);
        const QString n = QString::number(FullScaleValue(s.FDistance, s.FOperationMode));
        ExpectWhole(d.Label3, n + "V", "Label3");
        ExpectWhole(d.Label4, "-" + n + "V", "Label4");
    }
    EXPECT_EQ(d.Label3->geometry(), QRect(30, 27, 36, 15)) << "back at 1 mm";
    EXPECT_EQ(d.Label4->geometry(), QRect(26, 227, 40, 15));
}

} // namespace
