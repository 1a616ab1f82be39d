// What a screen reader is told while the main window shows readings: the reading's new text (as
// its new name), each gauge's new fill and each limit lamp's new state, as they change, from the
// real window reading the simulator.
#include "app/MainForm.h"
#include "display/CGauge.h"
#include "display/MainDisplay.h"
#include "tests/support/AccessibilityListening.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

std::vector<QString> Told(QAccessible::Event type, const QObject* object) {
    std::vector<QString> told;
    for (const THeard& h : TListening::Of(type, object))
        told.push_back(h.value.toString());
    return told;
}

std::vector<QString> Values(const QObject* object) {
    return Told(QAccessible::ValueChanged, object);
}

std::vector<QString> Names(const QObject* object) {
    return Told(QAccessible::NameChanged, object);
}

bool NameTold(const QWidget* w) {
    return !TListening::Of(QAccessible::NameChanged, w).empty();
}

TEST(AccessibleEventsTest, ReadingGaugesAndLampsTellTheirChanges) {
    TSimMainWindow w;
    TMainForm& f = w.Form();
    TMainDisplay& d = *Parts(f).Display;
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"77"});
    ASSERT_TRUE(w.WaitReading(QStringLiteral("770V")));
    const TListening listening;
    if (!listening.Available())
        GTEST_SKIP() << "Qt's platform headers (qt6-base-private-dev) are needed to turn the "
                        "platform's accessibility on";
    ASSERT_TRUE(QAccessible::isActive());
    const int upperFill = d.CGauge1->PercentDone(), lowerFill = d.CGauge2->PercentDone();

    // Above the upper limit (300 in data units): a new text, fuller gauges, the upper lamp lit.
    w.Sim().SetReadings({"400"});
    ASSERT_TRUE(w.WaitReading(QStringLiteral("4000V")));
    const std::vector<QString> told = Names(d.Label1);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), QStringLiteral("4000V"));
    // A label's value change reaches no screen reader on the desktop's bus (Qt's bridge only
    // warns about it), so none is sent.
    EXPECT_TRUE(Values(d.Label1).empty());
    // A gauge whose fill changed says so with its new text; one that did not says nothing.
    const std::pair<TCGauge*, int> gauges[] = {{d.CGauge1, upperFill}, {d.CGauge2, lowerFill}};
    ASSERT_NE(d.CGauge1->PercentDone(), upperFill);
    for (const auto& [gauge, before] : gauges) {
        const std::vector<QString> fills = Values(gauge);
        const std::string name = gauge->accessibleName().toStdString();
        if (gauge->PercentDone() == before) {
            EXPECT_TRUE(fills.empty()) << name;
            continue;
        }
        ASSERT_FALSE(fills.empty()) << name;
        EXPECT_EQ(fills.back(), gauge->ValueText()) << name;
    }
    EXPECT_TRUE(NameTold(d.LmpPnlH));
    EXPECT_EQ(d.LmpPnlH->accessibleName(), QStringLiteral("Upper limit: exceeded"));
    EXPECT_FALSE(NameTold(d.LmpPnlL)) << "the lower lamp did not change";

    // The same reading again tells nothing new about the reading, the gauges or the lamps.
    int shown = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&d, &TMainDisplay::ReadingShown, [&] { ++shown; });
    TListening::Heard().clear();
    ASSERT_TRUE(WaitUntil([&] { return shown >= 2; }, 3000));
    QObject::disconnect(counting);
    EXPECT_EQ(d.Label1->text(), QStringLiteral("4000V"));
    EXPECT_TRUE(Names(d.Label1).empty());
    EXPECT_TRUE(Values(d.CGauge1).empty());
    EXPECT_TRUE(Values(d.CGauge2).empty());
    EXPECT_FALSE(NameTold(d.LmpPnlH));

    // Back within the limit: the upper lamp says so.
    w.Sim().SetReadings({"77"});
    ASSERT_TRUE(w.WaitReading(QStringLiteral("770V")));
    ASSERT_FALSE(Names(d.Label1).empty());
    EXPECT_EQ(Names(d.Label1).back(), QStringLiteral("770V"));
    EXPECT_TRUE(NameTold(d.LmpPnlH));
    EXPECT_EQ(d.LmpPnlH->accessibleName(), QStringLiteral("Upper limit: within"));
}

} // namespace
