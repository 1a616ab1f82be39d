/*
 * Brings up a real main window wired to a session bus of the test's own, and turns the fake
 * service's text output into records the tests can inspect. Start builds the bus, then the service
 * process, then the window. From there the event loop drives everything: output on the pipe wakes
 * ReadService, which fills FCalls, FClosed and FReady, and the waiting methods watch those until a
 * timeout. Scripted readings travel the other way, through the simulator into the window.
 */
#include "tests/alarm/AlarmFixture.h"

#include "alarm/Alarms.h"
#include "comm/ShownName.h"
#include "connection/PortConnection.h"
#include "tests/support/MainFormParts.h"

#include <QCoreApplication>

void AlarmTest::Start(bool withService) {
    Bus = std::make_unique<TPrivateBus>();
    if (!Bus->Started())
        GTEST_SKIP() << "dbus-daemon could not be started";
    Bus->MakeSessionBus();
    if (withService) {
        // Built beside the tests.
        Fake = std::make_unique<TSpawned>(std::vector<std::string>{
            (QCoreApplication::applicationDirPath() + QStringLiteral("/fake_notifications"))
                .toStdString(),
            Bus->Address().toStdString()});
        ASSERT_TRUE(Fake->Started());
        FakeOutput = std::make_unique<QSocketNotifier>(Fake->Output(), QSocketNotifier::Read);
        QObject::connect(FakeOutput.get(), &QSocketNotifier::activated, [this] { ReadService(); });
        // FReady is set by ReadService, which runs from the socket notifier, so the notifier has
        // to be connected before this wait begins.
        ASSERT_TRUE(WaitUntil([&] { return FReady; }, 10000)) << "the fake service did not start";
    }
    W = std::make_unique<TSimMainWindow>();
    ASSERT_TRUE(W->WaitSettingsRead());
}

// Bus and Fake stay null on this path, so SendClosed fails its assertion here and TearDown skips
// the service's input.
void AlarmTest::StartWithoutBus() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qyx-test-no-bus");
    W = std::make_unique<TSimMainWindow>();
    ASSERT_TRUE(W->WaitSettingsRead());
}

void AlarmTest::TearDown() {
    W.reset();
    // The notifier watches the service's output descriptor, so it goes before the process object
    // that supplies that descriptor.
    FakeOutput.reset();
    if (Fake)
        Fake->CloseInput();
    Fake.reset();
    Bus.reset();
}

void AlarmTest::ReadService() {
    char buf[4096];
    const ssize_t n = ::read(Fake->Output(), buf, sizeof buf);
    if (n <= 0) {
        // At end of file the descriptor stays readable, so a notifier left enabled would fire
        // again and again.
        FakeOutput->setEnabled(false);
        return;
    }
    FPartial.append(buf, int(n));
    int end;
    // One read may hold several lines or part of one. Complete lines are taken off here together
    // with their line break, and an unfinished tail stays in FPartial for the next read.
    while ((end = FPartial.indexOf('\n')) >= 0) {
        const QByteArray line = FPartial.left(end);
        FPartial.remove(0, end + 1);
        const QList<QByteArray> f = line.split('\t');
        auto text = [](QByteArray b) {
            b.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\");
            return QString::fromUtf8(b);
        };
        if (line == "ready") {
            FReady = true;
        } else if (f.size() == 8 && f[0] == "N") {
            TNotifyCall c;
            c.replacesId = f[1].toUInt();
            c.id = f[2].toUInt();
            c.hints.insert(QStringLiteral("urgency"), f[3].toInt());
            c.expireTimeout = f[4].toInt();
            c.appName = text(f[5]);
            c.summary = text(f[6]);
            c.body = text(f[7]);
            FCalls.push_back(c);
        } else if (f.size() == 2 && f[0] == "C") {
            FClosed.push_back(f[1].toUInt());
        }
    }
}

TAlarms& AlarmTest::Alarms() {
    return *Parts(W->Form()).Alarms;
}

void AlarmTest::Apply(const TAlarmSettings& s) {
    Alarms().Apply(s);
}

void AlarmTest::Readings(std::vector<std::string> lines, const QString& shown) {
    W->Sim().SetReadings(std::move(lines));
    ASSERT_TRUE(W->WaitReading(shown)) << shown.toStdString();
}

bool AlarmTest::WaitCalls(size_t n, int timeoutMs) {
    // n counts from the start of the test, since FCalls is not cleared between steps: after one
    // notice, WaitCalls(2) waits for one more.
    return WaitUntil([&] { return FCalls.size() >= n; }, timeoutMs);
}

void AlarmTest::SendClosed(uint id, uint reason) {
    ASSERT_TRUE(Fake);
    ASSERT_TRUE(Fake->Write("closed " + std::to_string(id) + " " + std::to_string(reason) + "\n"));
}

QString AlarmTest::Port() const {
    return QString::fromStdString(ShownPortName(Parts(W->Form()).Connection->PortName()));
}
