// The real main window talking to the simulator over a pseudo-terminal, in a temporary start
// directory with a settings file that names the simulator's port.
#pragma once

#include "app/MainForm.h"
#include "sim/Simulator.h"
#include "tests/support/TestSupport.h"

#include <memory>

class TSimMainWindow {
public:
    // Starts the simulator, writes QyxCnt.ini ([RS] CH = the pty, or the link options.linkPath
    // names; [DEBUG] MODE = debugMode),
    // creates and shows the main window with its dialogs, as the program's start-up does.
    explicit TSimMainWindow(qysim::Options options = {}, int debugMode = 0);
    ~TSimMainWindow(); // closes the window as the operator would (settings written, port closed)

    TMainForm& Form() { return *FForm; }
    qysim::Simulator& Sim() { return *FSim; }
    TMessageBoxRecorder& Boxes() { return FBoxes; }
    const TTempDir& Dir() const { return FDir; }

    // Waits until the first settings pass has succeeded.
    bool WaitSettingsRead(int timeoutMs = 8000);
    // Waits until the reading label shows text.
    bool WaitReading(const QString& text, int timeoutMs = 5000);
    // Closes the main window (as the title bar would); the destructor then does nothing more.
    void Close();

private:
    TTempDir FDir;
    TMessageBoxRecorder FBoxes;
    std::unique_ptr<qysim::Simulator> FSim;
    std::unique_ptr<TMainForm> FForm;
};
