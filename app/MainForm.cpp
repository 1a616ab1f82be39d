#include "app/MainForm.h"

#include "app/About.h"
#include "app/Globals.h"
#include "app/MainMenu.h"
#include "app/NoReplyBox.h"
#include "app/StartupPort.h"
#include "comm/Comm.h"
#include "comm/ShownName.h"
#include "connection/PortConnection.h"
#include "connection/PortWatch.h"
#include "dialogs/AppearanceDlgs.h"
#include "dialogs/CommSetup.h"
#include "dialogs/DisplaySetup.h"
#include "dialogs/HsetupDlg.h"
#include "dialogs/MonitorSetup.h"
#include "dialogs/MsetupDlg.h"
#include "dialogs/SetupDlg.h"
#include "display/MainDisplay.h"
#include "log/LogForm.h"
#include "log/MeasurementLog.h"
#include "platform/CrossThreadCall.h"
#include "platform/Guard.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "platform/TimersPaused.h"
#include "platform/WindowFont.h"
#include "recording/RecordingMenu.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "trend/Trend.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTimer>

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

    // The polling, countdown and hand-off timers count from construction.
    Timer1 = new TTimer(this, 1000, false);
    Timer2 = new TTimer(this, 90, true);
    Timer3 = new TTimer(this, 1000, true);
    Timer4 = new TTimer(this, 100, true);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2->OnTimer = [this] { Timer2Timer(); };
    Timer3->OnTimer = [this] { Timer3Timer(); };
    Timer4->OnTimer = [this] { Timer4Timer(); };

    Comm1 = std::make_unique<TComm>();
    Comm1->CommName = "COM1";
    Comm1->SetBaudRate(19200);
    Comm1->SetBaudRateStd(cbr19200);
    Comm1->SetFlowControls(TCommFlowControls{});
    Comm1->Events = TCommEvents{};
    Comm1->OnCommReceive = [this](TComm*, char* buffer, uint32_t size) {
        Comm1CommReceive(buffer, size);
    };
    Connection = new TPortConnection(*Comm1, this);
    Watch = new TPortWatch(*Connection, OpenUdevTtyMonitor(), this, FOptions.places);

    Link = std::make_unique<TSensorLink>(*Comm1, *Timer3, DebugMode, Settings);
    Link->SetNoReplyHandler(ShowNoReplyBox);
    // Received text reaches the reader as it comes, not only at Timer4's next tick.
    FCalls = new TCrossThreadCall(this);
    Link->SetOnPending([this] { FCalls->Post([this] { ReceivedTextPending(); }); });
    Polling = std::make_unique<TPollingCycle>(
        *Link, Settings, *Timer2, FReadings,
        [this](const TSensorSettings& s) { Display->ShowSettings(s); });
    // The display first: the log takes the text the display shows.
    FReadings.Listen([this](const TReading& r) { Display->ShowReading(r, Settings); });
    FReadings.Listen([this](const TReading& r) {
        if (Log)
            Log->TakeReading(r);
    });
    Help = std::make_unique<THelp>();
    Help->AboutText = [this] { return AboutThisCopy(Connection->PortName()); };
    connect(Connection, &TPortConnection::StateChanged, this,
            [this](TConnectionState state) { ConnectionChanged(state); });
    // A lost port that could not be reopened stays lost: that has its own reading already.
    connect(Connection, &TPortConnection::OpenFailed, this, [this] {
        if (Connection->State() == TConnectionState::Closed)
            Polling->SetPortMissing(true);
    });
    connect(Watch, &TPortWatch::Reopened, this, [this] { PortReopened(); });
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
    // The receive worker calls into Link: stop it before anything it uses goes away.
    Connection->Close();
}

void TMainForm::CreateDialogs() {
    SetupDlg = new TSetupDlg(this);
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
    Trend = std::make_unique<TTrend>(
        this, Readings(),
        TTrendSources{
            [this] { return Polling->DisplayForm() ? TTrendUnit::Raw : TTrendUnit::Volts; },
            [this]() -> std::optional<TTrendLimits> {
                if (!Polling->SettingsRead())
                    return std::nullopt;
                if (Polling->DisplayForm())
                    return TTrendLimits{Settings.FUpperLimit, Settings.FLowerLimit};
                return TTrendLimits{
                    ChgDataToV(Settings.FUpperLimit, Settings.FDistance, Settings.FOperationMode),
                    ChgDataToV(Settings.FLowerLimit, Settings.FDistance, Settings.FOperationMode)};
            },
            SettingsFilePath()});
    FntSetDlg = new TFntSetDlg(this);
    ColSetDlg = new TColSetDlg(this);
    FntSetDlg->PollingTimer = Timer2;
    ColSetDlg->PollingTimer = Timer2;
}

void TMainForm::FormCreate() {
    Link->SetCountdown(999);
    Link->ResetWait();
    Polling->ClearHolds();
    Polling->SetDisplayMode(0);
    Link->ClearReceived();
    UpdateCaption();
    Help->SetHelpFile(StartDir + "/QyxCntHELPe.chm");
    const bool firstStart =
        FOptions.fromDesktop && !QFileInfo::exists(QString::fromStdString(SettingsFilePath()));
    {
        TIniFile ini(SettingsFilePath());
        Connection->SetPortName(ini.ReadString("RS", "CH", "COM1"));
        DebugMode = ini.ReadInteger("DEBUG", "MODE", 0);
    }
    OpenPortAtStart(firstStart);
}

