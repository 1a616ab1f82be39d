// Where "Start" puts the windows: the log window to the right of the main window, the main
// window moved left when the work area is too narrow for both.
#include "tests/log/LogFixture.h"

#include <QScreen>

namespace {

struct TPlacement {
    const char* name;
    int mainWidth;
    // Main window's left edge as an offset from the left edge that just fits (W - width - 168).
    int leftFromFit;
    bool moves;
};

std::ostream& operator<<(std::ostream& os, const TPlacement& c) {
    return os << c.name;
}

class LogPlacement : public testing::TestWithParam<TPlacement> {};

TEST_P(LogPlacement, LogWindowGoesBesideTheMainWindow) {
    const TPlacement& p = GetParam();
    TLogFixture f;
    f.Main.resize(p.mainWidth, 354);
    ASSERT_TRUE(WaitUntil([&] { return f.Main.frameGeometry().width() >= p.mainWidth; }));
    const int W = f.Main.screen()->availableGeometry().width();
    const int frameWidth = f.Main.frameGeometry().width();
    const int fitLeft = W - frameWidth - TLogForm::OuterWidth;
    f.Main.move(fitLeft + p.leftFromFit, 60);
    ASSERT_TRUE(WaitUntil([&] { return f.Main.frameGeometry().left() == fitLeft + p.leftFromFit; }))
        << "the platform did not place the main window at " << fitLeft + p.leftFromFit;
    const QRect mainBefore = f.Main.frameGeometry();

    f.N3->trigger();
    ASSERT_TRUE(WaitUntil([&] { return f.Form()->isVisible(); }));

    const QRect main = f.Main.frameGeometry();
    EXPECT_EQ(main.top(), mainBefore.top());
    EXPECT_EQ(main.size(), mainBefore.size());
    if (p.moves && fitLeft < 0) {
        // The offscreen platform shifts a window whose client area would start left of the
        // screen by its frame margin; the log window must follow where it really is.
        const int margin = f.Main.geometry().left() - main.left();
        EXPECT_TRUE(main.left() == fitLeft || main.left() == fitLeft + margin)
            << main.left() << " for " << fitLeft;
    } else if (p.moves)
        EXPECT_EQ(main.left(), fitLeft);
    else
        EXPECT_EQ(main.left(), mainBefore.left());
    const QRect log = f.Form()->frameGeometry();
    EXPECT_EQ(log.left(), main.left() + main.width());
    EXPECT_EQ(log.top(), main.top());
}

INSTANTIATE_TEST_SUITE_P(
    WorkArea, LogPlacement,
    testing::Values(TPlacement{"EnoughRoom", 360, -200, false},
                    TPlacement{"ExactFit", 360, 0, false},
                    TPlacement{"OnePixelTooFarRight", 360, 1, true},
                    TPlacement{"FarRight", 360, 250, true},
                    // Wider than the work area leaves for the log: the left edge goes negative.
                    TPlacement{"LeftEdgeGoesNegative", 700, 100, true}),
    [](const testing::TestParamInfo<TPlacement>& info) { return std::string(info.param.name); });

TEST(LogPlacement, ReopenedAfterCloseIsPlacedAgain) {
    TLogFixture f;
    TMessageBoxRecorder boxes;
    f.N3->trigger();
    f.N8->trigger();
    f.Close1->trigger();
    ASSERT_FALSE(f.Form()->isVisible());
    f.Main.move(30, 80);
    ASSERT_TRUE(WaitUntil([&] { return f.Main.frameGeometry().topLeft() == QPoint(30, 80); }));
    f.N3->trigger();
    const QRect main = f.Main.frameGeometry();
    EXPECT_EQ(f.Form()->frameGeometry().topLeft(), QPoint(main.left() + main.width(), 80));
}

} // namespace
