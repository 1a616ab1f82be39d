#include "recorder/RecordSession.h"

#include "connection/PortNames.h"
#include "platform/LoopSerialPort.h"
#include "platform/Timer.h"
#include "recorder/JsonlFormat.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "session/SensorSession.h"

#include <QTimer>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

// The component's text can run over several lines; stderr gets one.
std::string OneLine(std::string text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text;
}

} // namespace

TRecordSession::TRecordSession(TRecorderOptions options,
                               std::function<void(int, const std::string&)> finished)
    : FOptions(std::move(options)), FFinished(std::move(finished)) {
    // The window wakes every 90 ms to poll and every 100 ms to hand the worker's text over, data
    // or not, and reads the port on a worker of its own. Here the port is read on this thread
    // as bytes come, each chunk polls at once, and the polling timer only catches a sensor that
    // has gone quiet. The open makes the probe's checks itself.
    TSessionSetup setup;
    setup.pace = TSessionPace::Arrival;
    setup.probeFirst = false;
    // Only a run that waits for a lost port needs to hear of devices coming back.
    if (!FOptions.exitOnLoss)
        setup.monitor = OpenUdevTtyMonitor();
    FSession = std::make_unique<TSensorSession>(std::make_unique<TLoopSerialPort>(), FDebugMode,
                                                std::move(setup));
    FSession->Connection().SetPortName(FOptions.port);
    FSession->SetNoReplyHandler([this] { FNoReply = true; });
    FSession->SetArrivalHandler([this] { Tick(); });
    // The rows of a lost port have always said so in the text column too.
    FSession->Polling().SetNoConnectionText(QStringLiteral("- - - "));
    connect(FSession.get(), &TSensorSession::StateChanged, this,
            [this](TConnectionState state) { ConnectionChanged(state); });
    // From the loop, not inside the watch's own signal: the settings pass waits.
    connect(FSession.get(), &TSensorSession::Reopened, this, [this] {
        std::fprintf(stderr, "qyxrec: %s is back\n", PortName().c_str());
        QTimer::singleShot(0, this, [this] { Tick(); });
    });

    if (FOptions.format == TOutputFormat::Jsonl)
        FFormat = std::make_unique<TJsonlFormat>();
    else
        FFormat = std::make_unique<TCsvFormat>();
    FSession->Readings().Listen([this](const TReading& r) { TakeReading(r); });
}

TRecordSession::~TRecordSession() {
    // The port's reader calls into the session: the port closes before anything goes away.
    FSession->Close();
}

void TRecordSession::Start() {
    FBusy = true;
    const bool ready = [this] {
        if (const auto failure = FSession->OpenAtStart()) {
            std::string text = "cannot open " + PortName() + ": " + OneLine(failure->reason);
            if (failure->groupHelps)
                text += "; " + PermissionHint(failure->devicePath, PortName());
            Stop(1, text);
            return false;
        }
        FSession->StartAfresh();
        return OpenOutput() && BringUp(true);
    }();
    FBusy = false;
    if (ready && !FStopping) {
        FStarted = true;
        // Precise: a coarse timer may end the run up to 5 % early, and with no other timer
        // waking the loop, it does.
        if (FOptions.duration)
            QTimer::singleShot(int(FOptions.duration->count()), Qt::PreciseTimer, this,
                               [this] { Stop(0); });
    }
    if (FStopping)
        Finish();
}

bool TRecordSession::OpenOutput() {
    const std::string header = FFormat->Header();
    const bool opened = FOptions.out == "-"
                            ? FFile.OpenDescriptor(STDOUT_FILENO, "standard output", header)
                            : FFile.Open(FOptions.out, header);
    if (!opened)
        Stop(1, "cannot write " + FFile.Path() + ": " + FFile.Error());
    return opened;
}

bool TRecordSession::BringUp(bool atStart) {
    if (!ReadSettings(atStart) || !SetInterval() || FStopping)
        return false;
    if (FDataOutputNow != 1)
        SendDataOutput(1);
    // The reading passes read data lines only while the settings say output is on.
    FSession->Settings().FDataOutput = 1;
    FTicking = true;
    FSession->PollingTimer().SetEnabled(true);
    return true;
}

