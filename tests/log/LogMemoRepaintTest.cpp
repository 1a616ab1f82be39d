// The log window repaints only what a new line changes: what its window shows afterwards (the
// backing store, as the offscreen platform hands it out) must be what painting the whole text
// control afresh gives, for the view and for its scroll bar.
#include "tests/log/LogMemoFixture.h"
#include "tests/support/ShownPixels.h"

#include <QApplication>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString Line(int i) {
    return QStringLiteral("10:%1:%2 %3V\n")
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 700 - 350);
}

// Rows of an image with something other than the background on them.
int InkedRows(const QImage& image, QColor background) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background) {
                ++rows;
                break;
            }
    return rows;
}

// The caret stands still (no blinking between a repaint and the look at it).
class TSteadyCaret {
public:
    TSteadyCaret() : FFlash(QApplication::cursorFlashTime()) {
        QApplication::setCursorFlashTime(0);
    }
    ~TSteadyCaret() { QApplication::setCursorFlashTime(FFlash); }

private:
    int FFlash;
};

struct TCase {
    const char* what;
    std::function<void(TMemoFixture&)> before; // done before each line is appended
    std::function<QString(int)> line;
};

TEST(LogMemoRepaint, WhatTheWindowShowsAfterEachNewLineIsTheWholeControlPainted) {
    const QString wide = QStringLiteral("a line long enough to wrap onto a second row ") +
                         QStringLiteral("in the narrow view\n");
    const TCase cases[] = {
        {"lines at the end", nullptr, Line},
        {"lines that wrap", nullptr, [&](int) { return wide; }},
        {"lines of one and of two rows in turn", nullptr,
         [&](int i) { return i % 2 ? wide : Line(i); }},
        {"the caret put into a line in view",
         [](TMemoFixture& m) { m.Click(m.PlaceOf(m.Memo()->Text().LineCount() - 4, 3)); }, Line},
        {"a selection in view",
         [](TMemoFixture& m) {
             const qint64 start = m.Memo()->Text().LineStart(m.Memo()->Text().LineCount() - 5);
             m.Memo()->SetCaret(start + 9, start + 2);
         },
         Line},
        {"the view scrolled to the top", [](TMemoFixture& m) { m.Bar()->setValue(0); }, Line},
        {"the view scrolled a little up",
         [](TMemoFixture& m) { m.Bar()->setValue(m.Bar()->maximum() - 2); }, Line},
    };
    const TSteadyCaret steady;
    for (const TCase& c : cases) {
        TMemoFixture m;
        for (int i = 0; i < 30; ++i)
            m.Append(Line(i));
        ASSERT_EQ(StalePixels(m.View()), 0) << c.what << ": before any change";
        for (int i = 30; i < 45; ++i) {
            if (c.before) {
                c.before(m);
                ASSERT_EQ(StalePixels(m.View()), 0) << c.what << ", line " << i;
            }
            m.Append(c.line(i));
            const QImage view = OnScreen(m.View());
            ASSERT_EQ(DifferingPixels(view, Painted(m.View())), 0)
                << c.what << ": view after line " << i;
            ASSERT_EQ(StalePixels(m.Bar()), 0) << c.what << ": bar after line " << i;
            ASSERT_EQ(m.Bar()->value(), m.Bar()->maximum()) << c.what << ", line " << i;
            // Something is shown: the rows of text, the newest line's among them.
            ASSERT_GT(InkedRows(view, m.Base()), m.View()->height() / 3) << c.what;
        }
    }
}

// The bar paints its window's part in bands: a tall bar whose handle spans several of them, as
// the handle shrinks line by line, shows what painting it whole gives, and so does a repaint of
// all of it.
TEST(LogMemoRepaint, ATallBarPaintedInBandsIsTheWholeBarPainted) {
    const TSteadyCaret steady;
    TMemoFixture m(QSize(240, 440));
    for (int i = 0; i < 30; ++i)
        m.Append(Line(i));
    ASSERT_EQ(StalePixels(m.Bar()), 0) << "before any change";
    for (int i = 30; i < 90; ++i) {
        m.Append(Line(i));
        ASSERT_EQ(StalePixels(m.Bar()), 0) << "bar after line " << i;
    }
    m.Bar()->update();
    EXPECT_EQ(StalePixels(m.Bar()), 0) << "bar repainted whole";
    m.Bar()->setValue(m.Bar()->maximum() / 2);
    EXPECT_EQ(StalePixels(m.Bar()), 0) << "handle in the middle";
}

} // namespace
