#include "recorder/RecordSession.h"

#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "connection/PortNames.h"
#include "platform/CrossThreadCall.h"
#include "platform/Timer.h"
#include "recorder/ConsoleLog.h"
#include "recorder/JsonlFormat.h"
#include "sensor/PollingCycle.h"
#include "sensor/Protocol.h"
#include "sensor/SensorLink.h"

#include <QAbstractEventDispatcher>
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
    // The window wakes every 90 ms to poll and every 100 ms to hand the worker's text over, data
    // or not. Here both follow the data: each chunk from the worker hands itself over and
    // polls at once, and the polling timer only catches a sensor that has gone quiet (each
    // tick restarts its period). The reply countdown stays in seconds, as in the window.
    FPollingTimer = new TTimer(this, QuietPollMs, false);
    FCountdownTimer = new TTimer(this, 1000, false);
    FPollingTimer->OnTimer = [this] { Tick(); };
    FCountdownTimer->OnTimer = [this] { FLink->CountDown(); };

    std::unique_ptr<TRecordFormat> format;
    if (FOptions.format == TOutputFormat::Jsonl)
        format = std::make_unique<TJsonlFormat>();
    else
        format = std::make_unique<TCsvFormat>();
    TOutputSettings output;
    output.path = FOptions.out;
    output.truncate = FOptions.truncate;
    output.service = FOptions.service;
    FOutput = std::make_unique<TRecordOutput>(
        output, std::move(format),
        [](TPriority priority, const std::string& text) { ConsoleLine(priority, text); });
    FOutputTimer = new TTimer(this, 1000, false);
    FOutputTimer->OnTimer = [this] { OutputTick(); };
    FOutput->SetMayWait([this] { return MayWaitForReader(); });
    FReaderTimer = new QTimer(this);
    FReaderTimer->setInterval(ReaderRetryMs);
    connect(FReaderTimer, &QTimer::timeout, this, [this] { TryOutput(); });

    FCalls = new TCrossThreadCall(this);
    FComm = std::make_unique<TComm>();
    FComm->SetFlowControls(TCommFlowControls{});
    FComm->Events = TCommEvents{};
    FComm->OnCommReceive = [this](TComm*, char* buffer, uint32_t size) {
        FLink->Receive(buffer, size);
        // One hand-off queued at a time: chunks that come before it runs go with it.
        if (!FHandOffQueued.exchange(true))
            FCalls->Post([this] { HandOff(); });
    };
    FConnection = new TPortConnection(*FComm, this);
    FConnection->SetPortName(FOptions.port);
    connect(FConnection, &TPortConnection::StateChanged, this,
            [this](TConnectionState state) { ConnectionChanged(state); });

    FLink = std::make_unique<TSensorLink>(*FComm, *FCountdownTimer, FDebugMode, FSettings);
    FLink->SetNoReplyHandler([this] { FNoReply = true; });
    // A tick runs from the hand-off, the loop's pass already done: it looks at once.
    FLink->SetBeforeFirstLook({});
    FPolling = std::make_unique<TPollingCycle>(*FLink, FSettings, *FPollingTimer, FReadings,
                                               std::function<void(const TSensorSettings&)>{});
    // Nothing here needs the event loop between the characters of a line.
    FPolling->SetBeforeEachChar({});
    FReadings.Listen([this](const TReading& r) { TakeReading(r); });
}

TRecordSession::~TRecordSession() {
    // The receive worker calls into the link: stop it before the link goes away.
    FConnection->Close();
}

