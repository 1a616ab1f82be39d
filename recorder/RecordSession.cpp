#include "recorder/RecordSession.h"

#include "connection/LoopNetPort.h"
#include "connection/PortNames.h"
#include "connection/PortTransport.h"
#include "mqtt/MqttPublisher.h"
#include "platform/LoopSerialPort.h"
#include "platform/MessageLoop.h"
#include "platform/Timer.h"
#include "recorder/ConsoleLog.h"
#include "recording/JsonlFormat.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "session/SensorSession.h"

#include <QTimer>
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
    std::unique_ptr<TRecordFormat> format;
    if (FOptions.format == TOutputFormat::Jsonl)
        format = std::make_unique<TJsonlFormat>();
    else
        format = std::make_unique<TCsvFormat>();
    TOutputSettings output;
    output.path = FOptions.out;
    output.truncate = FOptions.truncate;
    output.service = FOptions.service;
    if (!FOptions.out.empty()) {
        FOutput = std::make_unique<TRecordOutput>(
            output, std::move(format),
            [](TPriority priority, const std::string& text) { ConsoleLine(priority, text); });
        FOutput->SetMayWait([this] { return MayWaitForReader(); });
    }
    FOutputTimer = new TTimer(this, 1000, false);
    FOutputTimer->OnTimer = [this] { OutputTick(); };
    FReaderTimer = new QTimer(this);
    FReaderTimer->setInterval(ReaderRetryMs);
    connect(FReaderTimer, &QTimer::timeout, this, [this] { TryOutput(); });

    // The window wakes every 90 ms to poll and every 100 ms to hand the worker's text over, data
    // or not, and reads the port on a worker of its own. Here the port is read on this thread
    // as bytes come, each chunk polls at once, and the polling timer only catches a sensor that
    // has gone quiet. The open makes the probe's checks itself.
    TSessionSetup setup;
    setup.pace = TSessionPace::Arrival;
    setup.probeFirst = false;
    // Only a run that waits for a lost port needs to hear of devices coming back.
    if (!FOptions.exitOnLoss)
        setup.monitor = [] { return OpenUdevTtyMonitor(); };
    // A port on the network is read here too, as bytes come; its open waits in this loop.
    auto transport = std::make_unique<TPortTransport>(
        std::make_unique<TLoopSerialPort>(),
        std::make_unique<TLoopNetPort>([] { ProcessMessagesFor(2); }));
    FSession = std::make_unique<TSensorSession>(std::move(transport), FDebugMode, std::move(setup));
    FSession->Connection().SetPortName(FOptions.port);
    FSession->SetNoReplyHandler([this] { FNoReply = true; });
    FSession->SetArrivalHandler([this] { Tick(); });
    // The rows of a lost port have always said so in the text column too.
    FSession->Polling().SetNoConnectionText(QStringLiteral("- - - "));
    connect(FSession.get(), &TSensorSession::StateChanged, this,
            [this](TConnectionState state) { ConnectionChanged(state); });
    connect(FSession.get(), &TSensorSession::Reopened, this, [this] {
        ConsoleLine(TPriority::Info, PortName() + " is back");
        // From the loop, not inside the watch's own signal: the settings pass waits.
        QTimer::singleShot(0, this, [this] { Tick(); });
    });
    // The spool first: a reading in the file is in the spool too, whenever the run is killed.
    FSession->Readings().Listen([this](const TReading& r) {
        if (FMqtt)
            FMqtt->TakeReading(r);
    });
    FSession->Readings().Listen([this](const TReading& r) { TakeReading(r); });
}

TRecordSession::~TRecordSession() {
    // The port's reader calls into the session: the port closes before anything goes away.
    FSession->Close();
}

void TRecordSession::Start() {
    if (!OpenBroker())
        return;
    TryOutput();
    if (!FReaderTimer->isActive())
        return;
    ConsoleLine(TPriority::Info, "waiting for a program to read " + FOutput->Name());
    // The wait counts as the run's time: a reader that never comes does not keep it going.
    if (FOptions.duration) {
        FDeadline = std::chrono::steady_clock::now() + *FOptions.duration;
        QTimer::singleShot(int(FOptions.duration->count()), Qt::PreciseTimer, this, [this] {
            if (FReaderTimer->isActive())
                Stop(1, "no program opened " + FOutput->Name() + " for reading within --duration");
        });
    }
}

bool TRecordSession::MayWaitForReader() const {
    return !FStopping && !(FSignalPending && FSignalPending()) &&
           std::chrono::steady_clock::now() < FDeadline;
}

bool TRecordSession::OpenBroker() {
    if (!FOptions.mqtt.Enabled())
        return true;
    try {
        FMqtt = std::make_unique<TMqttPublisher>(
            MakeMqttSetup(FOptions.mqtt, FOptions.port),
            [](TMqttNote note, const std::string& line) {
                ConsoleLine(note == TMqttNote::Info ? TPriority::Info : TPriority::Warning, line);
            });
    } catch (const std::runtime_error& e) {
        Stop(1, e.what());
        return false;
    }
    FMqtt->OnRefused = [this](const std::string& message) { Stop(1, message); };
    FMqtt->Start();
    return true;
}

