#include "app/MainForm.h"

#include "alarm/Alarms.h"
#include "app/About.h"
#include "app/Globals.h"
#include "app/MainMenu.h"
#include "app/NoReplyBox.h"
#include "app/StartupPort.h"
#include "comm/Comm.h"
#include "comm/ShownName.h"
#include "connection/DeviceMonitor.h"
#include "connection/PortConnection.h"
#include "connection/PortNames.h"
#include "connection/PortTransport.h"
#include "dialogs/AppearanceDlgs.h"
#include "dialogs/CommSetup.h"
#include "dialogs/DisplaySetup.h"
#include "dialogs/HsetupDlg.h"
#include "dialogs/MonitorSetup.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/NetPortDlg.h"
#include "dialogs/NetPortSetup.h"
#include "dialogs/PortTexts.h"
#include "dialogs/SetupDlg.h"
#include "display/MainDisplay.h"
#include "log/LogForm.h"
#include "log/MeasurementLog.h"
#include "net/NetTransport.h"
#include "platform/Guard.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop.h"
#include "platform/Timer.h"
#include "platform/TimersPaused.h"
#include "platform/WindowFont.h"
#include "recording/RecordingMenu.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "session/SensorSession.h"
#include "trend/Trend.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTimer>
#include <cerrno>

namespace {
std::string CurrentDir() {
    return QDir::currentPath().toStdString();
}
std::string SettingsFilePath() {
    return StartDir + "/QyxCnt.ini";
}
} // namespace

TMainForm::TMainForm(QWidget* parent, TStartOptions options)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      FOptions(std::move(options)) {
    SetWindowFont(*this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);

    Display = new TMainDisplay(this);
    Display->setFixedSize(360, 354);
    setCentralWidget(Display);
    BuildMainMenu(*this);
    setFixedSize(360, 354 + menuBar()->sizeHint().height());
    move(211, 126);

    Timer1 = new TTimer(this, 1000, false);
    Timer1->OnTimer = [this] { Timer1Timer(); };

    // The serial component with its two workers; the session names, opens and closes it.
    auto comm = std::make_unique<TComm>();
    comm->CommName = "COM1";
    comm->SetBaudRate(19200);
    comm->SetBaudRateStd(cbr19200);
    comm->SetFlowControls(TCommFlowControls{});
    comm->Events = TCommEvents{};
    TSessionSetup setup;
    setup.places = FOptions.places;
    setup.monitor = [] { return OpenUdevTtyMonitor(); };
    // A port name on the network is carried by the network port instead; its open waits
    // running this window's event loop.
    auto transport = std::make_unique<TPortTransport>(
        std::move(comm), std::make_unique<TNetTransport>([] { ProcessMessagesFor(2); }));
    FSession = std::make_unique<TSensorSession>(std::move(transport), DebugMode, std::move(setup));
    // The session's timers (Timer2 polling, Timer3 countdown, Timer4 hand-off) and the receive
    // event of the port's transport (the serial component or the network port) run through the
    // window's handlers.
    FSession->PollingTimer().OnTimer = [this] { Timer2Timer(); };
    FSession->CountdownTimer().OnTimer = [this] { Timer3Timer(); };
    FSession->HandOffTimer()->OnTimer = [this] { Timer4Timer(); };
    FSession->Transport().SetReceiveHandler(
        [this](char* buffer, uint32_t size) { Comm1CommReceive(buffer, size); });
    FSession->SetNoReplyHandler(ShowNoReplyBox);
    FSession->SetSettingsReadHandler(
        [this](const TSensorSettings& s) { Display->ShowSettings(s); });
    // The display first: the log takes the text the display shows.
    Readings().Listen([this](const TReading& r) { Display->ShowReading(r, FSession->Settings()); });
    Readings().Listen([this](const TReading& r) {
        if (Log)
            Log->TakeReading(r);
    });
    Help = std::make_unique<THelp>();
    Help->AboutText = [this] { return AboutThisCopy(FSession->Connection().PortName()); };
    connect(FSession.get(), &TSensorSession::StateChanged, this,
            [this](TConnectionState state) { ConnectionChanged(state); });
    connect(Display->GroupBox3, &TClickGroupBox::DoubleClicked, this,
            [this] { Guarded([this] { GroupBox3DblClick(); }); });

    // Captured before FormCreate, so that a FormCreate that fails still leaves the close a
    // settings file path in the start-up folder.
    StartDir = CurrentDir();
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // Shown once the window is up, so that nothing waits on a box under construction.
        const std::string message = e.what();
        QTimer::singleShot(0, this, [message] { ReportException(message); });
    }
}

TMainForm::~TMainForm() {
    // The receive worker calls into the session: stop it before anything it uses goes away,
    // while the window still takes the change of state.
    FSession->Close();
    FSession->disconnect(this);
}

TReadingStream& TMainForm::Readings() {
    return FSession->Readings();
}