void TRecordSession::Start() {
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

void TRecordSession::TryOutput() {
    if (FStopping)
        return;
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
        if (const auto failure = FConnection->OpenAtStart()) {
            std::string text = "cannot open " + PortName() + ": " + OneLine(failure->reason);
            if (failure->groupHelps)
                text += "; " + PermissionHint(failure->devicePath, PortName());
            Stop(1, text);
            return false;
        }
        FPortOpen = true;
        FLink->SetCountdown(999);
        FLink->ResetWait();
        FLink->ClearReceived();
        return BeginOutput() && ReadSettings() && SetInterval();
    }();
    if (ready && !FStopping) {
        if (FDataOutputNow != 1)
            SendDataOutput(1);
        // The reading passes read data lines only while the settings say output is on.
        FSettings.FDataOutput = 1;
        FTicking = true;
        FPollingTimer->SetEnabled(true);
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

bool TRecordSession::ReadSettings() {
    // The window's settings pass: data output state, output off, the six settings, output
    // back as it was.
    FPolling->Tick();
    // The tick gives its timer back running; the ticks start once output is on.
    FPollingTimer->SetEnabled(false);
    if (FStopping)
        return false;
    if (!FPolling->SettingsRead()) {
        Stop(1, "no answer from the sensor on " + PortName());
        return false;
    }
    FDataOutputFound = FDataOutputNow = FSettings.FDataOutput;
    return true;
}

bool TRecordSession::SetInterval() {
    if (!FOptions.intervalMs)
        return true;
    if (FSettings.FOperationMode == IBMonitorMode) {
        Stop(1, "the sensor is in IB monitor mode, which has no output interval");
        return false;
    }
    // Data lines would be taken for the acknowledgement: output off first.
    if (FDataOutputNow != 0)
        SendDataOutput(0);
    uint8_t frame[TSensorLink::FrameCapacity];
    const int16_t index = int16_t(IntervalIndex(*FOptions.intervalMs));
    if (FStopping || FLink->SendSetting(frame, BuildDigitFrame(frame, index, 'v')) != TReply::Ok) {
        if (!FStopping)
            Stop(1, "no answer from the sensor on " + PortName() + " to the output interval");
        return false;
    }
    FSettings.FOutputInterval = index;
    return true;
}

void TRecordSession::SendDataOutput(int16_t on) {
    uint8_t frame[TSensorLink::FrameCapacity];
    FLink->ExpectLine();
    FLink->SendFrame(frame, BuildDigitFrame(frame, on, 't'));
    FDataOutputNow = on;
    // Switching off is done once its "t" line came; switching on answers with data lines.
    if (on == 0)
        FLink->WaitForLetter('t');
}

void TRecordSession::Tick() {
    FBusy = true;
    FPolling->Tick();
    FBusy = false;
    if (FNoReply && !FStopping) {
        // The window shows a box and polls on; here a line says so and recording goes on.
        FNoReply = false;
        ReportNoReply();
    }
    if (FStopping)
        Finish();
}

void TRecordSession::HandOff() {
    FHandOffQueued = false;
    FLink->TakePending();
    if (FBusy) {
        // A wait in progress takes the text itself, but the pass of the loop that ran this
        // would go back to sleep first: let it return so the wait looks.
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->interrupt();
        return;
    }
    if (FTicking && !FStopping)
        Tick();
}

void TRecordSession::ReportNoReply() {
    ConsoleLine(TPriority::Warning, "no answer from the sensor on " + PortName());
}

void TRecordSession::TakeReading(const TReading& reading) {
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
    std::string message;
    if (!FOutput->Tick(&message))
        return Stop(1, message);
    OutputChanged();
}

void TRecordSession::ReopenOutput() {
    if (FStopping)
        return;
    FOutput->Reopen();
    OutputChanged();
}

void TRecordSession::OutputChanged() {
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

void TRecordSession::ConnectionChanged(TConnectionState state) {
    if (state != TConnectionState::Lost || FStopping)
        return;
    // Nothing more can come: the recording says so in its last line.
    TReading r;
    r.time = std::chrono::time_point_cast<std::chrono::milliseconds>(TReading::Clock::now());
    r.state = TReadingState::NoConnection;
    r.text = QStringLiteral("- - - ");
    r.distance = FSettings.FDistance;
    r.mode = FSettings.FOperationMode;
    FReadings.Emit(r);
    FDataOutputNow = FDataOutputFound; // nobody left to tell otherwise
    Stop(1, "the connection to " + PortName() + " was lost");
}

void TRecordSession::Stop(int status, const std::string& message) {
    if (FStopping)
        return;
    FStopping = true;
    FTicking = false;
    FStatus = status;
    FMessage = message;
    FPollingTimer->SetEnabled(false);
    FOutputTimer->SetEnabled(false);
    FReaderTimer->stop();
    // A wait in progress ends now; Finish runs once it has returned.
    if (FBusy)
        FLink->BeginClosing();
    else
        Finish();
}

void TRecordSession::Finish() {
    if (FFinishing)
        return;
    FFinishing = true;
    FNotify.Stopping();
    FPollingTimer->SetEnabled(false);
    if (FPortOpen && FDataOutputNow != FDataOutputFound) {
        FLink->ResetWait();
        SendDataOutput(FDataOutputFound);
    }
    std::string message;
    if (!FOutput->Close(&message) && FStatus == 0) {
        FStatus = 1;
        FMessage = message;
    }
    FConnection->Close();
    FPortOpen = false;
    FFinished(FStatus, FMessage);
}
