/*
 * Runs the real main window against a simulator. The order is fixed: the simulator starts first
 * because its port path goes into the settings file, and that file is written before the window is
 * created. The waits poll the window's inner parts through Parts.
 */
#include "tests/support/SimMainWindow.h"
#include "tests/support/MainFormParts.h"

#include "app/Globals.h"
#include "display/MainDisplay.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"

#include <QLabel>

TSimMainWindow::TSimMainWindow(qysim::Options options, int debugMode) {
    // Copied now, because options is moved from on the next line.
    const std::string link = options.linkPath;
    FSim = std::make_unique<qysim::Simulator>(std::move(options));
    FSim->Start();
    // A port named by its link is found again when the simulator comes back under it.
    const std::string port = link.empty() ? FSim->SlavePath() : link;
    WriteFileBytes(FDir.File("QyxCnt.ini"),
                   "[RS]\nCH=" + port + "\n[DEBUG]\nMODE=" + std::to_string(debugMode) + "\n");
    WindowCaption = " QYX Control Ver 1.11 (1)";
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    FForm->CreateDialogs();
}

TSimMainWindow::~TSimMainWindow() {
    Close();
    // The window goes before the simulator, so the far end of its port is still there while it
    // shuts down.
    FForm.reset();
    FSim.reset();
}

void TSimMainWindow::Close() {
    if (FForm && FForm->isVisible())
        FForm->close();
}

bool TSimMainWindow::WaitSettingsRead(int timeoutMs) {
    return WaitUntil([this] { return Parts(*FForm).Polling->SettingsRead(); }, timeoutMs);
}

bool TSimMainWindow::WaitReading(const QString& text, int timeoutMs) {
    return WaitUntil([&] { return Parts(*FForm).Display->Label1->text() == text; }, timeoutMs);
}
