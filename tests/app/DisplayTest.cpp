// Readings from the simulator on the main window: volts and raw, over range, the holds, the
// limit lamps and the gauges.
#include "display/CGauge.h"
#include "display/MainDisplay.h"
#include "sensor/PollingCycle.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <gtest/gtest.h>

namespace {
const QColor Red(0xFF, 0, 0), Lime(0, 0xFF, 0);

QColor Lamp(const QFrame* f) {
    return f->palette().color(QPalette::Window);
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        qysim::Options o;
        o.initial.interval = 3; // 100 ms
        W = std::make_unique<TSimMainWindow>(o);
        ASSERT_TRUE(W->WaitSettingsRead());
    }
    // Makes the simulator send this reading and waits until the label shows text.
    void Show(const std::string& reading, const QString& text) {
        W->Sim().SetReadings({reading});
        ASSERT_TRUE(W->WaitReading(text))
            << reading << " -> " << text.toStdString() << ", shows " << Label().toStdString();
    }
    QString Label() const { return Parts(W->Form()).Display->Label1->text(); }
    TMainDisplay& D() { return *Parts(W->Form()).Display; }
    TPollingCycle& P() { return *Parts(W->Form()).Polling; }
    std::unique_ptr<TSimMainWindow> W;
};

TEST_F(DisplayTest, VoltsAndRawNumbers) {
    Show("123", "1230V");
    EXPECT_EQ(D().Label1->font().pointSize(), 32);
    Show("-45", "-450V");
    P().SetDisplayForm(1);
    Show("-45", "-45");
    Show("4-5", "-45");
    Show("12.5", "1205");
}

TEST_F(DisplayTest, OverRangeKeepsGaugesAndLamps) {
    Show("400", "4000V");
    const int upper = D().CGauge1->Progress();
    const QColor lampH = Lamp(D().LmpPnlH);
    Show("-999", "OVER RANGE");
    EXPECT_EQ(D().Label1->font().pointSize(), 24);
    EXPECT_EQ(D().CGauge1->Progress(), upper);
    EXPECT_EQ(Lamp(D().LmpPnlH), lampH);
    Show("10", "100V");
    EXPECT_EQ(D().Label1->font().pointSize(), 32);
}

TEST_F(DisplayTest, LampsAtAndBeyondEachLimit) {
    const struct {
        const char* reading;
        const char* text;
        QColor upper, lower;
    } cases[] = {{"300", "3000V", Lime, Lime},
                 {"301", "3010V", Red, Lime},
                 {"-300", "-3000V", Lime, Lime},
                 {"-301", "-3010V", Lime, Red},
                 {"0", "0V", Lime, Lime}};
    for (const auto& c : cases) {
        Show(c.reading, c.text);
        EXPECT_EQ(Lamp(D().LmpPnlH), c.upper) << c.reading;
        EXPECT_EQ(Lamp(D().LmpPnlL), c.lower) << c.reading;
    }
}

TEST_F(DisplayTest, GaugesFollowTheShownValue) {
    Show("275", "2750V");
    EXPECT_EQ(D().CGauge1->PercentDone(), 50);
    EXPECT_EQ(D().CGauge2->Progress(), -1);
    Show("-282", "-2820V");
    EXPECT_EQ(D().CGauge1->Progress(), 0);
    EXPECT_EQ(D().CGauge2->PercentDone(), 50);
    Show("600", "6000V");
    EXPECT_EQ(D().CGauge1->PercentDone(), 100);
}

TEST_F(DisplayTest, HoldsAfterAClear) {
    Show("50", "500V");
    // Readings the simulator sent before this test chose its own are in the holds already.
    Parts(W->Form()).N7->trigger();
    ASSERT_TRUE(WaitUntil([&] { return P().MaxHold() == 50 && P().MinHold() == 50; }));
    Show("-20", "-200V");
    P().SetDisplayMode(1); // max hold
    Show("10", "500V");
    Parts(W->Form()).N7->trigger(); // Clear Hold-data: the next reading becomes the shown value
    Show("10", "100V");
    Show("5", "100V");
    P().SetDisplayMode(2); // min hold
    Show("5", "50V");
    Show("-999", "OVER RANGE");
    // The over-range reading is the lowest: it stays shown until a clear.
    Show("7", "OVER RANGE");
    Pump(300);
    EXPECT_EQ(Label(), "OVER RANGE");
    Parts(W->Form()).N7->trigger();
    Show("7", "70V");
}
} // namespace
