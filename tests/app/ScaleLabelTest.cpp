// The scale labels beside the gauges on the real main window: the whole text fits its label at
// every full scale, and the right edges stay beside the ticks.
#include "sensor/MainDisplay.h"
#include "tests/support/SimMainWindow.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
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

// Ink of the label's text as drawn: the leftmost column with a dark pixel, or -1.
int FirstInkColumn(QLabel* l) {
    const QImage image = l->grab().toImage();
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 96)
                return x;
    return -1;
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
        TMainDisplay& d = *w.Form().Display;
        w.Form().grab(); // lays out and paints the window as the screen would
        ExpectWhole(d.Label3, c.top, "Label3");
        ExpectWhole(d.Label4, c.bottom, "Label4");
        // The minus sign is painted: the bottom label's ink starts further left than the top's,
        // whose text is the same without it.
        const int topInk = d.Label3->x() + FirstInkColumn(d.Label3);
        const int bottomInk = d.Label4->x() + FirstInkColumn(d.Label4);
        EXPECT_GE(FirstInkColumn(d.Label3), 0);
        EXPECT_GE(FirstInkColumn(d.Label4), 0);
        EXPECT_LT(bottomInk, topInk);
    }
}

TEST(ScaleLabelTest, ShortTextKeepsTheLabelsOwnPlaces) {
    qysim::Options o;
    o.initial.mode = 2; // "1000V" and "-1000V", the shortest full scale
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    const TMainDisplay& d = *w.Form().Display;
    EXPECT_EQ(d.Label3->geometry(), QRect(30, 27, 36, 15));
    EXPECT_EQ(d.Label4->geometry(), QRect(26, 227, 40, 15));
}

} // namespace
