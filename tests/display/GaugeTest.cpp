// The bar gauge: clamping, the whole-percentage fill, the colours, repainting only when the
// percentage changes (and then only the rows that change), and what it tells assistive
// technology about "no reading".
#include "display/CGauge.h"
#include "tests/support/AccessibilityListening.h"
#include "tests/support/ShownPixels.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {
QImage Render(TCGauge& g) {
    QImage img(g.size(), QImage::Format_RGB32);
    g.render(&img);
    return img;
}

int FilledRows(const QImage& img, QColor fill) {
    int rows = 0;
    for (int y = 0; y < img.height(); ++y)
        rows += QColor(img.pixel(img.width() / 2, y)) == fill;
    return rows;
}

TEST(GaugeTest, UpperGaugeFillsFromTheZeroLine) {
    const QColor red(0xFF, 0x18, 0x06);
    TCGauge g(nullptr, 0, 550, red, Qt::white);
    g.resize(29, 112);
    const struct {
        int value, percent, rows;
    } cases[] = {{275, 50, 56}, {600, 100, 112}, {-10, 0, 0},   {0, 0, 0},
                 {5, 0, 0},     {6, 1, 1},       {549, 99, 110}};
    for (const auto& c : cases) {
        g.SetProgress(c.value);
        EXPECT_EQ(g.PercentDone(), c.percent) << c.value;
        const QImage img = Render(g);
        EXPECT_EQ(FilledRows(img, red), c.rows) << c.value;
        if (c.rows > 0) { // filled from the bottom edge
            EXPECT_EQ(QColor(img.pixel(14, 111)), red) << c.value;
        }
    }
    EXPECT_EQ(g.Progress(), 549);
}

TEST(GaugeTest, LowerGaugeShowsNegativeValuesInItsBackColour) {
    const QColor blue(0x45, 0x00, 0xD0);
    TCGauge g(nullptr, -564, -1, Qt::white, blue);
    g.resize(29, 112);
    g.SetProgress(-282);
    EXPECT_EQ(g.PercentDone(), 50);
    EXPECT_EQ(FilledRows(Render(g), blue), 56);
    g.SetProgress(100); // clamped to -1: all white
    EXPECT_EQ(g.Progress(), -1);
    EXPECT_EQ(FilledRows(Render(g), blue), 0);
    g.SetProgress(-2000);
    EXPECT_EQ(g.Progress(), -564);
    EXPECT_EQ(FilledRows(Render(g), blue), 112);
}

TEST(GaugeTest, RepaintsOnlyWhenThePercentageChanges) {
    TCGauge g(nullptr, 0, 550, Qt::red, Qt::white);
    g.SetProgress(100); // 18 %
    const int after = g.RepaintCount();
    g.SetProgress(101);
    g.SetProgress(104); // still 18 %
    EXPECT_EQ(g.RepaintCount(), after);
    g.SetProgress(110); // 20 %
    EXPECT_EQ(g.RepaintCount(), after + 1);
}

std::vector<QString> Told(const TCGauge& g) {
    std::vector<QString> told;
    for (const THeard& h : TListening::Of(QAccessible::ValueChanged, &g))
        told.push_back(h.value.toString());
    return told;
}

size_t DescriptionsTold(const TCGauge& g) {
    return TListening::Of(QAccessible::DescriptionChanged, &g).size();
}

TEST(GaugeTest, TellsWhenNoReadingStandsBehindItsFillAndWhenOneDoesAgain) {
    TCGauge g(nullptr, 0, 550, Qt::red, Qt::white);
    g.SetProgress(2); // 0 %
    const TListening listening(&g);
    if (!listening.Available())
        GTEST_SKIP() << "Qt's platform headers (qt6-base-private-dev) are needed to turn the "
                        "platform's accessibility on";
    g.SetNoValue(0); // still 0 %, but nothing read
    EXPECT_EQ(Told(g), std::vector<QString>{QStringLiteral("no reading")});
    EXPECT_EQ(DescriptionsTold(g), 1u);
    EXPECT_FALSE(g.ShowsReading());
    g.SetNoValue(0); // nothing new
    EXPECT_EQ(Told(g).size(), 1u);
    EXPECT_EQ(DescriptionsTold(g), 1u);
    // A reading with the same whole percentage under another value still ends "no reading".
    g.SetProgress(3);
    EXPECT_EQ(Told(g), (std::vector<QString>{QStringLiteral("no reading"), QStringLiteral("0 %")}));
    EXPECT_EQ(DescriptionsTold(g), 2u);
    EXPECT_TRUE(g.ShowsReading());
    g.SetProgress(4); // the same fill: nothing to tell
    EXPECT_EQ(Told(g).size(), 2u);
}

TEST(GaugeTest, WhatTheWindowShowsAfterEachChangeIsTheGaugePaintedWhole) {
    // Only the rows that change colour are repainted, rising and falling, by a little and by a
    // lot, and back to empty.
    TCGauge g(nullptr, 0, 550, QColor(0xFF, 0x18, 0x06), Qt::white);
    g.resize(29, 112);
    g.show();
    ASSERT_EQ(StalePixels(&g), 0) << "when shown";
    for (const int value : {275, 280, 281, 550, 10, 600, 300, 299, 0, -5, 549}) {
        g.SetProgress(value);
        ASSERT_EQ(StalePixels(&g), 0) << "after " << value;
    }
    g.SetNoValue(0);
    EXPECT_EQ(StalePixels(&g), 0) << "after no value";
}
} // namespace