void TRecordSession::TryOutput() {
    if (FStopping)
        return;
    if (!FOutput)
        return StartRecording();
    std::string message;
    switch (FOutput->OpenTarget(&message)) {
    case TOutputTarget::TState::NoReader:
        FReaderTimer->start();
        return;
    case TOutputTarget::TState::Failed:
        FReaderTimer->stop();
        Stop(1, message);
        return;
    case TOutputTarget::TState::Open:
        FReaderTimer->stop();
        StartRecording();
        return;
    }
}

void TRecordSession::StartRecording() {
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
        return BeginOutput() && BringUp(true);
    }();
    if (ready && !FStopping) {
        FStarted = true;
        FNotify.Ready("recording " + PortName() + ": 0 rows");
        // Precise: a coarse timer may end the run up to 5 % early, and with no other timer
        // waking the loop, it does.
        if (FOptions.duration) {
            FDeadline = std::chrono::steady_clock::now() + *FOptions.duration;
            QTimer::singleShot(int(FOptions.duration->count()), Qt::PreciseTimer, this,
                               [this] { Stop(0); });
        }
    }
    FBusy = false;
    if (FStopping)
        Finish();
}

bool TRecordSession::BeginOutput() {
    if (!FOutput)
        return true;
    // Emptied only now that the port is open: a port that fails leaves an old file as it was.
    std::string message;
    const bool begun = FOutput->Begin(&message);
    if (!begun && FOutput->GaveUp())
        Stop(0); // a signal came while a reader took nothing
    else if (!begun)
        Stop(1, message);
    else
        OutputChanged();
    return begun;
}

bool TRecordSession::BringUp(bool atStart) {
    if (!ReadSettings(atStart) || !SetInterval() || FStopping)
        return false;
    if (FDataOutputNow != 1)
        SendDataOutput(1);
    // The reading passes read data lines only while the settings say output is on.
    FSession->Settings().FDataOutput = 1;
    FTicking = true;
    // After every settings pass that got through, the first and each after a reopen.
    if (FMqtt)
        FMqtt->SettingsRead(FSession->Settings());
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
    ConsoleLine(TPriority::Warning, "no answer from the sensor on " + PortName());
}

void TRecordSession::TakeReading(const TReading& reading) {
    if (!FOutput)
        return;
    std::string message;
    if (FOutput->Take(reading, &message))
        return OutputChanged();
    // A reader that took nothing until a signal or the end of --duration: the run ends as
    // they end it, with the lines the reader has.
    if (FOutput->GaveUp())
        return Stop(0);
    Stop(1, message);
}

void TRecordSession::OutputTick() {
    if (!FOutput)
        return;
    std::string message;
    if (!FOutput->Tick(&message))
        return Stop(1, message);
    OutputChanged();
}

void TRecordSession::ReopenOutput() {
    if (FStopping || !FOutput)
        return;
    FOutput->Reopen();
    OutputChanged();
}

void TRecordSession::OutputChanged() {
    if (!FOutput)
        return;
    FOutputTimer->SetEnabled(FOutput->WantsTicks() && !FStopping);
    // What `systemctl status` shows: the rows now and then, a failure at once.
    const bool failing = FOutput->Failing();
    if (!FTicking || (!failing && !FNotify.CountDue(std::chrono::steady_clock::now())))
        return;
    std::string status = "recording " + PortName() + ": " + GroupedCount(FOutput->Rows()) + " rows";
    if (failing)
        status += "; " + FOutput->Fault() + " (" + GroupedCount(FOutput->HeldRows()) +
                  " rows kept, " + GroupedCount(FOutput->LostRows()) + " lost)";
    FNotify.Status(status);
}

bool TRecordSession::PortOpen() const {
    return FSession->State() == TConnectionState::Open;
}

void TRecordSession::ConnectionChanged(TConnectionState state) {
    if (state != TConnectionState::Lost || FStopping)
        return;
    // The session has written the loss's row already. Nothing more comes until the port is
    // back, and what the sensor's data output is now nobody can tell.
    FTicking = false;
    if (FMqtt)
        FMqtt->PortLost();
    if (FOptions.exitOnLoss) {
        FDataOutputNow = FDataOutputFound; // nobody left to tell otherwise
        Stop(1, "the connection to " + PortName() + " was lost");
        return;
    }
    ConsoleLine(TPriority::Warning,
                "the connection to " + PortName() + " was lost; looking for it");
    FNotify.Status(PortName() + " lost, looking for it");
}

void TRecordSession::Stop(int status, const std::string& message) {
    if (FStopping)
        return;
    FStopping = true;
    FTicking = false;
    FStatus = status;
    FMessage = message;
    FSession->PollingTimer().SetEnabled(false);
    FOutputTimer->SetEnabled(false);
    FReaderTimer->stop();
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
    FNotify.Stopping();
    FSession->PollingTimer().SetEnabled(false);
    // Only a port that is there can be told; a lost one is left as it is.
    if (PortOpen() && FDataOutputNow != FDataOutputFound) {
        FSession->Link().ResetWait();
        SendDataOutput(FDataOutputFound);
    }
    std::string message;
    if (FOutput && !FOutput->Close(&message) && FStatus == 0) {
        FStatus = 1;
        FMessage = message;
    }
    FSession->Close();
    if (FMqtt)
        FMqtt->Close();
    FFinished(FStatus, FMessage);
}
