// The main window against the simulator after the reading pass was held up by a box: the
// display catches up at once instead of working through the backlog, and the holds keep the
// readings it skipped.
#include "display/MainDisplay.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Runs pause(ms) as a modal loop opened inside the reading pass's wait, as a box would be.
void HoldTheWait(TMainForm& form, int ms, std::function<void()> during) {
    auto tryNow = std::make_shared<std::function<void()>>();
    *tryNow = [&form, ms, during, tryNow] {
        if (!Parts(form).Link->Waiting()) {
            QTimer::singleShot(1, &form, *tryNow);
            return;
        }
        QEventLoop box;
        during();
        QTimer::singleShot(ms, &box, &QEventLoop::quit);
        box.exec();
        *tryNow = nullptr; // ends the self-reference
    };
    QTimer::singleShot(0, &form, *tryNow);
}

TEST(ReadingLagTest, AfterABoxTheDisplayShowsTheNewestReadingAndTheHoldsTheSkippedOnes) {
    qysim::Options o;
    o.initial.interval = 3; // a data line every 100 ms
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"1"});
    ASSERT_TRUE(w.WaitReading("10V"));
    QStringList shown;
    QObject::connect(Parts(w.Form()).Display, &TMainDisplay::ReadingShown,
                     [&](const QString& t) { shown << t; });
    bool paused = true;
    HoldTheWait(w.Form(), 5000, [&] {
        // A peak that only the holds will see, then about 45 lines of an ordinary reading.
        w.Sim().SetReadings({"440"});
        QTimer::singleShot(300, [&] { w.Sim().SetReadings({"2"}); });
    });
    QTimer::singleShot(5000, [&] { paused = false; });
    ASSERT_TRUE(WaitUntil([&] { return !paused; }, 10000));
    Pump(100);
    w.Sim().SetReadings({"3"});
    QElapsedTimer clock;
    clock.start();
    // Working through the backlog one line per tick would take seconds.
    EXPECT_TRUE(w.WaitReading("30V", 1500))
        << "shows " << Parts(w.Form()).Display->Label1->text().toStdString();
    EXPECT_FALSE(shown.contains("4400V"));
    EXPECT_EQ(Parts(w.Form()).Polling->MaxHold(), 440);
    EXPECT_TRUE(w.Boxes().Boxes.empty()); // the lines that came under the box are an answer
}
} // namespace
