// Ending the program on SIGTERM, SIGHUP or SIGINT (logout, shutdown, Ctrl+C): nobody may be
// there to answer a box, so the program closes as Exit does without asking anything.
#pragma once

#include "platform/MessageBox.h"

class QApplication;
class TMainForm;

class TSignalShutdown {
public:
    // slot: this copy's instance slot, which names its recovery file.
    TSignalShutdown(QApplication& app, TMainForm& form, int slot);
    // Puts back the box handling that was there before a shutdown began.
    ~TSignalShutdown();
    TSignalShutdown(const TSignalShutdown&) = delete;
    TSignalShutdown& operator=(const TSignalShutdown&) = delete;

    // Closes the window's work (settings file, port, help windows), keeps unsaved log text in
    // a recovery file and ends the message loop, also from inside a modal box's loop. From
    // here on boxes go to standard error instead of the screen. Later calls do nothing.
    void Run(int signalNumber);
    bool Started() const { return FStarted; }

private:
    void KeepLogText();

    QApplication& FApp;
    TMainForm& FForm;
    int FSlot;
    bool FStarted = false;
    bool FHookReplaced = false;
    TMessageBoxHook FSavedHook;
};

// At start-up: one message that names the recovery files left in the start folder, if any.
void ShowRecoveryNotice(TMainForm& form);
