// The real main window in a start folder of its own, its port names standing for devices in a
// folder of links (ttyS0 is COM1, ttyS1 COM2, ...) where sensors are put and taken away.
#pragma once

#include "app/MainForm.h"
#include "sim/Simulator.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFakeDevWindow {
public:
    // settingsPort: the settings file's [RS] CH; none: no settings file.
    explicit TFakeDevWindow(std::optional<std::string> settingsPort);
    ~TFakeDevWindow(); // closes the window as the operator would

    // A sensor on a new pseudo-terminal, linked as devName (ttyS0 for COM1) in the folder.
    qysim::Simulator& AddSensor(const std::string& devName, qysim::Options options = {});
    // Creates and shows the window with its dialogs, as the program's start-up does.
    TMainForm& Start(bool fromDesktop = false);

    TMainForm& Form() { return *FForm; }
    TFakeDevices& Devices() { return FDevices; }
    TMessageBoxRecorder& Boxes() { return FBoxes; }
    const TTempDir& Dir() const { return FDir; }
    bool WaitReading(const QString& text, int timeoutMs = 8000);
    // Every reply wait gives up after 4 ticks of the countdown: a faster tick keeps tests short.
    void FastReplyTimeout();
    int NoReplyBoxes() const;
    QStringList LogLines() const;

private:
    TTempDir FDir;
    TFakeDevices FDevices;
    TMessageBoxRecorder FBoxes;
    std::vector<std::unique_ptr<qysim::Simulator>> FSensors;
    std::unique_ptr<TMainForm> FForm;
};

// A sensor that sends a line every 100 ms.
qysim::Options FastSensor();

extern const QString NoReplyText;
