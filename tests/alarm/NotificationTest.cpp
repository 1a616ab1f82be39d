// Limit alarms of the real program against the simulator, told to a fake notification service
// on the test's own session bus: start, update in place, end; the minimum duration and the
// hysteresis; a bus without the service.
#include "alarm/Alarms.h"
#include "alarm/AlarmsWindow.h"
#include "alarm/DesktopNotifier.h"
#include "display/MainDisplay.h"
#include "tests/alarm/AlarmFixture.h"
#include "tests/support/MainFormParts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>

namespace {
const QString Dash = QStringLiteral(" \u2014 ");

TEST_F(AlarmTest, StartUpdateInPlaceAndEnd) {
    Start();
    Readings({"100"}, "1000V");
    EXPECT_TRUE(Calls().empty());
    Readings({"312"}, "3120V");
    ASSERT_TRUE(WaitCalls(1));
    const TNotifyCall start = Calls()[0];
    EXPECT_EQ(start.summary, "Upper limit exceeded: 3120V (limit 3000V)" + Dash + Port());
    EXPECT_EQ(start.replacesId, 0u);
    EXPECT_EQ(start.appName, "QYX Control");
    EXPECT_EQ(start.hints.value("urgency").toInt(), 2);
    EXPECT_EQ(start.expireTimeout, 0);
    // Farther beyond: the same notice, updated in place.
    Readings({"340"}, "3400V");
    ASSERT_TRUE(WaitCalls(2));
    EXPECT_EQ(Calls()[1].replacesId, start.id);
    EXPECT_EQ(Calls()[1].summary, "Upper limit exceeded: 3400V (limit 3000V)" + Dash + Port());
    // Less far is no news.
    Readings({"320"}, "3200V");
    Pump(1200);
    EXPECT_EQ(Calls().size(), 2u);
    Readings({"100"}, "1000V");
    ASSERT_TRUE(WaitCalls(3));
    EXPECT_EQ(Calls()[2].replacesId, start.id);
    EXPECT_EQ(Calls()[2].summary, "Upper limit: back within limits" + Dash + Port());
    EXPECT_TRUE(Calls()[2].body.contains("highest 3400V")) << Calls()[2].body.toStdString();
    EXPECT_EQ(Calls()[2].hints.value("urgency").toInt(), 1);
    Pump(600);
    EXPECT_EQ(Calls().size(), 3u);
    // The list has the one alarm, ended.
    ASSERT_EQ(Alarms().Records().size(), 1u);
    const TAlarmRecord& r = Alarms().Records()[0];
    EXPECT_EQ(r.limit, TAlarmLimit::Upper);
    EXPECT_TRUE(r.endMs);
    EXPECT_EQ(r.ExtremeText(), "3400V");
    EXPECT_EQ(r.LimitText(), "3000V");
    EXPECT_LE(r.startMs, r.extremeMs);
    EXPECT_LE(r.extremeMs, *r.endMs);
    // The lower limit in the same way.
    Readings({"-305"}, "-3050V");
    ASSERT_TRUE(WaitCalls(4));
    EXPECT_EQ(Calls()[3].replacesId, 0u); // a new alarm, a new notice
    EXPECT_EQ(Calls()[3].summary, "Lower limit exceeded: -3050V (limit -3000V)" + Dash + Port());
}

TEST_F(AlarmTest, UpdatesKeepTheirGapAndTheEndDoesNotWaitForIt) {
    Start();
    Readings({"312"}, "3120V");
    ASSERT_TRUE(WaitCalls(1));
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Farther at every reading: one update when the gap is over, with the newest extreme.
    Readings({"330", "331", "332", "333", "334", "335", "336", "337", "338", "339"}, "3390V");
    ASSERT_TRUE(WaitCalls(2));
    EXPECT_GE(sinceStart.elapsed(), TDesktopNotifier::UpdateGapMs - 1000);
    EXPECT_EQ(Calls()[1].replacesId, Calls()[0].id);
    // A new extreme, waiting for the gap, when the value comes back: the end goes at once and
    // the waiting update never does.
    Readings({"350"}, "3500V");
    QElapsedTimer sinceBack;
    Readings({"100"}, "1000V");
    sinceBack.start();
    ASSERT_TRUE(WaitCalls(3, 2000));
    EXPECT_LT(sinceBack.elapsed(), 1500);
    EXPECT_EQ(Calls()[2].summary, "Upper limit: back within limits" + Dash + Port());
    EXPECT_TRUE(Calls()[2].body.contains("highest 3500V")) << Calls()[2].body.toStdString();
    Pump(TDesktopNotifier::UpdateGapMs + 500);
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(AlarmTest, MinimumDurationFiltersShortExcursions) {
    Start();
    TAlarmSettings s;
    s.minDurationMs = 1500;
    Apply(s);
    // One reading in four beyond the limit: never 1.5 s in a row.
    Readings({"350", "100", "100", "100"}, "3500V");
    Pump(2500);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Alarms().Records().empty());
    QElapsedTimer beyond;
    Readings({"350"}, "3500V");
    beyond.start();
    ASSERT_TRUE(WaitCalls(1, 6000));
    EXPECT_GE(beyond.elapsed(), 1300); // the first reading beyond came at most a tick before
    ASSERT_EQ(Alarms().Records().size(), 1u);
    // The same excursions with no minimum each make an alarm.
    s.minDurationMs = 0;
    Apply(s);
    Readings({"100"}, "1000V");
    Readings({"350", "100", "100", "100"}, "3500V");
    EXPECT_TRUE(WaitUntil([&] { return Alarms().Records().size() >= 3; }, 6000));
}

TEST_F(AlarmTest, HysteresisInVoltsHoldsTheAlarmUntilFarEnoughInside) {
    Start();
    TAlarmSettings s;
    s.hysteresis = 500; // volts: 50 data units at 10 V per unit
    Apply(s);
    Readings({"320"}, "3200V");
    ASSERT_TRUE(WaitCalls(1));
    Readings({"260"}, "2600V"); // 400 V inside: not far enough
    Pump(1000);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_FALSE(Alarms().Records()[0].endMs);
    Readings({"250"}, "2500V"); // 500 V inside: over
    ASSERT_TRUE(WaitCalls(2));
    EXPECT_EQ(Calls()[1].summary, "Upper limit: back within limits" + Dash + Port());
    EXPECT_TRUE(Alarms().Records()[0].endMs);
}

TEST_F(AlarmTest, OverRangeAndALostPortLeaveTheAlarmRunning) {
    Start();
    Readings({"320"}, "3200V");
    ASSERT_TRUE(WaitCalls(1));
    Readings({"-999"}, "OVER RANGE");
    Pump(800);
    W->Sim().HangUp();
    ASSERT_TRUE(W->WaitReading("NO SENSOR"));
    Pump(800);
    EXPECT_EQ(Calls().size(), 1u); // neither is an end, nor an alarm of its own
    ASSERT_EQ(Alarms().Records().size(), 1u);
    EXPECT_FALSE(Alarms().Records()[0].endMs);
}

TEST_F(AlarmTest, ANoticeTheOperatorDismissedIsNotShownAgainUntilTheEnd) {
    Start();
    Readings({"312"}, "3120V");
    ASSERT_TRUE(WaitCalls(1));
    const uint id = Calls()[0].id;
    SendClosed(id, TDesktopNotifier::DismissedByUser);
    ASSERT_TRUE(WaitUntil([&] { return Alarms().Notifier().Dismissed(0); }));
    // Farther and farther beyond: the list follows, the desktop stays quiet.
    Readings({"340"}, "3400V");
    Readings({"360"}, "3600V");
    Pump(TDesktopNotifier::UpdateGapMs + 1500);
    EXPECT_EQ(Calls().size(), 1u);
    ASSERT_EQ(Alarms().Records().size(), 1u);
    EXPECT_EQ(Alarms().Records()[0].ExtremeText(), "3600V");
    // The end is news: a notice of its own, since the dismissed one is gone.
    Readings({"100"}, "1000V");
    ASSERT_TRUE(WaitCalls(2));
    EXPECT_EQ(Calls()[1].summary, "Upper limit: back within limits" + Dash + Port());
    EXPECT_EQ(Calls()[1].replacesId, 0u);
    EXPECT_TRUE(Calls()[1].body.contains("highest 3600V")) << Calls()[1].body.toStdString();
    Pump(600);
    EXPECT_EQ(Calls().size(), 2u);
    // The next alarm is shown again, and updated again.
    Readings({"320"}, "3200V");
    ASSERT_TRUE(WaitCalls(3));
    EXPECT_EQ(Calls()[2].summary, "Upper limit exceeded: 3200V (limit 3000V)" + Dash + Port());
    EXPECT_EQ(Calls()[2].replacesId, 0u);
    Readings({"350"}, "3500V");
    ASSERT_TRUE(WaitCalls(4));
    EXPECT_EQ(Calls()[3].replacesId, Calls()[2].id);
}

// Expired by the service, closed for an undefined reason: the operator has not seen it off.
class AlarmClosedTest : public AlarmTest, public ::testing::WithParamInterface<uint> {};

TEST_P(AlarmClosedTest, ANoticeThatWentWithoutTheOperatorComesBackWithTheNextUpdate) {
    Start();
    Readings({"312"}, "3120V");
    ASSERT_TRUE(WaitCalls(1));
    SendClosed(Calls()[0].id, GetParam());
    Pump(500);
    EXPECT_FALSE(Alarms().Notifier().Dismissed(0));
    Readings({"340"}, "3400V");
    ASSERT_TRUE(WaitCalls(2));
    EXPECT_EQ(Calls()[1].summary, "Upper limit exceeded: 3400V (limit 3000V)" + Dash + Port());
}

INSTANTIATE_TEST_SUITE_P(Reasons, AlarmClosedTest, ::testing::Values(1u, 4u));

TEST_F(AlarmTest, NotificationsOffSendNothingAndTheListStillRecords) {
    Start();
    TAlarmSettings s;
    s.notify = false;
    Apply(s);
    Readings({"320"}, "3200V");
    Readings({"100"}, "1000V");
    EXPECT_TRUE(
        WaitUntil([&] { return Alarms().Records().size() == 1 && Alarms().Records()[0].endMs; }));
    Pump(600);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AlarmTest, TurningNotificationsOffTakesARunningNoticeAway) {
    Start();
    Readings({"320"}, "3200V");
    ASSERT_TRUE(WaitCalls(1));
    TAlarmSettings s;
    s.notify = false;
    Apply(s);
    EXPECT_TRUE(WaitUntil([&] { return !Closed().empty(); }));
    EXPECT_EQ(Closed(), std::vector<uint>{Calls()[0].id});
}

TEST_F(AlarmTest, NoServiceOnTheBusBreaksNothing) {
    Start(false);
    std::vector<QString> errors;
    QObject::connect(&Alarms().Notifier(), &TDesktopNotifier::Answered,
                     [&](int, uint, const QString& error) { errors.push_back(error); });
    Readings({"320"}, "3200V");
    Readings({"100"}, "1000V");
    ASSERT_TRUE(WaitUntil([&] { return errors.size() >= 2; }));
    EXPECT_EQ(errors[0], "org.freedesktop.DBus.Error.ServiceUnknown");
    ASSERT_EQ(Alarms().Records().size(), 1u);
    EXPECT_TRUE(Alarms().Records()[0].endMs);
    // The program goes on reading.
    Readings({"123"}, "1230V");
    Parts(W->Form()).Alarms1->trigger();
    ASSERT_NE(Alarms().List(), nullptr);
    EXPECT_EQ(Alarms().List()->Table->rowCount(), 1);
}

TEST(AlarmNoBus, NoSessionBusAtAllBreaksNothing) {
    TTempDir socketDir(false);
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QByteArray::fromStdString("unix:path=" + socketDir.File("no-bus")));
    TSimMainWindow w;
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"320"});
    ASSERT_TRUE(w.WaitReading("3200V"));
    w.Sim().SetReadings({"100"});
    ASSERT_TRUE(w.WaitReading("1000V"));
    EXPECT_TRUE(WaitUntil([&] {
        const auto& r = Parts(w.Form()).Alarms->Records();
        return r.size() == 1 && r[0].endMs;
    }));
    w.Sim().SetReadings({"123"});
    EXPECT_TRUE(w.WaitReading("1230V"));
}
} // namespace

namespace {
TEST(AlarmNoBus, NoBusAddressNorSocketSendsNothingAndLaunchesNoBus) {
    TTempDir runtime(false);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.Path()));
    TSimMainWindow w;
    ASSERT_TRUE(w.WaitSettingsRead());
    int answers = 0;
    QObject::connect(&Parts(w.Form()).Alarms->Notifier(), &TDesktopNotifier::Answered,
                     [&](int, uint, const QString&) { ++answers; });
    w.Sim().SetReadings({"320"});
    ASSERT_TRUE(w.WaitReading("3200V"));
    w.Sim().SetReadings({"100"});
    ASSERT_TRUE(w.WaitReading("1000V"));
    EXPECT_TRUE(WaitUntil([&] {
        const auto& r = Parts(w.Form()).Alarms->Records();
        return r.size() == 1 && r[0].endMs;
    }));
    Pump(300);
    EXPECT_EQ(answers, 0); // nothing was sent anywhere
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(runtime.File("bus"))));
}
} // namespace