void TMainForm::CreateDialogs() {
    SetupDlg = new TSetupDlg(this);
    NetPortDlg = new TNetPortDlg(this);
    MsetupDlg = new TMsetupDlg(this);
    HsetupDlg = new THsetupDlg(this);
    // The log begins with the text the display shows now.
    Log = std::make_unique<TMeasurementLog>(this, *Timer1,
                                            TLogMenu{N3, N8, N10, Save1, Close1, N5, N6, Show2},
                                            Display->Label1->text());
    Recording = std::make_unique<TRecordingMenu>(this, RecordFile1, StopRecording1, Readings(),
                                                 SettingsFilePath(), [this](const QString& part) {
                                                     RecordingCaption = part;
                                                     UpdateCaption();
                                                 });
    TSensorSession& session = *FSession;
    Trend = std::make_unique<TTrend>(
        this, Readings(),
        TTrendSources{
            [&session] {
                return session.Polling().DisplayForm() ? TTrendUnit::Raw : TTrendUnit::Volts;
            },
            [&session]() -> std::optional<TTrendLimits> {
                if (!session.SettingsRead())
                    return std::nullopt;
                const TSensorSettings& s = session.Settings();
                if (session.Polling().DisplayForm())
                    return TTrendLimits{s.FUpperLimit, s.FLowerLimit};
                return TTrendLimits{ChgDataToV(s.FUpperLimit, s.FDistance, s.FOperationMode),
                                    ChgDataToV(s.FLowerLimit, s.FDistance, s.FOperationMode)};
            },
            SettingsFilePath()});
    Alarms = std::make_unique<TAlarms>(
        this, Readings(),
        TAlarmSources{[&session]() -> std::optional<TSensorSettings> {
                          if (!session.SettingsRead())
                              return std::nullopt;
                          return session.Settings();
                      },
                      [&session] { return session.Polling().DisplayForm() != 0; },
                      [&session] {
                          return QString::fromStdString(
                              ShownPortName(session.Connection().PortName()));
                      },
                      SettingsFilePath()});
    FntSetDlg = new TFntSetDlg(this);
    ColSetDlg = new TColSetDlg(this);
    FntSetDlg->PollingTimer = &session.PollingTimer();
    ColSetDlg->PollingTimer = &session.PollingTimer();
}

void TMainForm::FormCreate() {
    FSession->StartAfresh();
    UpdateCaption();
    Help->SetHelpFile(StartDir + "/QyxCntHELPe.chm");
    const bool firstStart =
        FOptions.fromDesktop && !QFileInfo::exists(QString::fromStdString(SettingsFilePath()));
    {
        TIniFile ini(SettingsFilePath());
        FSession->Connection().SetPortName(ini.ReadString("RS", "CH", "COM1"));
        DebugMode = ini.ReadInteger("DEBUG", "MODE", 0);
    }
    OpenPortAtStart(firstStart);
}

void TMainForm::OpenPortAtStart(bool firstStart) {
    if (!IsNetworkPortName(FSession->Connection().PortName())) {
        StartupOpened(FSession->OpenAtStart(), firstStart);
        return;
    }
    // The connection may take its 5 s: the window is up meanwhile and stays responsive, and
    // the timers wait for the outcome.
    QTimer::singleShot(0, this, [this, firstStart] {
        Guarded([&] {
            TTimersPaused paused = CommSetupTimers();
            paused.Pause();
            const auto failure = FSession->OpenAtStart();
            paused.GiveBack();
            StartupOpened(failure, firstStart);
        });
    });
}

void TMainForm::StartupOpened(const std::optional<TOpenFailure>& failure, bool firstStart) {
    if (!failure) {
        FSession->PollingTimer().SetEnabled(true);
        return;
    }
    // Closed before the connection's outcome was known: the window is closing.
    if (failure->stage == TOpenStage::Connect && failure->err == ECANCELED)
        return;
    TMessageRequest box;
    if (failure->stage == TOpenStage::Open) {
        // The probe passed but the component refused: its own text, as for any error it raises.
        box = {QString::fromStdString(OpenReasonText(failure->why, failure->reason)), AppTitle(),
               TMsgButtons::Ok, TMsgIcon::Error};
        if (!box.Text.endsWith('.'))
            box.Text += '.';
    } else {
        box = {
            QString::fromStdString(TransferErrorText(FSession->Connection().PortName(), *failure)),
            QString::fromStdString(TransferErrorCaption()), TMsgButtons::Ok, TMsgIcon::Error};
    }
    // The boxes come after the window is shown: a polling wait that runs under them (it may
    // have no end with a debug mode set) must not keep the window from appearing.
    QTimer::singleShot(0, this, [this, box, firstStart] {
        ShowPortFailureBox(FSession->Connection(), box);
        // Not when the port has come meanwhile, nor when the program is ending.
        if (firstStart && FSession->State() != TConnectionState::Open &&
            !FSession->Link().Closing())
            Guarded([this] { N5Click(); });
    });
}

