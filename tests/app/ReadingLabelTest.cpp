// The reading label on the real main window: each text it shows fits inside it, and the text
// shown for a lost port keeps a margin like the readings' own.
#include "display/MainDisplay.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

struct Shown {
    QString text;
    int pointSize, margin; // the room the text leaves beside it in the label, by font metrics
};

Shown Measure(const QLabel* l) {
    const QFontMetrics m(l->font());
    EXPECT_LE(m.height(), l->contentsRect().height()) << l->text().toStdString();
    return {l->text(), l->font().pointSize(),
            l->contentsRect().width() - m.horizontalAdvance(l->text())};
}

TEST(ReadingLabelTest, NoSensorFitsWithTheMarginOfTheReadingTexts) {
    qysim::Options o;
    o.initial.interval = 3;
    o.initial.distance = 35; // full scale 20000 V: "-20000V" is the widest value
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    TMainDisplay& d = *Parts(w.Form()).Display;
    w.Sim().SetReadings({"-500"});
    ASSERT_TRUE(w.WaitReading(QStringLiteral("-20000V")));
    w.Form().grab(); // lays out and paints the window as the screen would
    const Shown widestValue = Measure(d.Label1);
    w.Sim().SetReadings({"-999"});
    ASSERT_TRUE(w.WaitReading(QStringLiteral("OVER RANGE")));
    w.Form().grab();
    const Shown overRange = Measure(d.Label1);
    w.Sim().HangUp();
    ASSERT_TRUE(w.WaitReading(QStringLiteral("NO SENSOR"), 5000));
    w.Form().grab();
    const Shown noSensor = Measure(d.Label1);

    EXPECT_EQ(d.Label1->geometry(), QRect(1, 1, 268, 57)) << "the label keeps its place and size";
    EXPECT_EQ(widestValue.pointSize, 32);
    EXPECT_EQ(overRange.pointSize, 24);
    EXPECT_GT(overRange.margin, 0);
    // Neither tighter than the tightest reading text nor smaller than the widest value leaves.
    EXPECT_GE(noSensor.margin, overRange.margin)
        << "at " << noSensor.pointSize << " points; OVER RANGE leaves " << overRange.margin;
    EXPECT_LE(noSensor.margin, widestValue.margin)
        << "at " << noSensor.pointSize << " points; -20000V leaves " << widestValue.margin;
}

} // namespace