bool TRecordSession::ReadSettings(bool atStart) {
    // The window's settings pass: data output state, output off, the six settings, output
    // back as it was. The ticks start once output is on.
    FSession->PollingTimer().SetEnabled(false);
    const bool read = FSession->ReadSettingsNow();
    if (FStopping)
        return false;
    if (!read) {
        if (atStart)
            Stop(1, "no answer from the sensor on " + PortName());
        return false;
    }
    FDataOutputNow = FSession->Settings().FDataOutput;
    if (atStart)
        FDataOutputFound = FDataOutputNow;
    return true;
}

bool TRecordSession::SetInterval() {
    if (!FOptions.intervalMs)
        return true;
    if (FSession->Settings().FOperationMode == IBMonitorMode) {
        Stop(1, "the sensor is in IB monitor mode, which has no output interval");
        return false;
    }
    // Data lines would be taken for the acknowledgement: output off first.
    if (FDataOutputNow != 0)
        SendDataOutput(0);
    if (FStopping || !FSession->SetOutputInterval(int16_t(IntervalIndex(*FOptions.intervalMs)))) {
        if (!FStopping && !FStarted)
            Stop(1, "no answer from the sensor on " + PortName() + " to the output interval");
        return false;
    }
    return true;
}

void TRecordSession::SendDataOutput(int16_t on) {
    FSession->SetDataOutput(on);
    FDataOutputNow = on;
}

void TRecordSession::Tick() {
    // A wait in progress takes what arrived itself.
    if (FBusy || FStopping)
        return;
    FBusy = true;
    if (FTicking) {
        FSession->Tick();
    } else if (FStarted && PortOpen()) {
        // Back after a loss: the settings, the interval and data output as at start. Until
        // that gets through, the polling timer tries again.
        if (!BringUp(false) && !FStopping && PortOpen()) {
            FSession->Polling().SetSettingsRead(false);
            FSession->PollingTimer().SetEnabled(true);
        }
    } else {
        // Nothing to poll while the port is away.
        FSession->PollingTimer().SetEnabled(false);
    }
    FBusy = false;
    if (FNoReply && !FStopping) {
        // The window shows a box and polls on; here a line says so and recording goes on.
        FNoReply = false;
        ReportNoReply();
    }
    if (FStopping)
        Finish();
}

void TRecordSession::ReportNoReply() {
    std::fprintf(stderr, "qyxrec: no answer from the sensor on %s\n", PortName().c_str());
}

void TRecordSession::TakeReading(const TReading& reading) {
    if (!FFile.IsOpen() || FFile.Append(FFormat->Line(reading)))
        return;
    Stop(1, "recording stopped: cannot write " + FFile.Path() + ": " + FFile.Error());
}

bool TRecordSession::PortOpen() const {
    return FSession->State() == TConnectionState::Open;
}

void TRecordSession::ConnectionChanged(TConnectionState state) {
    if (state != TConnectionState::Lost || FStopping)
        return;
    // The session has written the loss's row already; nothing more comes until the port is
    // back, and what the sensor's data output is now nobody can tell.
    FTicking = false;
    if (FOptions.exitOnLoss) {
        FDataOutputNow = FDataOutputFound; // nobody left to tell otherwise
        Stop(1, "the connection to " + PortName() + " was lost");
        return;
    }
    std::fprintf(stderr, "qyxrec: the connection to %s was lost; looking for it\n",
                 PortName().c_str());
}

void TRecordSession::Stop(int status, const std::string& message) {
    if (FStopping)
        return;
    FStopping = true;
    FTicking = false;
    FStatus = status;
    FMessage = message;
    FSession->PollingTimer().SetEnabled(false);
    // A wait in progress ends now; Finish runs once it has returned.
    if (FBusy)
        FSession->BeginClosing();
    else
        Finish();
}

void TRecordSession::Finish() {
    if (FFinishing)
        return;
    FFinishing = true;
    FSession->PollingTimer().SetEnabled(false);
    // Only a port that is there can be told; a lost one is left as it is.
    if (PortOpen() && FDataOutputNow != FDataOutputFound) {
        FSession->Link().ResetWait();
        SendDataOutput(FDataOutputFound);
    }
    if (FFile.IsOpen() && !FFile.Close() && FStatus == 0) {
        FStatus = 1;
        FMessage = "the recording " + FFile.Path() + " may be incomplete: " + FFile.Error();
    }
    FSession->Close();
    FFinished(FStatus, FMessage);
}