void TMainForm::UpdateCaption() {
    // The connection's state first, then what is recorded.
    setWindowTitle(QString::fromStdString(WindowCaption) + ConnectionCaption + RecordingCaption);
}

void TMainForm::FormCloseQuery(bool& canClose) {
    canClose = true;
    FSession->BeginClosing();
}

void TMainForm::FormClose() {
    // A settings file that cannot be written is reported, and the program still closes.
    Guarded([this] {
        TIniFile ini(SettingsFilePath());
        ini.WriteString("RS", "CH", FSession->Connection().PortName());
    });
    FSession->Close();
    Help->CloseAll();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool goOn = true;
    Guarded([&] { goOn = !Log || Log->ConfirmExit(); });
    if (!goOn) {
        event->ignore();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    FormClose();
    if (Log)
        Log->Form()->hide();
    if (Recording)
        Recording->Finish();
    if (Trend)
        Trend->Close();
    if (Alarms)
        Alarms->Close();
    event->accept();
    emit Closed();
}

void TMainForm::Q1Click() {
    close();
}
void TMainForm::N2Click() {
    FSession->Calibrate();
}
void TMainForm::R1Click() {
    FSession->Reset();
}
void TMainForm::N3Click() {
    Log->Start();
}
void TMainForm::N8Click() {
    Log->Stop();
}
void TMainForm::N10Click() {
    Log->Clear();
}
void TMainForm::Save1Click() {
    Log->Save();
}
void TMainForm::Close1Click() {
    Log->Close();
}
void TMainForm::Trend1Click() {
    Trend->Show();
}
void TMainForm::Alarms1Click() {
    Alarms->ShowList();
}
void TMainForm::AlarmSetup1Click() {
    Alarms->ShowSetup();
}

// A setup requested while another one runs is ignored (SetupGate).
void TMainForm::N5Click() {
    SetupGate.Run([this] {
        TTimersPaused paused = CommSetupTimers();
        TCommSetup(*SetupDlg, FSession->Connection(), paused, DefaultScanNames(),
                   FOptions.places.devDir)
            .Run();
    });
}

void TMainForm::NetworkPort1Click() {
    SetupGate.Run([this] {
        TTimersPaused paused = CommSetupTimers();
        TNetPortSetup(*NetPortDlg, FSession->Connection(), paused, FOptions.places).Run();
    });
}

void TMainForm::N6Click() {
    SetupGate.Run([this] {
        TTimersPaused paused = MonitorSetupTimers();
        TMonitorSetup(*MsetupDlg, FSession->Link(), FSession->Settings(), FSession->Polling(),
                      paused, [this] { ShowSettings(); })
            .Run();
    });
}

void TMainForm::Show2Click() {
    SetupGate.Run([this] {
        TTimersPaused paused = DisplaySetupTimers();
        TDisplaySetup(*HsetupDlg, FSession->Polling(), paused, [this](int ms) {
            Timer1->SetInterval(ms);
        }).Run();
    });
}

TTimersPaused TMainForm::CommSetupTimers() {
    return FSession->CommSetupTimers(*Timer1);
}

TTimersPaused TMainForm::MonitorSetupTimers() {
    return FSession->MonitorSetupTimers(*Timer1);
}

TTimersPaused TMainForm::DisplaySetupTimers() {
    return FSession->DisplaySetupTimers(*Timer1);
}

void TMainForm::N7Click() {
    FSession->Polling().ClearHolds();
}
void TMainForm::Help1Click() {
    Help->DisplayContents();
}
void TMainForm::GroupBox3DblClick() {
    N6Click();
}
void TMainForm::Timer1Timer() {
    Log->LogTick();
}
void TMainForm::Timer2Timer() {
    FSession->Tick();
}
void TMainForm::Timer3Timer() {
    FSession->CountDown();
}
void TMainForm::Timer4Timer() {
    FSession->HandOff();
}
void TMainForm::Comm1CommReceive(char* buffer, uint32_t size) {
    FSession->Receive(buffer, size);
}

void TMainForm::RecordFile1Click() {
    Recording->RecordClick();
}
void TMainForm::StopRecording1Click() {
    Recording->StopClick();
}

void TMainForm::ConnectionChanged(TConnectionState state) {
    // The session has ended every wait and forgotten the settings pass; the polling cycle tells
    // the display, the log and a recording that the port is gone.
    ConnectionCaption =
        state == TConnectionState::Lost
            ? tr(" – %1 disconnected")
                  .arg(QString::fromStdString(ShownPortName(FSession->Connection().PortName())))
            : QString();
    UpdateCaption();
}

void TMainForm::ShowSettings() {
    Display->ShowSettings(FSession->Settings());
    if (Trend)
        Trend->LimitsChanged();
}
