#include "tests/alarm/AlarmFixture.h"

#include "alarm/Alarms.h"
#include "comm/ShownName.h"
#include "connection/PortConnection.h"

void AlarmTest::Start(bool withService) {
    Bus = std::make_unique<TPrivateBus>();
    if (!Bus->Started())
        GTEST_SKIP() << "dbus-daemon could not be started";
    Bus->MakeSessionBus();
    Fake = std::make_unique<TFakeNotifications>(Bus->Address());
    if (withService)
        ASSERT_TRUE(Fake->Registered());
    else
        Fake.reset();
    W = std::make_unique<TSimMainWindow>();
    ASSERT_TRUE(W->WaitSettingsRead());
}

void AlarmTest::TearDown() {
    W.reset();
    Fake.reset();
    Bus.reset();
}

TAlarms& AlarmTest::Alarms() {
    return *W->Form().Alarms;
}

void AlarmTest::Apply(const TAlarmSettings& s) {
    Alarms().Apply(s);
}

void AlarmTest::Readings(std::vector<std::string> lines, const QString& shown) {
    W->Sim().SetReadings(std::move(lines));
    ASSERT_TRUE(W->WaitReading(shown)) << shown.toStdString();
}

bool AlarmTest::WaitCalls(size_t n, int timeoutMs) {
    return WaitUntil([&] { return Fake && Fake->Calls.size() >= n; }, timeoutMs);
}

QString AlarmTest::Port() const {
    return QString::fromStdString(ShownPortName(W->Form().Connection->PortName()));
}
