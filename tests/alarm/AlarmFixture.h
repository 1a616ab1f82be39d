// The real main window against the simulator with alarms, on a session bus of the test's own
// that has (or has not) a fake notification service.
#pragma once

#include "alarm/AlarmSettings.h"
#include "alarm/DesktopNotifier.h"
#include "tests/alarm/PrivateBus.h"
#include "tests/support/SimMainWindow.h"

#include <QSocketNotifier>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class TAlarms;

class AlarmTest : public ::testing::Test {
protected:
    // withService: the fake notification service owns its name on the bus.
    void Start(bool withService = true);
    // No session bus at all: the program's notices go nowhere.
    void StartWithoutBus();
    void TearDown() override;

    TAlarms& Alarms();
    // The settings as the dialog's OK would take them.
    void Apply(const TAlarmSettings& s);
    // Scripted readings (cycling) and a wait until the display shows text.
    void Readings(std::vector<std::string> lines, const QString& shown);
    // The notices received so far, and a wait for the n-th (1 = the first); long enough for an
    // update that waits for the gap.
    const std::vector<TNotifyCall>& Calls() const { return FCalls; }
    const std::vector<uint>& Closed() const { return FClosed; }
    bool WaitCalls(size_t n, int timeoutMs = TDesktopNotifier::UpdateGapMs + 3000);
    // The service says the notice id went, for reason (2: the operator dismissed it).
    void SendClosed(uint id, uint reason);
    // The port as texts show it.
    QString Port() const;

    std::unique_ptr<TPrivateBus> Bus;
    // The fake service runs in a process of its own (fake_notifications), as the desktop's does.
    std::unique_ptr<TSpawned> Fake;
    std::unique_ptr<QSocketNotifier> FakeOutput;
    std::unique_ptr<TSimMainWindow> W;

private:
    void ReadService();
    QByteArray FPartial;
    std::vector<TNotifyCall> FCalls;
    std::vector<uint> FClosed;
    bool FReady = false;
};