void TMainForm::OpenPortAtStart(bool firstStart) {
    const auto failure = Connection->OpenAtStart(FOptions.places);
    if (!failure) {
        Timer2->SetEnabled(true);
        return;
    }
    TMessageRequest box;
    if (failure->stage == TOpenStage::Open) {
        // The probe passed but the component refused: its own text, as for any error it raises.
        box = {QString::fromStdString(failure->reason), AppTitle(), TMsgButtons::Ok,
               TMsgIcon::Error};
        if (!box.Text.endsWith('.'))
            box.Text += '.';
    } else {
        box = {QString::fromStdString(TransferErrorText(Connection->PortName(), *failure)),
               QStringLiteral("Transfer error"), TMsgButtons::Ok, TMsgIcon::Error};
    }
    // The boxes come after the window is shown: a polling wait that runs under them (it may
    // have no end with a debug mode set) must not keep the window from appearing.
    QTimer::singleShot(0, this, [this, box, firstStart] {
        ShowPortFailureBox(*Connection, box);
        // Not when the port has come meanwhile, nor when the program is ending.
        if (firstStart && Connection->State() != TConnectionState::Open && !Link->Closing())
            Guarded([this] { N5Click(); });
    });
}

void TMainForm::UpdateCaption() {
    // The connection's state first, then what is recorded.
    setWindowTitle(QString::fromStdString(WindowCaption) + ConnectionCaption + RecordingCaption);
}

void TMainForm::FormCloseQuery(bool& canClose) {
    canClose = true;
    Timer4->SetEnabled(false);
    Link->BeginClosing();
}

void TMainForm::FormClose() {
    // A settings file that cannot be written is reported, and the program still closes.
    Guarded([this] {
        TIniFile ini(SettingsFilePath());
        ini.WriteString("RS", "CH", Connection->PortName());
    });
    Connection->Close();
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
    event->accept();
    emit Closed();
}

void TMainForm::Q1Click() {
    close();
}
void TMainForm::N2Click() {
    Link->SendCalibrate();
}
void TMainForm::R1Click() {
    Link->SendReset();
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

// A setup requested while another one runs is ignored (SetupGate).
void TMainForm::N5Click() {
    SetupGate.Run([this] {
        TTimersPaused paused = CommSetupTimers();
        TCommSetup(*SetupDlg, *Connection, paused, DefaultScanNames(), FOptions.places.devDir)
            .Run();
    });
}

void TMainForm::N6Click() {
    SetupGate.Run([this] {
        TTimersPaused paused = MonitorSetupTimers();
        TMonitorSetup(*MsetupDlg, *Link, Settings, *Polling, paused, [this] {
            ShowSettings();
        }).Run();
    });
}

void TMainForm::Show2Click() {
    SetupGate.Run([this] {
        TTimersPaused paused = DisplaySetupTimers();
        TDisplaySetup(*HsetupDlg, *Polling, paused, [this](int ms) {
            Timer1->SetInterval(ms);
        }).Run();
    });
}

TTimersPaused TMainForm::CommSetupTimers() {
    // The hand-off runs again in any case: the port has been opened afresh.
    return TTimersPaused({{Timer1, TGiveBack::AsBefore},
                          {Timer2, TGiveBack::AsBefore},
                          {Timer4, TGiveBack::Running}});
}

TTimersPaused TMainForm::MonitorSetupTimers() {
    // The countdown stays stopped unless a wait this setup interrupted needs it again.
    return TTimersPaused({{Timer3, TGiveBack::Stopped},
                          {Timer2, TGiveBack::AsBefore},
                          {Timer1, TGiveBack::AsBefore}},
                         [this] { Link->ResumeWaitTimeout(); });
}

TTimersPaused TMainForm::DisplaySetupTimers() {
    // Received text not yet read is dropped; the countdown stays stopped unless a wait this
    // setup interrupted needs it again.
    return TTimersPaused({{Timer2, TGiveBack::AsBefore},
                          {Timer3, TGiveBack::Stopped},
                          {Timer4, TGiveBack::Running},
                          {Timer1, TGiveBack::AsBefore}},
                         [this] {
                             Link->ClearReceived();
                             Link->ResumeWaitTimeout();
                         });
}

void TMainForm::N7Click() {
    Polling->ClearHolds();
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
    Polling->Tick();
}
void TMainForm::Timer3Timer() {
    Link->CountDown();
}
void TMainForm::Timer4Timer() {
    Link->TakePending();
}

void TMainForm::Comm1CommReceive(char* buffer, uint32_t size) {
    Link->Receive(buffer, size);
}

void TMainForm::ReceivedTextPending() {
    // While a setup or the close holds Timer4 stopped, received text waits as for its tick.
    if (Timer4->Enabled())
        Timer4Timer();
}

void TMainForm::RecordFile1Click() {
    Recording->RecordClick();
}
void TMainForm::StopRecording1Click() {
    Recording->StopClick();
}

void TMainForm::ConnectionChanged(TConnectionState state) {
    const bool lost = state == TConnectionState::Lost;
    Link->SetPortGone(lost);
    ConnectionCaption =
        lost ? QString::fromStdString(" \u2013 " + ShownPortName(Connection->PortName()) +
                                      " disconnected")
             : QString();
    UpdateCaption();
    // Monitor setup waits for the settings pass, which runs again once the port is back. The
    // polling cycle tells the display, the log and a recording that the port is gone.
    if (lost)
        Polling->SetSettingsRead(false);
    if (state == TConnectionState::Open)
        Polling->SetPortMissing(false);
}

void TMainForm::PortReopened() {
    Link->LineReplaced();
    Polling->SetSettingsRead(false);
}

void TMainForm::ShowSettings() {
    Display->ShowSettings(Settings);
    if (Trend)
        Trend->LimitsChanged();
}
