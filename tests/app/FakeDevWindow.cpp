/*
 * Sets up the real main window against simulated sensors and answers its message boxes, so that
 * tests run unattended. The constructor prepares the settings file and the answers, Start()
 * creates the window, and the waiting and counting helpers then look into its parts. Helpers that
 * reach into the window need Start() first; sensors may be added before or after it.
 */
#include "tests/app/FakeDevWindow.h"

#include "app/Globals.h"
#include "display/MainDisplay.h"
#include "log/LogForm.h"
#include "log/MeasurementLog.h"
#include "platform/Timer.h"
#include "tests/support/MainFormParts.h"

#include <QLabel>

// Must match the box's text exactly, trailing spaces included, because NoReplyBoxes() counts by
// it.
const QString NoReplyText = QStringLiteral("No responce from QY Sensor    ");

qysim::Options FastSensor() {
    qysim::Options o;
    o.initial.interval = 3;
    return o;
}

TFakeDevWindow::TFakeDevWindow(std::optional<std::string> settingsPort) {
    if (settingsPort)
        WriteFileBytes(FDir.File("QyxCnt.ini"), "[RS]\nCH=" + *settingsPort + "\n");
    // A log with text asks whether to save it when the window closes: not now.
    FBoxes.Answer = [](const TMessageRequest& r) {
        // A test that sets its own Answer replaces this rule and has to repeat it.
        return r.Buttons == TMsgButtons::YesNoCancel ? TMsgResult::No : TMsgResult::Ok;
    };
    WindowCaption = " QYX Control Ver 1.11 (1)";
}

TFakeDevWindow::~TFakeDevWindow() {
    if (FForm && FForm->isVisible())
        FForm->close();
    // The window goes first, while the sensors and the box recorder it uses still exist.
    FForm.reset();
}

qysim::Simulator& TFakeDevWindow::AddSensor(const std::string& devName, qysim::Options options) {
    options.linkPath = FDevices.Path(devName);
    // Held by pointer, so the reference returned stays valid when more sensors are added.
    FSensors.push_back(std::make_unique<qysim::Simulator>(std::move(options)));
    FSensors.back()->Start();
    return *FSensors.back();
}

TMainForm& TFakeDevWindow::Start(bool fromDesktop) {
    TStartOptions options;
    options.fromDesktop = fromDesktop;
    options.places.devDir = FDevices.Dir();
    FForm = std::make_unique<TMainForm>(nullptr, options);
    FForm->show();
    FForm->CreateDialogs();
    return *FForm;
}

bool TFakeDevWindow::WaitReading(const QString& text, int timeoutMs) {
    return WaitUntil([&] { return Parts(*FForm).Display->Label1->text() == text; }, timeoutMs);
}

void TFakeDevWindow::FastReplyTimeout() {
    // Four ticks of 100 ms give up after about 400 ms.
    Parts(*FForm).Timer3->SetInterval(100);
}

int TFakeDevWindow::NoReplyBoxes() const {
    return FBoxes.Count(NoReplyText);
}

QStringList TFakeDevWindow::LogLines() const {
    return Parts(*FForm).Log->Form()->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
}
