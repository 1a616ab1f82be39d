// The real main window against the simulator, with the setups opened from its menu.
#pragma once

#include "tests/dialogs/DialogDriver.h"
#include "tests/support/SimMainWindow.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class THsetupDlg;
class TMsetupDlg;
class TSetupDlg;

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Open a setup from the menu and have the operator work its dialog with operate();
    // the monitor setup returns the frames the sensor received from the opening to the end.
    std::vector<std::string> RunMonitorSetup(const std::function<void(TMsetupDlg&)>& operate);
    void RunDisplaySetup(const std::function<void(THsetupDlg&)>& operate);
    void RunCommSetup(const std::function<void(TSetupDlg&)>& operate);
    // The setup's reads: data output state, data output off, then the six settings.
    static std::vector<std::string> Reads(std::vector<std::string> then = {});
    // Starts the log, whose timer every setup must give back running.
    void StartLog();
    // Every reply wait times out after 4 ticks of Timer3: a faster tick keeps the tests short.
    void FastReplyTimeout();
    int NoReplyBoxes() const;
    // Runs action once a polling tick waits for a line (Timer2 stopped for the tick, a reply
    // wait in progress), from inside that wait; false when no such wait came in time.
    bool RunInsideAPollingWait(const std::function<void()>& action, int timeoutMs = 5000);

    // The log window's text, line by line.
    int LogLines() const;

    std::unique_ptr<TSimMainWindow> W;
};

class MonitorSetupTest : public SetupTest {
protected:
    std::vector<std::string> RunSetup(const std::function<void(TMsetupDlg&)>& operate) {
        return RunMonitorSetup(operate);
    }
};

// The whole text of the no-reply message.
extern const QString NoReplyText;
