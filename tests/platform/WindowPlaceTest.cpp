// Saved window places fitted to the work areas: whatever numbers the settings file holds, the
// result lies inside one area, with no overflow on the way (the sanitizer build checks that).
#include "platform/WindowPlace.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <climits>
#include <gtest/gtest.h>

namespace {
// A work area that does not start at 0, so that moving into it is seen.
const QRect Area(100, 50, 800, 600);
// Fits inside Area, so a result can satisfy both; a larger minimum has its own test.
const QSize Minimum(300, 200);

struct TFitCase {
    const char* name;
    TSavedPlace place;
    QRect expected;
};

// The rows follow from settling the size first, between the minimum and the area, and then moving
// the place in. Area ends at 900 across and 650 down, so a 400 by 300 window can start at 500, 350
// at the furthest. Each axis goes by itself: in the last row 5000 becomes 800 and x goes to 100,
// while y 80 and height 300 stay.
const TFitCase FitCases[] = {
    {"inside: kept as it is", {120, 80, 400, 300}, {120, 80, 400, 300}},
    {"the whole area exactly", {100, 50, 800, 600}, {100, 50, 800, 600}},
    {"larger than the area: the area", {100000, 100000, 16777215, 16777215}, {100, 50, 800, 600}},
    {"everything INT_MAX", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {100, 50, 800, 600}},
    {"INT_MIN place, INT_MAX size", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {100, 50, 800, 600}},
    {"everything INT_MIN: the minimum size",
     {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
     {100, 50, 300, 200}},
    {"INT_MAX place: moved in to the far corner",
     {INT_MAX, INT_MAX, 400, 300},
     {500, 350, 400, 300}},
    {"zero size: the minimum at its place", {300, 300, 0, 0}, {300, 300, 300, 200}},
    {"negative size: the minimum", {120, 80, -5, -400}, {120, 80, 300, 200}},
    {"smaller than the minimum: the minimum", {120, 80, 10, 10}, {120, 80, 300, 200}},
    {"out over the left and top edge", {-50, -20, 400, 300}, {100, 50, 400, 300}},
    {"out over the right and bottom edge", {700, 500, 400, 300}, {500, 350, 400, 300}},
    {"one pixel out to the right", {501, 80, 400, 300}, {500, 80, 400, 300}},
    {"far off to the left", {-90000, 80, 400, 300}, {100, 80, 400, 300}},
    {"one axis too wide, the other fits", {120, 80, 5000, 300}, {100, 80, 800, 300}},
};

TEST(WindowPlace, FitsEveryPlaceInsideTheArea) {
    for (const TFitCase& c : FitCases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = FitPlace(c.place, Area, Minimum);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_TRUE(Area.contains(fitted)) << c.name;
    }
}

// Where the minimum and the area conflict, the minimum wins and the window starts at the area's
// corner, even if it then runs out over the far edges.
TEST(WindowPlace, AMinimumLargerThanTheAreaWinsFromItsCorner) {
    EXPECT_EQ(FitPlace({300, 300, 400, 300}, Area, QSize(1000, 700)), QRect(100, 50, 1000, 700));
    // Only the width is forced past the area here: 1000 by the minimum, while the height INT_MAX
    // is cut to the area's 600.
    EXPECT_EQ(FitPlace({300, 300, INT_MAX, INT_MAX}, Area, QSize(1000, 100)),
              QRect(100, 50, 1000, 600));
    // An empty area (no screen to measure) gives the minimum, not a negative size.
    EXPECT_EQ(FitPlace({INT_MAX, INT_MIN, INT_MAX, INT_MAX}, QRect(), Minimum),
              QRect(0, 0, 300, 200));
}

struct TAreaCase {
    const char* name;
    TSavedPlace place;
    // A whole area, not the fitted window.
    QRect expected;
};

// Two screens side by side, and a fallback unlike both so that its choice is seen.
const QRect Left(0, 0, 800, 600), Right(800, 0, 1024, 768), Fallback(5, 5, 640, 480);

// The largest overlap wins, wherever the corner lies: at x 700 a 400 wide window has 100 on the
// left screen and 300 on the right. The huge one from 0, 0 covers both, and 1024 by 768 beats 800
// by 600. No overlap gives the fallback; a place without a size counts by its corner alone.
const TAreaCase AreaCases[] = {
    {"inside the left one", {10, 10, 400, 300}, Left},
    {"inside the right one", {900, 100, 400, 300}, Right},
    {"across both, more on the right", {700, 10, 400, 300}, Right},
    {"across both, more on the left", {500, 10, 400, 300}, Left},
    {"below the left one only (the right one is taller)", {100, 650, 400, 300}, Fallback},
    {"below the left one but reaching the right one", {500, 650, 400, 100}, Right},
    {"far off: the fallback", {-90000, -90000, 400, 300}, Fallback},
    {"everything INT_MAX", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, Fallback},
    {"INT_MIN place, INT_MAX size: ends at -1", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Fallback},
    {"INT_MIN place, INT_MIN size", {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, Fallback},
    {"huge from the left one's corner", {0, 0, INT_MAX, INT_MAX}, Right},
    {"no size: the screen of its corner", {900, 100, 0, 0}, Right},
    {"negative size: the screen of its corner", {10, 10, -400, -300}, Left},
    {"equal overlap: the first", {600, 0, 400, 600}, Left},
};

TEST(WindowPlace, TheAreaAPlaceIsOn) {
    for (const TAreaCase& c : AreaCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AreaOfPlace(c.place, {Left, Right}, Fallback), c.expected);
    }
    // With no areas at all the fallback is the answer, even for a place that would be on Left.
    EXPECT_EQ(AreaOfPlace({10, 10, 400, 300}, {}, Fallback), Fallback);
}

// Uses the real screens, so the expected values come from the primary screen's work area rather
// than from fixed numbers.
TEST(WindowPlace, OnTheScreensOfTheApplication) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect work = primary->availableGeometry();
    ASSERT_FALSE(work.isEmpty());
    // These corners lie far off the screens, so the primary one's work area is expected to take
    // them.
    for (const TSavedPlace& p : {TSavedPlace{100000, 100000, 16777215, 16777215},
                                 TSavedPlace{INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                                 TSavedPlace{INT_MIN, INT_MIN, 300, 200}}) {
        const std::optional<QRect> fitted = FitPlaceToScreens(p, QSize(100, 100));
        // Asserted, since the next line dereferences it.
        ASSERT_TRUE(fitted);
        EXPECT_TRUE(work.contains(*fitted));
    }
    EXPECT_EQ(FitPlaceToScreens({100000, 100000, 16777215, 16777215}, QSize(100, 100)), work);
}
} // namespace
